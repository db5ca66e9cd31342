// The key table: every key a terminal may send arrives as the old keyboard gave it.
#include "platform/terminal/keymap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kit;

namespace {

bool same(std::optional<key_stroke> got, key_stroke want) {
    return got && got->code == want.code && got->scan == want.scan;
}

const function_key* row_named(const std::string& name) {
    for (const auto& row : function_key_table())
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace

TEST(key_table, typed_characters) {
    struct typed {
        char32_t ch;
        key_stroke want;
    };
    const typed cases[] = {
        {U'\r', {13, 0}},      {U'\n', {13, 0}},  // Enter as CR and as line feed
        {0x7F, {8, 0}},        {U'\b', {8, 0}},   // Backspace as DEL and as BS
        {27, {27, 0}},         {U'a', {'a', 0}}, {U'H', {'H', 0}}, {U'.', {'.', 0}}, {U'\u00f1', {164, 0}},  // ñ
        {U'\u00bd', {171, 0}},                                                                               // ½
        {U'\u263a', {1, 0}},                                                                                 // ☺
    };
    for (const typed& t : cases) {
        SCOPED_TRACE(static_cast<unsigned>(t.ch));
        EXPECT_TRUE(same(decode_typed_char(t.ch), t.want));
    }
    // Characters the old keyboard had no code for, and NUL, are no key; nor
    // are the glyphs of Backspace, Enter and Esc (◘, ♪, ←), which would
    // otherwise erase, confirm or leave.
    for (char32_t none : {U'\u20ac', U'\u4e2d', char32_t{0}, U'\u25d8', U'\u266a', U'\u2190'})
        EXPECT_FALSE(decode_typed_char(none)) << static_cast<unsigned>(none);
}

TEST(key_table, function_keys_give_their_scan_codes) {
    struct named {
        const char* name;
        key_stroke want;
    };
    const named cases[] = {
        {"KEY_HOME", {0, 71}},  {"KEY_UP", {0, 72}},       {"KEY_PPAGE", {0, 73}}, {"KEY_LEFT", {0, 75}},
        {"KEY_RIGHT", {0, 77}}, {"KEY_END", {0, 79}},      {"KEY_DOWN", {0, 80}},  {"KEY_NPAGE", {0, 81}},
        {"KEY_IC", {0, 82}},    {"KEY_DC", {0, 83}},       {"KEY_F(1)", {0, 59}},  {"KEY_F(10)", {0, 68}},
        {"KEY_A1", {0, 71}},    {"KEY_A3", {0, 73}},       {"KEY_C1", {0, 79}},    {"KEY_C3", {0, 81}},
        {"KEY_ENTER", {13, 0}}, {"KEY_BACKSPACE", {8, 0}},
    };
    for (const named& n : cases) {
        SCOPED_TRACE(n.name);
        const function_key* row = row_named(n.name);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(same(decode_function_key(row->curses_key), n.want));
    }
    // Each ncurses code stands once in the table, so no row hides another.
    std::set<int> codes;
    for (const auto& row : function_key_table()) EXPECT_TRUE(codes.insert(row.curses_key).second) << row.name;
    EXPECT_FALSE(decode_function_key(-1));
}

// Found by the fuzz target: the codes of the keypad's range that stand for no
// printable character are no key, not a key 0 without a scan code.
TEST(key_table, codes_of_the_keypad_range_without_a_printable_character_are_no_key) {
    for (const int code : {0x3000, 0x3008, 0x301a, 0x3020, 0x307f})
        EXPECT_FALSE(decode_function_key(code).has_value()) << std::hex << code;
    EXPECT_TRUE(same(decode_function_key(0x3021), {'!', 0}));
}

TEST(key_table, sequences_terminfo_lacks_decode_to_home_end_and_enter) {
    struct sequence {
        std::string bytes;
        key_stroke want;
    };
    const sequence cases[] = {
        {"\033[1~", {0, 71}},
        {"\033[4~", {0, 79}},
        {"\033[F", {0, 79}},
        {"\033OH", {0, 71}},
        {"\033OF", {0, 79}},
        {"\033OM", {13, 0}},
        // The keypad's digits and signs in application mode: the characters, never an Esc.
        {"\033Op", {'0', 0}},
        {"\033Or", {'2', 0}},
        {"\033Oq", {'1', 0}},
        {"\033Oy", {'9', 0}},
        {"\033On", {'.', 0}},
        {"\033Ol", {',', 0}},
        {"\033Ok", {'+', 0}},
        {"\033Om", {'-', 0}},
    };
    for (const sequence& c : cases) {
        SCOPED_TRACE(c.bytes.substr(1));
        const extra_sequence* found = nullptr;
        for (const auto& s : extra_sequences())
            if (c.bytes == s.bytes) found = &s;
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(same(decode_function_key(found->curses_key), c.want));
    }
}
