// The game's answer entries and the name entry, typed key by key.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Feeds scripted keys to the answer and name readers and checks the text they give back, what they
// leave on the screen and the tones they play. A test first makes a fake_device, then places the
// cursor and the script and calls a reader, which takes its keys from that device. The enum lets
// one table cover several readers through read_entry, and refusal_tones counts the refused keys
// afterwards. The cursor, the colours, the sound switch and the Esc flag live in the shared
// console, so a test sets or reads them there, around the call.
enum class entry { decimal7, decimal8, exponent, factor_with_comma, factor_without_comma };

// An empty optional means that Esc ended the entry. The default stands for factor_without_comma,
// so an enumerator added without a case of its own would run as that entry.
std::optional<std::string> read_entry(entry e) {
    switch (e) {
        case entry::decimal7:
            return read_decimal_answer(7);
        case entry::decimal8:
            return read_decimal_answer(8);
        case entry::exponent:
            return read_exponent_answer(true);
        case entry::factor_with_comma:
            return read_factor_answer(true);
        default:
            return read_factor_answer(false);
    }
}

// Pitch and length must both match, so that other tones a reader plays are not taken for refusals.
int refusal_tones(const fake_device& dev) {
    int n = 0;
    for (const auto& t : dev.played())
        if (t.hz == 500 && t.length_ms == 20) ++n;
    return n;
}

struct entry_case {
    entry e;
    const char* keys;
    const char* typed;  // nullptr: no answer (Esc)
    // How many keys are refused aloud; 0 also demands that a key which has no effect is passed
    // over in silence.
    int tones;
};

}  // namespace

TEST(game_entries, keys_limits_commas_signs_and_tones) {
    const entry_case cases[] = {
        {entry::decimal7, ",5\r", "5", 1},        // a comma cannot come first
        {entry::decimal7, "\r1\r", "1", 1},       // nor Enter
        {entry::decimal7, "1,2,3\r", "1,23", 1},  // only one comma
        {entry::decimal7, "1,\b,5\r", "1,5", 0},  // deleting it allows a new one
        {entry::decimal7, "1.5\r", "1,5", 0},     // a full stop is a comma
        {entry::decimal7, "h1H\r", "1", 2},       // h and H are refused
        {entry::decimal7, "-1\r", "1", 1},        // no sign
        {entry::decimal7, "12345678\r", "1234567", 1},
        {entry::decimal8, "123456789\r", "12345678", 1},
        {entry::decimal8, "12\b\b\r3\r", "3", 1},  // emptied: Enter is refused again
        {entry::exponent, "-\r5\r", "-5", 0},      // a lone sign does not end it, silently
        {entry::exponent, "+\r\b-3\r", "-3", 0},
        {entry::exponent, "1234\r", "123", 0},  // the limit is silent
        {entry::exponent, "1-\r", "1", 1},      // a sign only comes first
        {entry::exponent, "1.\r", "1", 1},      // no comma here
        {entry::exponent, "h2\r", "2", 1},
        {entry::factor_with_comma, "-,5\r", "-,5", 0},
        {entry::factor_with_comma, ",5\r", "5", 1},  // a comma cannot come first
        {entry::factor_with_comma, "12345\r", "1234", 1},
        {entry::factor_with_comma, "2,,\r", "2,", 1},
        {entry::factor_without_comma, "1,\r", "1", 1},
        {entry::factor_without_comma, "+\r02\r", "+02", 0},
        {entry::decimal7, "12\x1b", nullptr, 0},
        {entry::exponent, "\x1b", nullptr, 0},
        {entry::factor_with_comma, "3\x1b", nullptr, 0},
    };
    for (const auto& c : cases) {
        // A new device for each case makes the tones and the keys left count for that script
        // alone.
        fake_device dev;
        dev.type(c.keys);
        goto_xy(5, 3);
        const auto typed = read_entry(c.e);
        SCOPED_TRACE(c.keys);
        if (c.typed) {
            ASSERT_TRUE(typed.has_value());
            EXPECT_EQ(*typed, c.typed);
            // The echo must agree with the result: after "1,\b,5" the cells from column 5 read
            // "1,5".
            EXPECT_TRUE(text_is_at(c.typed, 5, 3));
            EXPECT_FALSE(console.escape_pressed);
        } else {
            EXPECT_FALSE(typed.has_value());
            EXPECT_TRUE(console.escape_pressed);
        }
        EXPECT_EQ(refusal_tones(dev), c.tones);
        // The Enter or Esc at the end of the script must be the key that ends the entry; a reader
        // that returned early would leave keys here.
        EXPECT_EQ(dev.keys_left(), 0u);
    }
}

