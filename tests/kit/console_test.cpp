/*
 * Drives the console and the code page 437 conversions, and checks the resulting cells, cursor,
 * beeps, keys and text. The console tests first create a fake_device, which supplies the typed
 * keys and counts the beeps; what was written is then read back from the screen cells. Cursor
 * positions count from the window's corner, while the helpers that read cells take positions on
 * the whole screen. The conversion tests need no device, as they only compare the text that comes
 * back.
 */
#include "kit/console.h"

#include <gtest/gtest.h>

#include "kit/cp437.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

TEST(console, text_wraps_at_the_window_edge_and_scrolls_at_its_bottom) {
    fake_device dev;
    window(10, 5, 14, 6);  // 5 wide, 2 high
    text_background(1);
    text_color(14);
    clear_window();
    // The letters abcde fill row 5 of the screen and fgh starts row 6, so the cursor ends in
    // column 4 of the window's second row.
    write_text("abcdefgh");
    EXPECT_TRUE(text_is_at("abcde", 10, 5));
    EXPECT_TRUE(text_is_at("fgh  ", 10, 6));
    EXPECT_EQ(where_x(), 4);
    EXPECT_EQ(where_y(), 2);
    write_text("ij");  // j lands in the bottom-right cell and scrolls
    EXPECT_TRUE(text_is_at("fghij", 10, 5));
    EXPECT_TRUE(text_is_at("     ", 10, 6));
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(where_y(), 2);
    // The row that scrolling opens takes the current colours, 14 on 1, not those of an untouched
    // screen.
    EXPECT_EQ(fg_at(10, 6), 14);
    EXPECT_EQ(bg_at(10, 6), 1);
    // Outside the window nothing moved.
    EXPECT_EQ(read_screen_char(9, 5), ' ');
    EXPECT_EQ(read_screen_char(15, 5), ' ');
}

TEST(console, bell_beeps_without_moving_and_line_end_goes_to_next_row) {
    fake_device dev;
    goto_xy(5, 3);
    write_char(7);
    EXPECT_EQ(dev.beeps, 1);
    EXPECT_EQ(where_x(), 5);
    write_text("x");
    write_line_end();
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(where_y(), 4);
}

TEST(console, colours_blink_and_screen_chars_keep_colours) {
    fake_device dev;
    text_background(4);
    text_color(142);  // blinking yellow
    write_text("A");
    // Blink 128 + background 4 x 16 + yellow 14 = 206, which is 0xCE.
    EXPECT_EQ(attr_at(1, 1), 0xCE);
    write_screen_char(1, 1, 'B');
    EXPECT_EQ(read_screen_char(1, 1), 'B');
    EXPECT_EQ(attr_at(1, 1), 0xCE);
}

TEST(console, numbers_right_aligned_in_a_width) {
    fake_device dev;
    write_number(42, 5);
    write_number(-7);
    EXPECT_TRUE(text_is_at("   42-7", 1, 1));
}

TEST(console, extended_key_arrives_as_zero_then_scan_code) {
    fake_device dev;
    dev.type_extended(72);
    dev.type("x");
    EXPECT_TRUE(key_pressed());
    EXPECT_EQ(read_key(), 0);
    // The scan code still counts as a waiting key after its leading zero has been read.
    EXPECT_TRUE(key_pressed());
    EXPECT_EQ(read_key(), 72);
    EXPECT_EQ(read_key(), 'x');
    EXPECT_THROW(read_key(), keys_exhausted);
}

TEST(console, any_key_takes_an_extended_key_whole) {
    fake_device dev;
    dev.type_extended(80);
    dev.type("a");
    wait_for_any_key();
    EXPECT_EQ(read_key(), 'a');
    dev.type_key(0);  // a typed NUL is one key of its own
    dev.type("b");
    // A wait that took a second byte after any zero would swallow the b here.
    wait_for_any_key();
    EXPECT_EQ(read_key(), 'b');
}

TEST(console, random_is_the_classic_generator) {
    fake_device dev;
    console.random_seed = 0;
    // seed 1 after one step: high 32 bits of 1 x 100 is 0.
    EXPECT_EQ(random(100), 0);
    EXPECT_EQ(console.random_seed, 1u);
    // The seed is now 134775814; times 100 that is 13477581400, whose high 32 bits give 3.
    EXPECT_EQ(random(100), static_cast<int>((134775814ull * 100) >> 32));
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) ++counts[random(6)];
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
}

TEST(cp437, every_code_round_trips_through_its_glyph) {
    // Code 0 is left out because it shows as a space, which comes back as 32.
    for (int code = 1; code < 256; ++code) {
        auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(code)));
        ASSERT_TRUE(back.has_value()) << code;
        EXPECT_EQ(*back, code) << code;
    }
    EXPECT_EQ(cp437("½∩ñ═╔"), std::string("\xAB\xEF\xA4\xCD\xC9"));
    EXPECT_EQ(cp437_to_utf8("\x01\x02\xFA"), "☺☻·");
    EXPECT_EQ(cp437_to_unicode(0), U' ');
}

TEST(cp437, a_print_text_is_utf8_with_its_line_ends_and_no_other_control_code) {
    struct print_case {
        std::string cp437_bytes;
        std::string utf8;
    };
    const print_case cases[] = {
        {"***  Of 14 problems  Zo\x89 Hopper has solved correctly 14\r\n",
         "***  Of 14 problems  Zoë Hopper has solved correctly 14\r\n"},
        {"Mar\241a Pe\244a, \201ber, \207\202\212\232", "María Peña, über, çéèÜ"},  // octal escapes
        {"\x01*** 5-3-2026     10:5\r\n", "*** 5-3-2026     10:5\r\n"},
        {" \r\n", " \r\n"},
        {std::string("a\0b\x07\x09\x0c\x1b\x7f", 8) + "c", "abc"},
        {"\xc9\xcd\xbb\xb0\xfa", "╔═╗░·"},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_to_print_text(c.cp437_bytes), c.utf8) << c.utf8;
}
