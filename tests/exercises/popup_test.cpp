// The right, wrong and results pop-ups: their tones and waits, their places
// and shadows, their closing back to the colours beneath, and the texts and
// colours of the results box by score.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/console.h"
#include "kit/keys.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Every cell of the rectangle in fg on bg.
bool rect_colours_are(int x1, int y1, int x2, int y2, int fg, int bg) {
    // Both corners belong to the rectangle, hence the + 1 in the width: columns 61 to 73 are 13
    // cells. Give the top left corner first, since with y2 above y1 no row is looked at and the
    // answer is true.
    for (int y = y1; y <= y2; ++y)
        if (!colours_are(x1, y, x2 - x1 + 1, fg, bg)) return false;
    return true;
}

// Every cell of the rectangle blank on black.
bool rect_is_black(int x1, int y1, int x2, int y2) {
    // The foreground is not compared, because a blank cell does not show it.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (bg_at(x, y) != 0 || read_screen_char(x, y) != ' ') return false;
    return true;
}

}  // namespace

TEST(answer_popups, sound_their_tones_when_sound_is_on_and_wait_as_long_without_sound) {
    struct popup_case {
        char answer;
        bool sound;
        std::vector<tone> tones;
        long wait_ms;
    };
    // The wait is the sum of the tone lengths, 60 + 100 = 160 ms for a right answer and 1000 ms
    // for a wrong one. The silent cases expect no tones but the same wait, so the pace of a run
    // does not depend on the sound setting.
    const popup_case cases[] = {
        {'r', true, {{500, 60}, {800, 100}}, 160},
        {'r', false, {}, 160},
        {'w', true, {{300, 1000}}, 1000},
        {'w', false, {}, 1000},
    };
    for (const auto& c : cases) {
        fake_device dev;
        console.sound_on = c.sound;
        // The answer is worked out ahead from the generator's present state, which is left as it
        // was so that the run asks this same question.
        const std::string expected = next_expected_answers(7, 1)[0];
        // One Enter only: it gives the answer, and the box then waits for a second one. The keys
        // run out at that point, so the checks below see the box still open.
        dev.type((c.answer == 'r' ? expected : wrong_answer(7, expected)) + "\r");
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(7, score));
        EXPECT_EQ(tones_of(dev), c.tones) << c.answer << c.sound;
        // Nothing else in the run takes time on the fake clock, so its reading is the wait of the
        // box alone.
        EXPECT_EQ(dev.now_ms(), c.wait_ms) << c.answer << c.sound;
        EXPECT_TRUE(text_is_at("press  [Enter]", 29, 22)) << c.answer << c.sound;
        EXPECT_TRUE(console.screen.cursor_hidden());
    }
}

TEST(answer_popups, the_right_box_is_white_on_blue_with_its_shadow) {
    fake_device dev;
    dev.type(next_expected_answers(7, 1)[0] + "\r");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(7, score));
    EXPECT_TRUE(text_is_at("╔═══════════╗", 61, 2));
    EXPECT_TRUE(text_is_at("Right!", 65, 4));
    EXPECT_TRUE(rect_colours_are(61, 2, 73, 6, 15, 1));
    // The shadow is dark grey on black and lies one cell right of and one cell below the box: the
    // box ends at column 73 and row 6, so the shadow fills column 74 and row 7, each starting one
    // cell late.
    EXPECT_TRUE(rect_colours_are(74, 3, 74, 7, 8, 0));
    EXPECT_TRUE(rect_colours_are(62, 7, 74, 7, 8, 0));
    EXPECT_TRUE(text_is_at("║", 68, 7));  // the problem window's frame shows dimmed in the shadow
}

TEST(answer_popups, the_wrong_box_of_question_3_stands_low_with_its_shadow) {
    fake_device dev;
    const auto expected = next_expected_answers(7, 3);
    // Two right answers with their boxes closed bring the run to question 3, whose box is then
    // left open by the single Enter below.
    answer_questions(dev, 7, "rr");
    dev.type(wrong_answer(7, expected[2]) + "\r");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(7, score));
    EXPECT_TRUE(rect_colours_are(51, 11, 72, 17, 0, 4));
    EXPECT_TRUE(text_is_at("Wrong!", 53, 12));
    EXPECT_TRUE(text_is_at("The correct", 53, 13));
    // The answer is shown as a power: "10" ends the text on row 15 at columns 65 and 66, and the
    // exponent starts at column 67 one row higher.
    EXPECT_TRUE(text_is_at(expected[2], 67, 14));
    EXPECT_TRUE(text_is_at("answer is   10", 53, 15));
    EXPECT_TRUE(rect_colours_are(73, 12, 73, 18, 8, 0));
    EXPECT_TRUE(rect_colours_are(52, 18, 73, 18, 8, 0));
    EXPECT_TRUE(matches_golden("exercises_raise_wrong_box"));
}

