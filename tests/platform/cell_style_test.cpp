// How the model's cells look on 16- and 8-colour terminals, and which glyphs they show.
#include "platform/terminal/cell_style.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

TEST(cell_style, old_colours_swap_red_and_blue) {
    const short terminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // black blue green cyan red magenta brown grey
    for (int old = 0; old < 8; ++old) EXPECT_EQ(terminal_colour(old), terminal[old]) << old;
}

TEST(cell_style, bright_colours_are_own_colours_on_16_and_bold_on_8) {
    struct look {
        std::uint8_t attr;
        int colours;
        short fg, bg;
        bool bold, blink;
    };
    const look cases[] = {
        {0x1E, 16, 11, 4, false, false},  // yellow on blue
        {0x1E, 8, 3, 4, true, false},     // the same as bold brown
        {0x08, 16, 8, 0, false, false},   // dark grey on black: the shadow
        {0x08, 8, 0, 0, true, false},     // bold black, never plain black on black
        {0x4F, 8, 7, 1, true, false},     // white on red
        {0x8E, 16, 11, 0, false, true},   // blinking yellow
        {0x07, 8, 7, 0, false, false},    // light grey on black
        {0x11, 16, 4, 4, false, false},   // blue on blue (full blocks of a panel)
    };
    for (const look& l : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(l.attr) << " on " << std::dec << l.colours);
        cell_style s = style_for(l.attr, l.colours);
        EXPECT_EQ(s.foreground, l.fg);
        EXPECT_EQ(s.background, l.bg);
        EXPECT_EQ(s.bold, l.bold);
        EXPECT_EQ(s.blink, l.blink);
    }
}

TEST(cell_style, each_colour_combination_has_its_own_pair_within_the_terminals_pairs) {
    for (int colours : {8, 16}) {
        SCOPED_TRACE(colours);
        std::map<short, std::pair<short, short>> combination_of_pair;
        for (int attr = 0; attr < 256; ++attr) {
            cell_style s = style_for(static_cast<std::uint8_t>(attr), colours);
            ASSERT_GE(s.pair, 0);
            ASSERT_LT(s.pair, pairs_needed(colours));
            auto [it, fresh] = combination_of_pair.emplace(s.pair, std::pair{s.foreground, s.background});
            EXPECT_EQ(it->second, (std::pair{s.foreground, s.background})) << "pair " << s.pair;
        }
        // Light grey on black is pair 0, the pair the terminal is told is its default.
        EXPECT_EQ(style_for(0x07, colours).pair, 0);
    }
    // 8-colour terminals (xterm, screen, linux) offer 64 pairs.
    EXPECT_LE(pairs_needed(8), 64);
}

TEST(cell_style, glyphs_are_never_control_characters) {
    for (int code = 0; code < 256; ++code) {
        const char32_t g = terminal_glyph(static_cast<std::uint8_t>(code), true);
        EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << code;
        const char32_t a = terminal_glyph(static_cast<std::uint8_t>(code), false);
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << code;
    }
    struct glyph {
        std::uint8_t code;
        char32_t unicode, ascii;
    };
    const glyph cases[] = {
        {0, U' ', U' '},        {1, U'\u263a', U'@'},   {201, U'\u2554', U'+'}, {205, U'\u2550', U'-'},
        {186, U'\u2551', U'|'}, {219, U'\u2588', U'#'}, {250, U'\u00b7', U'.'}, {164, U'\u00f1', U'n'},
        {171, U'\u00bd', U'%'}, {'A', U'A', U'A'},
    };
    for (const glyph& g : cases) {
        EXPECT_EQ(terminal_glyph(g.code, true), g.unicode) << int(g.code);
        EXPECT_EQ(terminal_glyph(g.code, false), g.ascii) << int(g.code);
    }
}
