// The browser's keyboard table: the same codes as the terminal's.
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using web::decode_dom_key;
using web::key_modifiers;

// Runs decode_dom_key over one table of browser key names with modifiers and checks the code and
// scan it returns, or that it returns nothing. An accepted row has exactly one of the two set: a
// character or control key gives a code with scan 0, a key without a character gives code 0 with a
// scan. Tab shows both: plain it gives 9 and 0, with Shift it gives 0 and 15. Rows that are not
// ours carry zeros that the loop does not compare.
struct key_case {
    std::string key;
    key_modifiers modifiers;
    bool ours;
    std::uint8_t code, scan;
};

TEST(WebKeys, KeysComeAsTheOldKeyboardGaveThem) {
    // The values go by position, so a new order of the members of key_modifiers would silently
    // change these rows. AltGr also sets the second and third flags, those of ctrl and alt, yet
    // its "@" must be accepted while a plain ctrl "w" is refused.
    const key_modifiers none{}, shift{true}, ctrl{false, true}, alt{false, false, true};
    const key_modifiers meta{false, false, false, true}, alt_graph{false, true, true, false, true};
    const key_case cases[] = {
        {"ArrowUp", none, true, 0, 72},
        {"ArrowDown", none, true, 0, 80},
        {"ArrowLeft", none, true, 0, 75},
        {"ArrowRight", none, true, 0, 77},
        {"PageUp", none, true, 0, 73},
        {"PageDown", none, true, 0, 81},
        {"Home", none, true, 0, 71},
        {"End", none, true, 0, 79},
        {"Insert", none, true, 0, 82},
        {"Delete", none, true, 0, 83},
        {"Clear", none, true, 0, 76},
        {"F1", none, true, 0, 59},
        {"F10", none, true, 0, 68},
        {"Escape", none, true, 27, 0},
        {"Enter", none, true, 13, 0},
        {"Backspace", none, true, 8, 0},
        {"Tab", none, true, 9, 0},
        {"Tab", shift, true, 0, 15},
        {"a", none, true, 'a', 0},
        {"Z", shift, true, 'Z', 0},
        {"7", none, true, '7', 0},
        {" ", none, true, ' ', 0},
        {"é", none, true, 130, 0},
        {"Ñ", shift, true, 165, 0},
        {"ü", none, true, 129, 0},
        {"½", none, true, 171, 0},
        {"@", alt_graph, true, '@', 0},
        // The glyphs of Backspace, Enter and Esc are no keys; nor are
        // characters outside code page 437, names of no key of ours, and
        // combinations that stay the browser's.
        {"◘", none, false, 0, 0},
        {"♪", none, false, 0, 0},
        {"←", alt_graph, false, 0, 0},
        {"€", none, false, 0, 0},
        {"Shift", shift, false, 0, 0},
        {"Dead", none, false, 0, 0},
        {"F11", none, false, 0, 0},
        {"F12", none, false, 0, 0},
        {"w", ctrl, false, 0, 0},
        {"t", ctrl, false, 0, 0},
        {"ArrowLeft", alt, false, 0, 0},
        {"r", meta, false, 0, 0},
        {"ab", none, false, 0, 0},
        {"", none, false, 0, 0},
    };
    for (const auto& c : cases) {
        auto key = decode_dom_key(c.key, c.modifiers);
        // A mismatch here ends the whole test, so the rows after it do not run.
        ASSERT_EQ(key.has_value(), c.ours) << c.key;
        if (!key) continue;
        EXPECT_EQ(key->code, c.code) << c.key;
        EXPECT_EQ(key->scan, c.scan) << c.key;
    }
}

}  // namespace
