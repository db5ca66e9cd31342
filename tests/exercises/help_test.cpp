// Help at the answer field: the exercise's theory page with its footer, the
// typed text kept across the help, and the rebuilt screen with the results of
// wrongly answered questions in light red.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/console.h"
#include "kit/screen_kit.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"
#include "theory/theory.h"

namespace {

// Rows 1 to 24 as theory page `page` draws them in the viewer window.
std::vector<std::string> theory_page_rows(int page) {
    reset_kit_state();
    window(4, 1, 76, 24);
    text_color(0);
    text_background(3);
    clear_window();
    try {
        show_theory_page(page);
    } catch (const keys_exhausted&) {
    }
    std::vector<std::string> rows;
    for (int row = 1; row <= 24; ++row) rows.push_back(row_text(row));
    reset_kit_state();
    return rows;
}

}  // namespace

TEST(exercise_help, opens_the_exercises_own_theory_page_with_its_footer_before_the_first_character) {
    struct help_case {
        int exercise;
        const char* key;
        int page;
        const char* footer;
    };
    const help_case cases[] = {
        {1, "h", 1, "  [Esc] back      [Page Up] last page         [Page down] next page"},
        {3, "H", 4, "  [Esc] back      [Page Up] last page         [Page Down] next page"},
        {6, "a", 5, "  [Esc] back      [Page Up] last page         [Page Down] next page"},
        {7, "A", 7, "  [Esc] back      [Page Up] last page         [Page Down] next page"},
    };
    for (const auto& c : cases) {
        fake_device dev;
        const auto page_rows = theory_page_rows(c.page);
        dev.type(c.key);
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        EXPECT_TRUE(text_is_at(c.footer, 3, 25)) << c.exercise;
        EXPECT_TRUE(colours_are(1, 25, 80, 14, 1)) << c.exercise;
        for (int row = 1; row <= 24; ++row)
            EXPECT_EQ(row_text(row), page_rows[row - 1]) << c.exercise << " row " << row;
    }
}

TEST(exercise_help, keeps_the_typed_text_and_lets_the_pupil_page_and_go_on_typing) {
    fake_device dev;
    const std::string expected = next_expected_answers(7, 1)[0];
    const std::string typed = expected[0] == '-' ? expected : "0" + expected;  // at least two characters
    dev.type("a\x1b");
    dev.type(typed.substr(0, 1));
    dev.type("h");
    dev.type_extended(72);  // Up: page 6
    dev.type_extended(81);  // Page Down: page 7 again
    dev.type("\x1b");
    dev.type(typed.substr(1) + "\r");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(7, score));
    EXPECT_TRUE(text_is_at(typed, 35, 8));
    EXPECT_TRUE(text_is_at("Right!", 65, 4));
    EXPECT_EQ(score, 0);  // counted when Enter closes the box
}

TEST(exercise_help, rebuilds_the_screen_with_wrong_results_light_red_and_the_help_prompt) {
    fake_device dev;
    const auto expected = next_expected_answers(7, 2);
    answer_questions(dev, 7, "w");
    dev.type("a\x1b");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(7, score));

    // Question 1's result area (31, 7)-(40, 9) is light red, question 2 yellow.
    EXPECT_TRUE(text_is_at(expected[0], 35, 8));
    EXPECT_TRUE(colours_are(31, 7, 10, 12, 1));
    EXPECT_TRUE(colours_are(31, 8, 10, 12, 1));
    EXPECT_TRUE(colours_are(31, 9, 10, 12, 1));
    EXPECT_TRUE(text_is_at("10", 33, 9));
    EXPECT_TRUE(colours_are(41, 8, 3, 14, 1));
    EXPECT_TRUE(text_is_at("?", 35, 14));
    EXPECT_TRUE(colours_are(14, 13, 30, 14, 1));
    EXPECT_TRUE(text_is_at("Please answer and press [Enter]  (H=help)", 17, 22));
    EXPECT_EQ(bg_at(5, 10), 0);
    EXPECT_EQ(bg_at(70, 22), 0);
    EXPECT_TRUE(the_console.cursor_hidden());
    EXPECT_TRUE(matches_golden("exercises_raise_after_help"));
}
