// One run of each exercise with a right and a wrong answer, as golden
// screens, and the places of its problems, results and pop-ups.
#include <gtest/gtest.h>

#include <string>

#include "kit/console.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

TEST(run_screens, one_right_and_one_wrong_answer_in_each_exercise) {
    struct run_case {
        int exercise;
        const char* golden;
        int x1, y1, x2, y2;  // the result's text of questions 1 and 2, absolute
        int ten_x1, ten_y1;  // question 1's result "10", or 0
        int next_x, next_y;  // question 3's question mark
    };
    const run_case cases[] = {
        {1, "exercises_decimal1_run", 29, 10, 29, 13, 0, 0, 29, 16},
        {3, "exercises_multiply1_run", 36, 9, 36, 12, 34, 10, 36, 15},
        {6, "exercises_divide_run", 34, 7, 34, 14, 32, 8, 59, 7},
        {7, "exercises_raise_run", 35, 8, 35, 14, 33, 9, 60, 8},
    };
    for (const auto& c : cases) {
        fake_device dev;
        const auto expected = next_expected_answers(c.exercise, 2);
        answer_questions(dev, c.exercise, "rw");
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        EXPECT_EQ(score, 1) << c.exercise;
        EXPECT_TRUE(text_is_at(expected[0], c.x1, c.y1)) << c.exercise;
        EXPECT_TRUE(colours_are(c.x1, c.y1, static_cast<int>(expected[0].size()), 14, 1)) << c.exercise;
        EXPECT_TRUE(text_is_at(expected[1], c.x2, c.y2)) << c.exercise;
        EXPECT_TRUE(colours_are(c.x2, c.y2, static_cast<int>(expected[1].size()), 12, 1)) << c.exercise;
        if (c.ten_x1 != 0) {
            EXPECT_TRUE(text_is_at("10", c.ten_x1, c.ten_y1)) << c.exercise;
            EXPECT_TRUE(colours_are(c.ten_x1, c.ten_y1 + (c.y2 - c.y1), 2, 12, 1)) << c.exercise;
        }
        EXPECT_TRUE(text_is_at("?", c.next_x, c.next_y)) << c.exercise;
        EXPECT_FALSE(the_console.cursor_hidden()) << c.exercise;
        EXPECT_TRUE(matches_golden(c.golden)) << c.exercise;
    }
}
