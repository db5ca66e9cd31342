// One run of each exercise with a right and a wrong answer, as golden
// screens, and the places of its problems, results and pop-ups.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kit/console.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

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
        EXPECT_FALSE(console.screen.cursor_hidden()) << c.exercise;
        EXPECT_TRUE(matches_golden(c.golden)) << c.exercise;
    }
}

TEST(run_screens, exercise_1_shows_six_different_exponents_and_writes_the_expected_text_over_the_typed_one) {
    // Absolute cells of question i: its exponent and its answer position.
    const int exponent_x[] = {21, 21, 21, 46, 46, 46};
    const int answer_x[] = {29, 29, 29, 54, 54, 54};
    const int row_of[] = {9, 12, 15, 9, 12, 15};
    for (std::uint32_t seed : {1u, 15u, 18u, 33u}) {
        // Six plain draws of these seeds repeat an exponent, so the run must draw again.
        console.random_seed = seed;
        std::set<std::string> plain;
        for (int k = 0; k < 6; ++k) plain.insert(make_decimal1_problem().exponent);
        ASSERT_LT(plain.size(), 6u) << "seed " << seed;

        fake_device dev;
        console.random_seed = seed;
        const auto expected = next_expected_answers(1, 6);
        // Right answers in another spelling: a zero more after the comma, or a leading zero.
        std::vector<std::string> typed;
        for (const auto& e : expected) {
            const bool comma = e.find(',') != std::string::npos;
            typed.push_back(e.size() == 7 ? e : comma ? e + "0" : "0" + e);
            dev.type(typed.back() + "\r\r");
        }
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(1, score));
        EXPECT_EQ(score, 6) << "seed " << seed;
        std::set<std::string> shown;
        for (int i = 0; i < 6; ++i) {
            shown.insert(text_at(exponent_x[i], row_of[i], 2));
            const std::string& e = expected[static_cast<std::size_t>(i)];
            EXPECT_EQ(text_at(answer_x[i], row_of[i] + 1, 7), e + std::string(7 - e.size(), ' '))
                << "seed " << seed << " question " << i + 1 << " typed " << typed[static_cast<std::size_t>(i)];
            EXPECT_TRUE(colours_are(answer_x[i], row_of[i] + 1, 7, 14, 1)) << "seed " << seed;
        }
        EXPECT_EQ(shown.size(), 6u) << "seed " << seed;
        EXPECT_TRUE(text_is_at("All good!", 48, 4)) << "seed " << seed;
    }
}

TEST(run_screens, exercise_3s_prompt_has_its_two_leading_blanks_at_every_turn) {
    struct prompt_case {
        const char* when;
        char answer;        // 'r' right, 'w' wrong, 0 none
        const char* after;  // typed next
    };
    const prompt_case cases[] = {
        {"at the start", 0, ""},
        {"after the help", 0, "h\x1b"},
        {"after the right box", 'r', "\r\r"},
        {"after the wrong box", 'w', "\r\r"},
    };
    for (const auto& c : cases) {
        fake_device dev;
        const std::string expected = next_expected_answers(3, 1)[0];
        if (c.answer) dev.type(c.answer == 'r' ? expected : wrong_answer(3, expected));
        dev.type(c.after);
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(3, score)) << c.when;
        EXPECT_EQ(score, c.answer == 'r' ? 1 : 0) << c.when;
        // Column 5 of the prompt bar (13, 21)-(67, 23) is column 17; "Please" in 19.
        EXPECT_TRUE(text_is_at("  Please answer and press [Enter]  (H=help)", 17, 22))
            << c.when << ": " << row_text(22);
        EXPECT_TRUE(colours_are(17, 22, 43, 14, 1)) << c.when;
    }
}