TEST(answer_popups, closing_gives_each_cell_its_character_and_the_colours_beneath) {
    // Question 3 wrong (lower box), question 4 wrong: the upper box covers
    // question 3's result, which is light red again when it closes.
    fake_device dev;
    const auto expected = next_expected_answers(7, 4);
    // Each letter stands for an answer and the closing of its box, so all four boxes are gone and
    // the results box is open when the keys run out.
    answer_questions(dev, 7, "rrww");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(7, score));
    EXPECT_EQ(score, 2);
    EXPECT_TRUE(text_is_at(expected[2], 60, 8));
    // Light red (12) marks a wrong result. The whole block around it is compared, so a cell that
    // kept the box's or the shadow's colours would be found.
    EXPECT_TRUE(rect_colours_are(56, 7, 65, 9, 12, 1));
    EXPECT_TRUE(text_is_at("10", 58, 9));
    // The rows start at 6 because the results box covers rows 1 to 4 and its shadow reaches row 5
    // and column 68.
    EXPECT_TRUE(rect_colours_are(66, 6, 67, 18, 14, 1));
    EXPECT_TRUE(text_is_at("║", 68, 10));
    EXPECT_TRUE(rect_colours_are(68, 6, 68, 18, 14, 1));
    // These columns lie outside the problem window, where the boxes and their shadows stuck out as
    // far as column 74; closing must leave them blank on black.
    EXPECT_TRUE(rect_is_black(69, 2, 74, 20));
    EXPECT_TRUE(text_is_at(expected[3], 60, 14));
    EXPECT_TRUE(colours_are(60, 14, static_cast<int>(expected[3].size()) + 2, 12, 1));
    EXPECT_TRUE(colours_are(58, 15, 2, 12, 1));
    // Question 1 was answered right, so its block stays yellow (14) while the wrong ones turn red.
    EXPECT_TRUE(rect_colours_are(31, 7, 40, 9, 14, 1));
}

TEST(results_box, shows_the_score_in_its_colours_and_texts_for_each_exercise) {
    struct results_case {
        int exercise;
        const char* pattern;
        int x1, y1, x2, y2;  // the box
        int fg, bg;
        bool blink;
        const char* line1;
        int x_line1, y_line1;
        const char* line2;  // empty: none
        int x_line2, y_line2;
        const char* again;  // at (17, 22) onwards, as typed
    };
    // The wording follows the score: 1 takes the singular and 0 the plural. Exercise 1 has texts
    // of its own and, for a single right answer, moves the number to the second line. A full score
    // is white on blue, blinking except in exercise 7; any lower score is black on red.
    const results_case cases[] = {
        {7, "rrrr", 42, 1, 67, 4, 15, 1, false, "All right!", 47, 2, "", 0, 0, "      Do again this exercise? (Y/N)"},
        {7, "rrrw", 42, 1, 67, 4, 0, 4, false, " You have given 3", 44, 2, " right answers", 44, 3,
         "      Do again this exercise? (Y/N)"},
        {7, "wrww", 42, 1, 67, 4, 0, 4, false, "  You have given 1", 44, 2, "  right answer", 44, 3, "      Do again"},
        {7, "wwww", 42, 1, 67, 4, 0, 4, false, " You have given 0", 44, 2, " right answers", 44, 3, "      Do again"},
        {6, "rrrr", 42, 1, 67, 4, 15, 1, true, "All right!", 47, 2, "", 0, 0, "        Do again this exercise? (Y/N)"},
        {6, "wrrr", 42, 1, 67, 4, 0, 4, false, " You have given 3", 44, 2, " right answers", 44, 3, "        Do again"},
        {3, "rrrrrr", 42, 2, 67, 6, 15, 1, true, "All right!", 47, 4, "", 0, 0, "      This exercise again?  (Y/N)"},
        {3, "rrrrrw", 42, 2, 67, 6, 0, 4, false, " You have given 5", 44, 3, " right answers", 44, 4, "      This"},
        {3, "wwwwrw", 42, 2, 67, 6, 0, 4, false, "  You have given 1", 44, 3, "  right answer", 44, 4, "      This"},
        {1, "rrrrrr", 42, 2, 67, 6, 15, 1, true, "All good!", 48, 4, "", 0, 0,
         "     Another time this excercise (Y/N)"},
        {1, "rwrrrr", 42, 2, 67, 6, 0, 4, false, " You have given 5", 44, 3, " good answers     ", 44, 4,
         "     Another"},
        {1, "wwwwwr", 42, 2, 67, 6, 0, 4, false, "  You have given  ", 44, 3, "  1 good answer   ", 44, 4,
         "     Another"},
    };
    for (const auto& c : cases) {
        fake_device dev;
        // The pattern answers every question of the run, so the keys run out at the question
        // whether to do it again, with the results box still open.
        answer_questions(dev, c.exercise, c.pattern);
        // Starts at -1, which no run can score, so a run that never sets it fails even when 0 is
        // expected.
        std::int16_t score = -1;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        const std::string label = std::to_string(c.exercise) + " " + c.pattern;
        // The label's digit and blank hold no 'r', so counting over the whole label gives the
        // number of right answers.
        EXPECT_EQ(score, std::count(label.begin(), label.end(), 'r')) << label;
        // 201 and 188 are the top left and bottom right corners of the double-line frame in code
        // page 437.
        EXPECT_EQ(read_screen_char(c.x1, c.y1), 201) << label;
        EXPECT_EQ(read_screen_char(c.x2, c.y2), 188) << label;
        // The first column inside the frame is left of every text, so it shows the box's own
        // colours on each inner row.
        EXPECT_TRUE(rect_colours_are(c.x1 + 1, c.y1 + 1, c.x1 + 1, c.y2 - 1, c.fg, c.bg)) << label;
        EXPECT_TRUE(text_is_at(c.line1, c.x_line1, c.y_line1)) << label;
        EXPECT_EQ(blink_at(c.x_line1 + 5, c.y_line1), c.blink) << label;
        if (*c.line2) {
            EXPECT_TRUE(text_is_at(c.line2, c.x_line2, c.y_line2)) << label;
        }
        EXPECT_TRUE(text_is_at(c.again, 17, 22)) << label;
        // Only the right side of the shadow is compared: for exercise 7 that is column 68, rows 2
        // to 5.
        EXPECT_TRUE(rect_colours_are(c.x2 + 1, c.y1 + 1, c.x2 + 1, c.y2 + 1, 8, 0)) << label;
    }
}
