// The saved-characters buffer and the shadowed pop-up built on it.
#include <gtest/gtest.h>

#include "kit/console.h"
#include "kit/screen_kit.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Every cell a letter of its own, in yellow on green.
void fill_with_letters() {
    text_background(2);
    text_color(14);
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            // The letter depends on x + y, so a block put back one column or one row off shows up
            // as wrong letters.
            write_screen_char(x, y, static_cast<std::uint8_t>('A' + (x + y) % 26));
            // Set directly because write_screen_char keeps the colours a cell already has; 0x2E is
            // background 2 with text 14.
            console.screen.at(x, y).attr = 0x2E;
        }
}

// Has to stay the same formula as in fill_with_letters, since the tests compare cells with it.
std::uint8_t letter_of(int x, int y) { return static_cast<std::uint8_t>('A' + (x + y) % 26); }

}  // namespace

TEST(saved_screen, restore_brings_back_characters_and_keeps_todays_colours) {
    fake_device dev;
    fill_with_letters();
    save_screen_chars(10, 5, 20, 8);
    // Reaches two columns and one row beyond the saved block on each side, so a restore that
    // writes too far is noticed.
    window(8, 4, 22, 9);
    text_background(4);
    text_color(15);
    clear_window();
    restore_screen_chars(10, 5, 20, 8);
    for (int y = 4; y <= 9; ++y)
        for (int x = 8; x <= 22; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 5 && y <= 8;
            EXPECT_EQ(read_screen_char(x, y), inside ? letter_of(x, y) : ' ') << x << "," << y;
            EXPECT_EQ(attr_at(x, y), 0x4F) << x << "," << y;
        }
    // An empty rectangle restores nothing.
    clear_window();
    // Cell 12,6 would lie inside both rectangles if their swapped corners were put in order, so it
    // must stay blank.
    restore_screen_chars(20, 5, 10, 8);
    restore_screen_chars(10, 8, 20, 5);
    EXPECT_EQ(read_screen_char(12, 6), ' ');
}

TEST(saved_screen, shadowed_popup_dims_the_covered_text_right_and_below) {
    fake_device dev;
    fill_with_letters();
    // The second rectangle is one column and one row larger than the box, which makes room for the
    // shadow.
    open_popup({61, 2, 73, 6}, {61, 2, 74, 7}, 7, 0);
    for (int y = 1; y <= 8; ++y)
        for (int x = 59; x <= 76; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool box = x >= 61 && x <= 73 && y >= 2 && y <= 6;
            // The shadow is column 74 from row 3 and row 7 from column 62. The cells at 74,2 and
            // 61,7 keep their old colours.
            const bool shadow = !box && x >= 62 && x <= 74 && y >= 3 && y <= 7;
            if (box) {
                EXPECT_EQ(attr_at(x, y), 0x70);
            } else if (shadow) {
                EXPECT_EQ(read_screen_char(x, y), letter_of(x, y));
                EXPECT_EQ(attr_at(x, y), 0x08);
            } else {
                EXPECT_EQ(read_screen_char(x, y), letter_of(x, y));
                EXPECT_EQ(attr_at(x, y), 0x2E);
            }
        }
    EXPECT_TRUE(text_is_at("╔═══════════╗", 61, 2));
    EXPECT_TRUE(text_is_at("║           ║", 61, 4));
    EXPECT_TRUE(text_is_at("╚═══════════╝", 61, 6));
    // The window is left on the box for its contents.
    EXPECT_EQ(console.screen.win_x1, 61);
    EXPECT_EQ(console.screen.win_y2, 6);
}
