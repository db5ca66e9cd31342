// Esc in a run: at the answer field, at a pop-up's Enter prompt before and
// after the last question (and exercise 6's earlier return), at the again
// question; and Y starting a new run from nothing.
#include <gtest/gtest.h>

#include <string>

#include "kit/console.h"
#include "kit/keys.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

// Each letter of the pattern sends an answer, Enter for the field and Enter for the box, so Esc is
// read at question 3's empty field. False from the helper means the exercise returned by itself;
// running out of keys would give true.
TEST(run_escape, at_the_answer_field_ends_the_run_with_the_right_answers_counted) {
    fake_device dev;
    answer_questions(dev, 7, "rw");
    dev.type("\x1b");
    std::int16_t score = 0;
    EXPECT_FALSE(run_until_keys_run_out(7, score));
    EXPECT_EQ(score, 1);
    EXPECT_TRUE(text_is_at("?", 60, 8));      // question 3 was waiting
    EXPECT_NE(read_screen_char(42, 1), 201);  // no results box
    // The flag is still set after the return; Esc at the last box leaves it false instead.
    EXPECT_TRUE(console.escape_pressed);
}

TEST(run_escape, at_a_box_before_the_last_question_draws_the_next_question_and_returns) {
    for (const char answer : {'r', 'w'}) {
        fake_device dev;
        const auto expected = next_expected_answers(7, 2);
        // Enter closes the field, and Esc takes the place of the second Enter that
        // answer_questions would send to the box. The answer counts all the same.
        dev.type((answer == 'r' ? expected[0] : wrong_answer(7, expected[0])) + "\r\x1b");
        std::int16_t score = 0;
        EXPECT_FALSE(run_until_keys_run_out(7, score));
        EXPECT_EQ(score, answer == 'r' ? 1 : 0);
        EXPECT_TRUE(text_is_at(expected[0], 35, 8)) << answer;  // the result is written
        EXPECT_EQ(fg_at(35, 8), answer == 'r' ? 14 : 12);
        EXPECT_FALSE(text_is_at("Right!", 65, 4));
        EXPECT_FALSE(text_is_at("Wrong!", 53, 3));
        // Columns 51 to 68 cross both boxes' places: the wrong one begins at column 51, the right
        // one at 61. Neither box is yellow on blue.
        EXPECT_TRUE(colours_are(51, 3, 18, 14, 1)) << answer;  // the box is closed
        EXPECT_TRUE(text_is_at("?", 35, 14)) << answer;        // question 2 is drawn
    }
}

TEST(run_escape, at_the_last_box_still_shows_the_results_and_asks_again) {
    fake_device dev;
    const auto expected = next_expected_answers(7, 4);
    answer_questions(dev, 7, "rrr");
    // next_expected_answers puts the seed back, so "rrr" typed expected[0] to expected[2] and this
    // is the fourth and last answer.
    dev.type(expected[3] + "\r\x1b");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(7, score));
    EXPECT_EQ(score, 4);
    EXPECT_TRUE(text_is_at("All right!", 47, 2));
    EXPECT_TRUE(text_is_at("Do again this exercise? (Y/N)", 23, 22));
    EXPECT_FALSE(console.escape_pressed);
}

TEST(run_escape, exercise_6_returns_right_after_the_result_of_the_question) {
    for (const char* answered : {"", "rrr"}) {
        fake_device dev;
        const auto expected = next_expected_answers(6, 4);
        answer_questions(dev, 6, answered);
        // The number of questions already closed is also the index of the one where Esc comes: 0
        // for the first, 3 for the last.
        const std::size_t i = std::string(answered).size();
        dev.type(expected[i] + "\r\x1b");
        std::int16_t score = 0;
        EXPECT_FALSE(run_until_keys_run_out(6, score)) << answered;
        EXPECT_EQ(score, static_cast<int>(i) + 1);
        EXPECT_NE(read_screen_char(42, 1), 201) << answered;  // no results box
        if (i == 0) {
            EXPECT_TRUE(text_is_at(expected[0], 34, 7));
            EXPECT_EQ(read_screen_char(34, 14), ' ');  // question 2 is not drawn
            EXPECT_EQ(read_screen_char(21, 15), ' ');
        }
    }
}

TEST(run_escape, at_the_again_question_returns_as_n_does) {
    for (const char* key : {"\x1b", "n", "N"}) {
        fake_device dev;
        // Six answers finish exercise 3, so the next key is read at the again question.
        answer_questions(dev, 3, "rrwrrr");
        dev.type(key);
        std::int16_t score = 0;
        EXPECT_FALSE(run_until_keys_run_out(3, score)) << key;
        EXPECT_EQ(score, 5) << key;
        EXPECT_TRUE(text_is_at("You have given 5", 45, 3)) << key;
    }
}

TEST(run_escape, y_at_the_again_question_starts_a_new_run_from_nothing) {
    for (const char* key : {"y", "Y"}) {
        fake_device dev;
        answer_questions(dev, 7, "rrrw");
        dev.type(key);
        std::int16_t score = 0;
        // True means that the new run waits at its first field. The three right answers of the
        // first run no longer count.
        ASSERT_TRUE(run_until_keys_run_out(7, score)) << key;
        EXPECT_EQ(score, 0) << key;
        EXPECT_TRUE(text_is_at("?", 35, 8)) << key;
        EXPECT_EQ(read_screen_char(35, 14), ' ') << key;
        EXPECT_EQ(read_screen_char(42, 1), ' ') << key;
        EXPECT_TRUE(text_is_at("Please answer and press [Enter]  (H=help)", 19, 22)) << key;
    }
}