// The ninth digit is over the limit of 8 and is dropped just as with sound on; only its tone falls
// away.
TEST(game_entries, limit_tone_sounds_only_with_sound_on) {
    fake_device dev;
    console.sound_on = false;
    dev.type("123456789\r");
    EXPECT_EQ(*read_decimal_answer(8), "12345678");
    EXPECT_TRUE(dev.played().empty());
}

TEST(game_entries, backspace_erases_its_own_width_from_the_start) {
    struct erase_case {
        entry e;
        // The cells that Backspace blanks, counted from the column where the entry began and not
        // from the cursor.
        int width;
    };
    for (const auto& c :
         {erase_case{entry::decimal7, 10}, erase_case{entry::exponent, 4}, erase_case{entry::factor_with_comma, 4}}) {
        fake_device dev;
        // A row of X shows how far the blanks reach. With width 10 the entry owns columns 3 to 12,
        // so columns 1, 2 and 13 must still hold an X.
        write_at(1, 2, std::string(20, 'X'));
        goto_xy(3, 2);
        dev.type("12\b\r");
        EXPECT_EQ(*read_entry(c.e), "1");
        EXPECT_EQ(text_at(3, 2, c.width), "1" + std::string(static_cast<std::size_t>(c.width - 1), ' '));
        EXPECT_EQ(text_at(3 + c.width, 2, 1), "X");
        EXPECT_EQ(text_at(1, 2, 2), "XX");
    }
}

TEST(game_entries, cursor_shows_except_in_the_hidden_exponent_entry_and_factor_is_yellow) {
    struct cursor_case {
        int which;  // 0 decimal, 1 exponent shown, 2 exponent hidden, 3 factor
        bool hidden;
    };
    for (const auto& c : {cursor_case{0, false}, cursor_case{1, false}, cursor_case{2, true}, cursor_case{3, false}}) {
        fake_device dev;
        // Hidden beforehand, so that a cursor seen afterwards was shown by the entry itself.
        hide_cursor();
        text_background(1);
        // Colour 0 goes in first: the factor entry has to change it to 14, and the others have to
        // leave it alone.
        text_color(0);
        dev.type("5");  // then the script runs out while the entry waits
        try {
            if (c.which == 0) read_decimal_answer(7);
            if (c.which == 1) read_exponent_answer(true);
            if (c.which == 2) read_exponent_answer(false);
            if (c.which == 3) read_factor_answer(true);
            // Reached only when the reader returns; normally keys_exhausted leaves it in the
            // middle of its wait, with the cursor and colour as the player would see them.
            FAIL() << "the entry did not wait";
        } catch (const keys_exhausted&) {
        }
        EXPECT_EQ(console.screen.cursor_hidden(), c.hidden) << c.which;
        // The mask keeps the text colour and drops the background set above.
        EXPECT_EQ(console.screen.attr & 0x0F, c.which == 3 ? 14 : 0) << c.which;
    }
}

TEST(game_name, up_to_23_characters_backspace_from_the_end_no_empty_name) {
    struct name_case {
        const char* keys;
        const char* name;
        int tones;
    };
    const name_case cases[] = {
        {"\r\bAnna\r", "Anna", 2},                                       // Enter and Backspace cannot start it
        {"abcdefghijklmnopqrstuvwxyz\r", "abcdefghijklmnopqrstuvw", 0},  // the 24th is ignored silently
        {"Jo.\r", "Jo,", 0},                                             // a full stop becomes a comma
        {"Bob\b\b\b\r\rhi\r", "hi", 0},                                  // emptied: Enter does nothing; h stays h
        {"J\x81rg\r", "J\x81rg", 0},                                     // code page 437 letters (u umlaut)
    };
    for (const auto& c : cases) {
        fake_device dev;
        goto_xy(7, 6);
        dev.type(c.keys);
        std::string name;
        // The name comes back through the argument, so leaving by Esc shows only in the console's
        // flag.
        read_player_name(name);
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(refusal_tones(dev), c.tones);
        EXPECT_EQ(dev.keys_left(), 0u);
    }
}

TEST(game_name, backspace_rewrites_the_name_over_33_blanks) {
    fake_device dev;
    // The X cells run from column 1 to 45. The name starts at 7, so 33 cells end at column 39 and
    // column 40 must keep its X.
    write_at(1, 6, std::string(45, 'X'));
    goto_xy(7, 6);
    dev.type("Ann\b\r");
    std::string name;
    read_player_name(name);
    EXPECT_EQ(name, "An");
    EXPECT_EQ(text_at(7, 6, 33), "An" + std::string(31, ' '));
    EXPECT_EQ(text_at(40, 6, 1), "X");
}

TEST(game_name, esc_leaves_with_the_flag_set) {
    fake_device dev;
    dev.type("Ann\x1b");
    std::string name;
    read_player_name(name);
    EXPECT_TRUE(console.escape_pressed);
}
