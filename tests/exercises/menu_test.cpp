// The practice menu: its lines coloured by the progress record, its keys, and
// the record that each run writes from zero.
#include <gtest/gtest.h>

#include <string>

#include "exercises/exercise_menu.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Runs the whole menu on a fake device: each test sets exercise_score, types keys, calls the menu
// through menu_until_keys_run_out and then reads what is left on the screen. The menu keeps asking
// for keys, so running out of them is how most of these tests stop it. Slot k of exercise_score
// belongs to exercise k, whose line stands on row 5 + 2 * k and whose text is entry k - 1 here.
const char* const menu_lines[] = {
    "1  =  Write as a decimal number (level 1)",
    "2  =  Write as a decimal number (level 2)",
    "3  =  Multiplicate (level 1)",
    "4  =  Multiplicate (level 2)",
    "5  =  Multiplicate with the square root of ten",
    "6  =  Divide",
    "7  =  Raise a power of ten",
};

// True means the menu still wanted a key when the typed ones ended, so its last screen can be
// read; false means it returned by itself.
bool menu_until_keys_run_out() {
    try {
        exercise_menu();
    } catch (const keys_exhausted&) {
        return true;
    }
    return false;
}

// The random generator as it stands after the menu's star field.
void skip_star_field() {
    // The 660 results are thrown away; only the generator's move forward counts.
    for (int k = 0; k < 2 * (250 + 80); ++k) random(2);
}

}  // namespace

TEST(exercise_menu, colours_each_line_light_grey_only_when_its_last_run_was_all_right) {
    fake_device dev;
    exercise_score = {0, 6, 6, 5, 4, 6, 3, 4};
    ASSERT_TRUE(menu_until_keys_run_out());
    // Full marks are 6 for exercises 1, 2, 3 and 5 but 4 for the others, so the 4 in slot 4 gives
    // light grey (7) while the 5 in slot 3 gives yellow (14).
    const int colours[] = {7, 7, 14, 7, 7, 14, 7};
    for (int k = 1; k <= 7; ++k) {
        EXPECT_TRUE(text_is_at(menu_lines[k - 1], 14, 5 + 2 * k)) << k;
        EXPECT_TRUE(
            colours_are(14, 5 + 2 * k, static_cast<int>(std::string(menu_lines[k - 1]).size()), colours[k - 1], 1))
            << k;
    }
    EXPECT_TRUE(text_is_at("Choose an exercise:", 14, 4));
    EXPECT_TRUE(text_is_at("[Esc] =  Back to the main menu", 11, 21));
    EXPECT_TRUE(console.screen.cursor_hidden());
    EXPECT_TRUE(matches_golden("exercises_menu"));
}

TEST(exercise_menu, is_all_yellow_with_an_empty_record) {
    fake_device dev;
    exercise_score.fill(0);
    ASSERT_TRUE(menu_until_keys_run_out());
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(fg_at(14, 5 + 2 * k), 14) << k;
}

TEST(exercise_menu, refuses_other_keys_with_the_tone_and_returns_on_esc_without_one) {
    fake_device dev;
    exercise_score.fill(0);
    dev.type("890\x1b");
    EXPECT_FALSE(menu_until_keys_run_out());
    ASSERT_EQ(dev.played().size(), 3u);
    for (const auto& t : dev.played()) {
        EXPECT_EQ(t.hz, 500);
        EXPECT_EQ(t.length_ms, 20);
    }
    EXPECT_FALSE(console.escape_pressed);
}

TEST(exercise_menu, a_run_sets_its_slot_from_zero_and_the_menu_shows_the_outcome) {
    fake_device dev;
    // Slot 7 starts at full marks, so a yellow line afterwards proves that the run cleared it.
    exercise_score = {0, 0, 0, 0, 0, 0, 0, 4};
    // Esc at the first answer of exercise 7: back at the menu with the slot at 0.
    dev.type("7\x1b");
    ASSERT_TRUE(menu_until_keys_run_out());
    EXPECT_EQ(exercise_score[7], 0);
    EXPECT_EQ(fg_at(14, 19), 14);
    EXPECT_TRUE(text_is_at("Choose an exercise:", 14, 4));
}

TEST(exercise_menu, a_run_answered_all_right_turns_its_line_light_grey) {
    fake_device dev;
    exercise_score.fill(0);
    // Must come before answer_questions, which works out the answers from where the generator
    // stands.
    skip_star_field();
    dev.type("7");
    answer_questions(dev, 7, "rrrr");
    dev.type("n");
    // The menu has to draw its star field from the start again, or exercise 7 would ask other
    // questions than those answered above.
    console.random_seed = 0;
    ASSERT_TRUE(menu_until_keys_run_out());
    EXPECT_EQ(exercise_score[7], 4);
    EXPECT_EQ(fg_at(14, 19), 7);
    // Row 17 is exercise 6, whose slot is still 0: one full run leaves the other line yellow.
    EXPECT_EQ(fg_at(14, 17), 14);
    EXPECT_TRUE(text_is_at("Choose an exercise:", 14, 4));
}
