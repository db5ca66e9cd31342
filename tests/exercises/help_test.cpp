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

using namespace kit;

namespace {

// Rows 1 to 24 as theory page `page` draws them in the viewer window.
std::vector<std::string> theory_page_rows(int page) {
    // The page is drawn alone, outside any exercise, to give the rows that help must show. The
    // console is reset before and after, so that neither earlier output nor this window and its
    // colours reach the run under test.
    reset_console();
    window(4, 1, 76, 24);
    text_color(0);
    text_background(3);
    clear_window();
    // With no keys scripted, a page that waits for one ends in keys_exhausted. That is caught here
    // because the drawn page is still on the screen to be read.
    try {
        show_theory_page(page);
    } catch (const keys_exhausted&) {
    }
    std::vector<std::string> rows;
    for (int row = 1; row <= 24; ++row) rows.push_back(row_text(row));
    reset_console();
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
    // The four rows share out h, H, a and A, so both letters are tried in both cases. Exercise 1's
    // footer has "Page down" with a small d where the others have "Page Down", and the comparison
    // keeps that difference.
    const help_case cases[] = {
        {1, "h", 1, "  [Esc] back      [Page Up] last page         [Page down] next page"},
        {3, "H", 4, "  [Esc] back      [Page Up] last page         [Page Down] next page"},
        {6, "a", 5, "  [Esc] back      [Page Up] last page         [Page Down] next page"},
        {7, "A", 7, "  [Esc] back      [Page Up] last page         [Page Down] next page"},
    };
    for (const auto& c : cases) {
        fake_device dev;
        // Taken before the help key is typed: the page reads from the same scripted keys and could
        // use up the one meant for the exercise.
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
    // The text is split after its first character with help opened in between, so one digit is not
    // enough: "5" becomes "05", while "-3" stays as it is. A leading zero does not make the answer
    // wrong.
    const std::string typed = expected[0] == '-' ? expected : "0" + expected;  // at least two characters
    dev.type("a\x1b");
    dev.type(typed.substr(0, 1));
    dev.type("h");
    dev.type_extended(72);  // Up: page 6
    dev.type_extended(81);  // Page Down: page 7 again
    // Read by the help viewer, this Esc only goes back to the question; at the answer field it
    // would end the run and the helper would return false.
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
    // Column 41 is the first one right of the red area, so red that spread too far would show
    // here.
    EXPECT_TRUE(colours_are(41, 8, 3, 14, 1));
    EXPECT_TRUE(text_is_at("?", 35, 14));
    EXPECT_TRUE(colours_are(14, 13, 30, 14, 1));
    // After help the prompt begins at column 17, not at 19 where it stands after a box is closed.
    EXPECT_TRUE(text_is_at("Please answer and press [Enter]  (H=help)", 17, 22));
    EXPECT_EQ(bg_at(5, 10), 0);
    EXPECT_EQ(bg_at(70, 22), 0);
    EXPECT_TRUE(console.screen.cursor_hidden());
    EXPECT_TRUE(matches_golden("exercises_raise_after_help"));
}

TEST(exercise_help, every_wrong_result_is_light_red_again_after_help_in_each_exercise) {
    // Added to a grid place, these give absolute cells. Exercise 7's first place (14, 8) with (21,
    // 0) gives the answer at (35, 8), and with (19, 1) the "10" at (33, 9).
    struct result_place {
        int dx, dy;          // the answer position from the grid place, absolute offset
        int ten_dx, ten_dy;  // the result's "10", or 0 when none is written
    };
    // The grid must list the places in the order the questions are asked, since entry i is checked
    // against expected answer i. Its size also serves as the number of questions.
    struct exercise_case {
        int exercise;
        std::vector<std::pair<int, int>> grid;  // absolute cell of each grid place (c, r)
        result_place result;
    };
    // Absolute cell = (11 + x, 2 + y) inside the problem window.
    const exercise_case cases[] = {
        {1, {{11, 9}, {11, 12}, {11, 15}, {36, 9}, {36, 12}, {36, 15}}, {18, 1, 0, 0}},
        {3, {{11, 9}, {11, 12}, {11, 15}, {36, 9}, {36, 12}, {36, 15}}, {25, 0, 23, 1}},
        {6, {{13, 6}, {13, 13}, {38, 6}, {38, 13}}, {21, 1, 19, 2}},
        {7, {{14, 8}, {14, 14}, {39, 8}, {39, 14}}, {21, 0, 19, 1}},
    };
    for (const auto& c : cases) {
        fake_device dev;
        const int questions = static_cast<int>(c.grid.size());
        const auto expected = next_expected_answers(c.exercise, questions);
        // The last question stays open, because help is read at an answer field; with six
        // questions, five are answered wrong.
        answer_questions(dev, c.exercise, std::string(static_cast<std::size_t>(questions - 1), 'w'));
        dev.type("h\x1b");
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        for (int i = 0; i < questions - 1; ++i) {
            const auto [x, y] = c.grid[static_cast<std::size_t>(i)];
            const int ax = x + c.result.dx, ay = y + c.result.dy;
            // Results differ in length, so only the cells of the text itself are checked. The text
            // is the correct result, not the wrong answer that was typed.
            const int width = static_cast<int>(expected[static_cast<std::size_t>(i)].size());
            EXPECT_TRUE(text_is_at(expected[static_cast<std::size_t>(i)], ax, ay)) << c.exercise << " q" << i + 1;
            EXPECT_TRUE(colours_are(ax, ay, width, 12, 1)) << c.exercise << " q" << i + 1;
            if (c.result.ten_dx != 0) {
                EXPECT_TRUE(text_is_at("10", x + c.result.ten_dx, y + c.result.ten_dy)) << c.exercise;
                EXPECT_TRUE(colours_are(x + c.result.ten_dx, y + c.result.ten_dy, 2, 12, 1)) << c.exercise;
            }
        }
        // The unanswered question must stay yellow, which shows that the rebuild reddens by each
        // question's outcome and not the whole grid.
        const auto [lx, ly] = c.grid.back();
        EXPECT_TRUE(colours_are(lx + c.result.dx, ly + c.result.dy, 1, 14, 1)) << c.exercise << " last question";
    }
}
