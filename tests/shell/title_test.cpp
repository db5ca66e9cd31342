// The title animation: the letters of block characters, their random colours,
// the passes stopped by a key within one cell, and the wait for Enter.
#include "shell/title.h"

#include <gtest/gtest.h>

#include <array>

#include "kit/console.h"
#include "kit/keys.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

bool is_letter_cell(int x, int y) {
    const auto ch = read_screen_char(x, y);
    return ch == 219 || ch == 220 || ch == 223;
}

bool in_title_rows(int x, int y) {
    return (y >= 7 && y <= 10 && x >= 17 && x <= 57) || (y >= 13 && y <= 16 && x >= 22 && x <= 54);
}

// Plays the title until it waits for a key after the scripted ones.
void play_until_waiting() {
    try {
        play_title_animation();
        FAIL() << "the title ended without Enter";
    } catch (const keys_exhausted&) {
    }
}

}  // namespace

TEST(title, shows_the_problems_and_the_block_letters_in_their_rows) {
    fake_device dev;
    dev.type("\r");
    play_title_animation();
    EXPECT_TRUE(matches_golden("shell_title"));
    EXPECT_TRUE(text_is_at("press [Enter]", 28, 23));
    EXPECT_TRUE(colours_are(28, 23, 13, 14, 1));
    EXPECT_TRUE(text_is_at("─────  =", 5, 20));
    EXPECT_TRUE(colours_are(25, 20, 13, 14, 1));  // the credit notice
    EXPECT_TRUE(text_is_at("┌      ┐ -3", 65, 15));
    EXPECT_TRUE(text_is_at("V10 x 10  =", 57, 22));
    EXPECT_TRUE(colours_are(2, 3, 5, 7, 1));

    int letter_cells = 0;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            if (is_letter_cell(x, y)) {
                ++letter_cells;
                EXPECT_TRUE(in_title_rows(x, y)) << x << "," << y;
                EXPECT_EQ(bg_at(x, y), 1) << x << "," << y;
            }
    EXPECT_GE(letter_cells, 120);
    EXPECT_LE(letter_cells, 160);
    EXPECT_TRUE(console.screen.cursor_hidden());
    EXPECT_TRUE(dev.played().empty());
}

TEST(title, letter_colours_are_mostly_grey_never_blue_and_yellow_twice_as_often) {
    // A key due at 0 ends the animation right after the first pass; a key due
    // when the second pass has rewritten its last letter shows that pass's colours.
    for (long key_at : {0L, 144L * 60}) {
        SCOPED_TRACE(key_at);
        std::array<int, 16> seen{};
        int cells = 0;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            fake_device dev;
            console.random_seed = seed;
            dev.type_key(key_enter, key_at);
            play_title_animation();
            for (int y = 7; y <= 16; ++y)
                for (int x = 17; x <= 57; ++x)
                    if (is_letter_cell(x, y)) {
                        ++seen[fg_at(x, y)];
                        ++cells;
                    }
        }
        EXPECT_EQ(seen[1], 0);
        const double grey = static_cast<double>(seen[7]) / cells;
        EXPECT_NEAR(grey, 50.0 / 80, 0.03);
        double others = 0;
        for (int c : {0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15}) {
            const double share = static_cast<double>(seen[c]) / cells;
            EXPECT_NEAR(share, 2.0 / 80, 0.01) << "colour " << c;
            others += seen[c];
        }
        const double yellow_per_other = seen[14] / (others / 13);
        EXPECT_NEAR(yellow_per_other, 2.0, 0.4);
    }
}

TEST(title, a_key_stops_the_pass_within_one_cell) {
    // Only the rewritten letter cells wait (60 ms each), so the animation stops
    // at the first letter wait that ends at or after the key's time.
    struct stop_case {
        long key_at;
        long stopped_at;
    };
    // clang-format off
    const stop_case cases[] = {
        {0, 0},       // stops at the first cell of the second pass
        {1000, 1020},
        {1020, 1020},
        {9000, 9000},  // in the third pass
        {20001, 20040},
    };
    // clang-format on
    for (const auto& c : cases) {
        fake_device dev;
        dev.type_key(key_enter, c.key_at);
        play_title_animation();
        EXPECT_EQ(dev.now_ms(), c.stopped_at) << c.key_at;
        EXPECT_EQ(dev.keys_left(), 0u);
    }
}

TEST(title, keys_other_than_enter_are_refused_and_the_title_stays) {
    fake_device dev;
    dev.type("x", 500);
    play_until_waiting();
    const auto tones = dev.played();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].hz, 500);
    EXPECT_EQ(tones[0].length_ms, 20);
    EXPECT_TRUE(text_is_at("press [Enter]", 28, 23));
    EXPECT_TRUE(is_letter_cell(22, 13));
    EXPECT_FALSE(console.escape_pressed);
}

TEST(title, escape_ends_the_wait_with_the_flag_set) {
    fake_device dev;
    console.sound_on = false;  // the title turns sound on: the refused key below sounds
    dev.type("1\033", 300);
    play_title_animation();
    EXPECT_TRUE(console.escape_pressed);
    EXPECT_TRUE(console.sound_on);
    EXPECT_EQ(dev.played().size(), 1u);
}
