// The harness reads colours from tmux's escape codes; a mistake here would
// make every end-to-end colour check meaningless, so it is checked on its own.
#include <gtest/gtest.h>

#include "tmux_session.h"

TEST(capture_parse, colour_codes_become_cell_colours_in_the_tutors_numbers) {
    // Yellow on blue (16 colours), then bold yellow on blue (8 colours), then
    // blinking white on red, then a reset to the terminal's default.
    const std::string line = "\033[93m\033[44mA\033[0m\033[1;33;44mB\033[5;97;41mC\033[0mD\n";
    screen_capture s = parse_capture(line, 5, 1);
    struct expected {
        int column;
        const char* glyph;
        int old_fg, old_bg;
        bool blink;
    };
    for (const expected& e :
         {expected{1, "A", 14, 1, false}, expected{2, "B", 14, 1, false}, expected{3, "C", 15, 4, true},
          expected{4, "D", -1, -1, false}, expected{5, " ", -1, -1, false}}) {
        SCOPED_TRACE(e.column);
        EXPECT_EQ(s.at(e.column, 1).glyph, e.glyph);
        EXPECT_EQ(s.at(e.column, 1).old_foreground(), e.old_fg);
        EXPECT_EQ(s.at(e.column, 1).old_background(), e.old_bg);
        EXPECT_EQ(s.at(e.column, 1).blink, e.blink);
    }
}

TEST(capture_parse, glyphs_are_whole_utf8_characters_and_colours_carry_over_lines) {
    const std::string two_lines = "\033[34m\033[40m\u2554\u2550\u00b7\n\u2551x\n";
    screen_capture s = parse_capture(two_lines, 3, 2);
    EXPECT_EQ(s.row_text(1), "\u2554\u2550\u00b7");
    EXPECT_EQ(s.text_at(1, 2, 2), "\u2551x");
    EXPECT_EQ(s.at(2, 2).old_foreground(), 1);
    EXPECT_EQ(s.at(2, 2).old_background(), 0);
    EXPECT_TRUE(s.contains("\u2550\u00b7"));
    EXPECT_FALSE(s.contains("\u00b7\u2551"));  // no match across a line end
}

TEST(capture_parse, palette_and_direct_colours) {
    // 256-colour codes 0-15 are the sixteen colours; a direct colour is no colour of ours.
    screen_capture s = parse_capture("\033[38;5;9;48;5;1mA\033[38;2;1;2;3mB\n", 2, 1);
    EXPECT_EQ(s.at(1, 1).old_foreground(), 12);  // light red
    EXPECT_EQ(s.at(1, 1).old_background(), 4);   // red
    EXPECT_EQ(s.at(2, 1).foreground, -1);
    EXPECT_EQ(s.at(2, 1).old_background(), 4);
}
