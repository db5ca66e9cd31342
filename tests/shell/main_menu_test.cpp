// The spine of the tutor: the welcome screen and its sound question, the main
// menu and the joke screen, driven by scripted keys on the fake device.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_table.h"
#include "shell/tutor.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

bool is_refusal(const fake_device::played_tone& t) { return t.hz == 500 && t.length_ms == 20; }

}  // namespace

TEST(welcome, shows_the_sound_question_in_yellow_on_blue_over_the_stars) {
    fake_device dev;
    try {
        ask_about_sound();
        FAIL() << "the question returned without a key";
    } catch (const keys_exhausted&) {
    }
    EXPECT_TRUE(matches_golden("shell_welcome"));
    EXPECT_TRUE(text_is_at("Welcome in this program!", 22, 7));
    EXPECT_TRUE(text_is_at("Otherwise, press  [Enter] .", 22, 16));
    EXPECT_TRUE(colours_are(22, 14, 32, 14, 1));
    EXPECT_TRUE(text_is_at("╔", 12, 3));
    EXPECT_TRUE(text_is_at("╝", 70, 21));
    EXPECT_TRUE(console.screen.cursor_hidden());
}

TEST(welcome, answers_set_the_sound_and_other_keys_are_refused) {
    struct answer_case {
        const char* keys;
        std::uint8_t sound_after;
        int refusals;
    };
    // clang-format off
    const answer_case cases[] = {
        {"S", 1, 0},
        {"s", 1, 0},
        {"\r", 0, 0},
        {"x\r", 0, 1},   // the refusal sounds: sound is on while the question is shown
        {"h1s", 1, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        fake_device dev;
        console.sound_on = false;  // the question turns it on before it reads
        dev.type(c.keys);
        ask_about_sound();
        EXPECT_EQ(console.sound_on, c.sound_after) << c.keys;
        EXPECT_EQ(dev.keys_left(), 0u) << c.keys;
        auto tones = dev.played();
        EXPECT_EQ(static_cast<int>(tones.size()), c.refusals) << c.keys;
        for (const auto& t : tones) EXPECT_TRUE(is_refusal(t)) << c.keys;
        EXPECT_EQ(dev.beeps, 0) << c.keys;
    }
}

TEST(welcome, escape_rings_the_console_bell_and_asks_again) {
    fake_device dev;
    dev.type("\033\033S");
    ask_about_sound();
    EXPECT_EQ(dev.beeps, 2);
    EXPECT_TRUE(dev.played().empty());
    EXPECT_TRUE(console.sound_on);
    EXPECT_TRUE(text_is_at("To turn on the sound, press  S .", 22, 14));
}

TEST(main_menu, shows_the_choices_on_the_blue_panel_and_the_credit_bar) {
    fake_device dev;
    dev.type("9");
    EXPECT_EQ(main_menu_choice(), '9');
    EXPECT_TRUE(matches_golden("shell_main_menu"));
    EXPECT_TRUE(text_is_at("TALLIVERONSKA", 27, 7));
    EXPECT_TRUE(text_is_at("Make a choise", 27, 17));
    EXPECT_TRUE(colours_are(27, 10, 16, 14, 1));
    EXPECT_TRUE(text_is_at("╔", 12, 3));
    EXPECT_TRUE(text_is_at("╝", 68, 20));
    EXPECT_TRUE(text_is_at("╚", 15, 25));
    EXPECT_TRUE(text_is_at("Talliveronska", 28, 24));
    EXPECT_TRUE(console.screen.cursor_hidden());
}

TEST(main_menu, the_200th_dot_erases_the_makers_notice) {
    // Whatever the seed, only dots drawn after the 200th stand where the notice was.
    for (std::uint32_t seed : {0u, 1u, 77u, 4242u}) {
        fake_device dev;
        console.random_seed = seed;
        draw_menu_stars();
        for (int x = 24; x < 24 + 38; ++x) {
            const auto ch = read_screen_char(x, 5);
            EXPECT_TRUE(ch == ' ' || ch == 250 || ch == '.') << "seed " << seed << " column " << x;
            EXPECT_EQ(attr_at(x, 5), 0x01) << "seed " << seed << " column " << x;
        }
    }
}

TEST(main_menu, the_38_blanks_leave_exactly_the_later_dots_on_row_5) {
    // Replays the draws: the dots before the 200th that fell on columns 24 to
    // 61 of row 5 are gone, the 200th and later ones and the full stops stay.
    // Nothing lands on the bottom-right cell (which would scroll the screen)
    // with these seeds; with 68 the 199th dot falls under the notice, with 98
    // the 200th.
    int early_dots_erased = 0;
    for (std::uint32_t seed : {3u, 68u, 98u, 2024u}) {
        SCOPED_TRACE(seed);
        fake_device dev;
        console.random_seed = seed;
        std::array<std::uint8_t, 81> expected{};
        expected.fill(' ');
        for (int i = 1; i <= 330; ++i) {
            const int x = random(80) + 1;
            const int y = random(25) + 1;
            ASSERT_FALSE(x == 80 && y == 25) << "pick another seed";
            if (y != 5) continue;
            if (i < 200 && x >= 24 && x <= 61) ++early_dots_erased;
            if (i >= 200) expected[x] = i <= 250 ? 250 : '.';
        }
        console.random_seed = seed;
        draw_menu_stars();
        for (int x = 24; x <= 61; ++x) EXPECT_EQ(read_screen_char(x, 5), expected[x]) << "column " << x;
    }
    EXPECT_GT(early_dots_erased, 0);  // the seeds do put early dots under the notice
}

TEST(main_menu, escape_is_ignored_silently_and_unlisted_keys_are_refused) {
    struct menu_case {
        const char* keys;
        std::uint8_t choice;
        int refusals;
    };
    // clang-format off
    const menu_case cases[] = {
        {"\033\0331", '1', 0},
        {"6784", '4', 3},
        {"0a\0335", '5', 2},
        {"2", '2', 0},
        {"3", '3', 0},
        {"9", '9', 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        fake_device dev;
        dev.type(c.keys);
        EXPECT_EQ(main_menu_choice(), c.choice) << c.keys;
        EXPECT_FALSE(console.escape_pressed) << c.keys;
        auto tones = dev.played();
        EXPECT_EQ(static_cast<int>(tones.size()), c.refusals) << c.keys;
        for (const auto& t : tones) EXPECT_TRUE(is_refusal(t)) << c.keys;
    }
    // With sound off a refused key is silent.
    fake_device dev;
    console.sound_on = false;
    dev.type("6\0339");
    EXPECT_EQ(main_menu_choice(), '9');
    EXPECT_TRUE(dev.played().empty());
}

TEST(joke, faces_to_a_rising_tone_then_a_text_in_nested_boxes) {
    fake_device dev;
    std::int16_t joke_count = 1;
    console.random_seed = 12345;
    const int a = random(100);
    console.random_seed = 12345;
    show_joke_screen(joke_count);

    EXPECT_TRUE(matches_golden("shell_joke"));
    const auto tones = dev.played();
    ASSERT_EQ(tones.size(), 101u);
    for (int step = 0; step <= 100; ++step) {
        EXPECT_EQ(tones[step].hz, 2 * (a + step) + 200) << step;
        EXPECT_EQ(tones[step].start_ms, 8 * step) << step;
        EXPECT_EQ(tones[step].length_ms, 8) << step;
    }
    EXPECT_EQ(dev.tones.back().hz, 0);
    EXPECT_EQ(dev.now_ms(), 101 * 8 + 1200);
    EXPECT_EQ(joke_count, 2);
    EXPECT_TRUE(console.screen.cursor_hidden());
    // The text box is white on blue; faces outside the boxes blink yellow on black.
    EXPECT_TRUE(colours_are(30, 11, 31, 15, 1));
    for (int x = 1; x <= 80; ++x)
        for (int y = 1; y <= 25; ++y)
            if (read_screen_char(x, y) == 1 || read_screen_char(x, y) == 2) {
                if (x >= 26 && x <= 64 && y >= 7 && y <= 18) continue;
                EXPECT_EQ(attr_at(x, y), 0x8E) << x << "," << y;
            }
}

TEST(joke, shows_one_of_its_nine_texts_inside_the_box) {
    // Written from (5, 2) of the box (30, 11)-(60, 14): ☺ is code 1, ☻ code 2, ñ code 164.
    const std::string texts[] = {
        "Just kidding",        "  Una broma   ☺☻",          "  Grapke☻☻☺", "  A little joke",
        "  Una pequeña broma", " Just a little bit joking", "☺☺☺☺☺☺",      "☻☻☻☻☻☻",
        "  just joking  ",
    };
    std::set<std::string> shown;
    for (std::uint32_t seed = 0; seed < 80; ++seed) {
        fake_device dev;
        std::int16_t joke_count = 1;
        console.random_seed = seed;
        show_joke_screen(joke_count);
        EXPECT_EQ(where_y(), 2) << seed;  // nothing wrapped onto the next row
        const std::string row = text_at(34, 12, 27);
        bool known = false;
        for (const auto& t : texts) known = known || row == t + std::string(27 - text_cells(t), ' ');
        EXPECT_TRUE(known) << seed << ": '" << row << "'";
        shown.insert(row);
        EXPECT_TRUE(colours_are(34, 12, 27, 15, 1)) << seed;
    }
    EXPECT_EQ(shown.size(), 9u);
}

TEST(joke, with_sound_off_the_steps_take_as_long_silently) {
    fake_device dev;
    std::int16_t joke_count = 1;
    console.sound_on = false;
    show_joke_screen(joke_count);
    EXPECT_TRUE(dev.played().empty());
    EXPECT_EQ(dev.now_ms(), 101 * 8 + 1200);
}

TEST(joke, shows_only_once_per_run) {
    fake_device dev;
    std::int16_t joke_count = 1;
    show_joke_screen(joke_count);
    const auto after_first = dev.tones.size();
    const auto screen = snapshot_chars();
    show_joke_screen(joke_count);
    EXPECT_EQ(dev.tones.size(), after_first);
    EXPECT_EQ(snapshot_chars(), screen);
    EXPECT_EQ(joke_count, 2);
}
