// Exercises 6 and 7: where each question's right and wrong boxes stand, the
// prompt that each box leaves behind, and the result written over a longer
// typed answer.
#include <gtest/gtest.h>

#include <string>

#include "kit/console.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

struct rect {
    int x1, y1, x2, y2;
};

// A box with its frame, its colours and its shadow one column right and one row below.
::testing::AssertionResult is_shadowed_box(rect b, int fg, int bg) {
    if (read_screen_char(b.x1, b.y1) != 201 || read_screen_char(b.x2, b.y2) != 188)
        return ::testing::AssertionFailure() << "no frame at " << b.x1 << "," << b.y1;
    for (int y = b.y1; y <= b.y2; ++y)
        if (!colours_are(b.x1, y, b.x2 - b.x1 + 1, fg, bg)) return ::testing::AssertionFailure() << "row " << y;
    for (int y = b.y1 + 1; y <= b.y2 + 1; ++y)
        if (!colours_are(b.x2 + 1, y, 1, 8, 0)) return ::testing::AssertionFailure() << "shadow column, row " << y;
    if (!colours_are(b.x1 + 1, b.y2 + 1, b.x2 - b.x1 + 1, 8, 0)) return ::testing::AssertionFailure() << "shadow row";
    return ::testing::AssertionSuccess();
}

// Answers the questions before `question` right, then types `typed` and Enter at it.
void answer_up_to(fake_device& dev, int exercise, int question, const std::string& typed) {
    answer_questions(dev, exercise, std::string(static_cast<std::size_t>(question - 1), 'r'));
    dev.type(typed + "\r");
}

}  // namespace

TEST(divide_raise_boxes, each_question_opens_its_boxes_where_its_exercise_puts_them) {
    struct box_case {
        int exercise, question;
        char how;
        rect box;
    };
    const rect upper{51, 2, 72, 8}, lower{51, 11, 72, 17};
    const box_case cases[] = {
        {6, 1, 'w', upper},          {6, 2, 'w', upper},          {6, 3, 'w', lower},
        {6, 4, 'w', upper},          {7, 1, 'w', upper},          {7, 2, 'w', upper},
        {7, 3, 'w', lower},          {7, 4, 'w', upper},          {6, 1, 'r', {62, 2, 74, 6}},
        {6, 3, 'r', {62, 2, 74, 6}}, {7, 2, 'r', {61, 2, 73, 6}}, {7, 4, 'r', {61, 2, 73, 6}},
    };
    for (const auto& c : cases) {
        fake_device dev;
        const std::string expected = next_expected_answers(c.exercise, c.question).back();
        answer_up_to(dev, c.exercise, c.question, c.how == 'r' ? expected : wrong_answer(c.exercise, expected));
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        const std::string label = std::to_string(c.exercise) + " q" + std::to_string(c.question) + c.how;
        const rect b = c.box;
        if (c.how == 'r') {
            EXPECT_TRUE(is_shadowed_box(b, 15, 1)) << label;
            EXPECT_TRUE(text_is_at("Right!", b.x1 + 4, b.y1 + 2)) << label;
        } else {
            EXPECT_TRUE(is_shadowed_box(b, 0, 4)) << label;
            EXPECT_TRUE(text_is_at("Wrong!", b.x1 + 2, b.y1 + 1)) << label;
            EXPECT_TRUE(text_is_at("The correct", b.x1 + 2, b.y1 + 2)) << label;
            EXPECT_TRUE(text_is_at(expected, b.x1 + 16, b.y1 + 3)) << label;
            EXPECT_TRUE(text_is_at("answer is   10", b.x1 + 2, b.y1 + 4)) << label;
        }
    }
}

TEST(divide_raise_boxes, closing_a_box_leaves_the_exercises_own_prompt) {
    struct prompt_case {
        int exercise;
        const char* pattern;  // the last answer's box decides the prompt
        const char* prompt;   // from column 7 of the prompt bar, absolute column 19
    };
    const prompt_case cases[] = {
        {6, "r", "Please answer and press [Enter]  (H=help) "},  {6, "w", "Give an answer and press [Enter]  (H=help)"},
        {6, "wr", "Please answer and press [Enter]  (H=help) "}, {7, "r", "Please answer and press [Enter]  (H=help) "},
        {7, "w", "Please answer and press  [Enter]  (H=help)"},
    };
    for (const auto& c : cases) {
        fake_device dev;
        answer_questions(dev, c.exercise, c.pattern);
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        EXPECT_TRUE(text_is_at(std::string("     ") + c.prompt, 14, 22))
            << c.exercise << " " << c.pattern << ": " << row_text(22);
        EXPECT_TRUE(colours_are(14, 22, 53, 14, 1)) << c.exercise << " " << c.pattern;
    }
}

TEST(divide_raise_boxes, the_result_and_its_two_blanks_cover_a_longer_typed_answer) {
    struct cover_case {
        int exercise;
        const char* typed;  // %s stands for the expected digit
        int fg;             // of the result: yellow when right, light red when wrong
        int x, y;           // question 1's answer position, absolute
    };
    const cover_case cases[] = {
        {6, "00%s", 14, 34, 7},
        {6, "-25", 12, 34, 7},
        {7, "+0%s", 14, 35, 8},
        {7, "-25", 12, 35, 8},
    };
    for (const auto& c : cases) {
        fake_device dev;
        // A run whose first expected answer is one character.
        while (next_expected_answers(c.exercise, 1)[0].size() != 1) random(2);
        const std::string expected = next_expected_answers(c.exercise, 1)[0];
        std::string typed = c.typed;
        if (const auto at = typed.find("%s"); at != std::string::npos) typed.replace(at, 2, expected);
        dev.type(typed + "\r\r");
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        EXPECT_EQ(score, c.fg == 14 ? 1 : 0) << c.exercise << " " << typed;
        EXPECT_TRUE(text_is_at(expected + "  ", c.x, c.y))
            << c.exercise << " " << typed << " shows '" << text_at(c.x, c.y, 3) << "'";
        EXPECT_TRUE(colours_are(c.x, c.y, 3, c.fg, 1)) << c.exercise << " " << typed;
    }
}
