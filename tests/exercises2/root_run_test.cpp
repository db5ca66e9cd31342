// Exercise 5 on the screen: V10 x 10^n in two columns of three, the answer
// typed right of the result's "10".
#include <gtest/gtest.h>

#include "kit/keys.h"
#include "tests/exercises2/run_driver.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Absolute cell of window-relative (x, y) in the problem window (12, 3)-(68, 19).
constexpr int col(int x) { return 11 + x; }
constexpr int row(int y) { return 2 + y; }

}  // namespace

TEST(root_run, one_run_with_a_wrong_second_answer) {
    fake_device dev;
    console.random_seed = 20261222;
    const auto problems = next_problems(make_root_problem, 6);
    answer_root(dev, "rwrrrr");
    std::int16_t score = -1;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_root, score));
    EXPECT_EQ(score, 5);
    EXPECT_TRUE(matches_golden("exercises2_root_run"));
    // Question 2 (c = 0, r = 10) shows its expected answer and "10" in light red, the others yellow.
    EXPECT_TRUE(text_is_at(problems[1].expected, col(25), row(10)));
    EXPECT_TRUE(colours_are(col(25), row(10), 4, 12, 1));
    EXPECT_TRUE(colours_are(col(23), row(11), 2, 12, 1));
    EXPECT_TRUE(colours_are(col(25), row(7), 4, 14, 1));
    EXPECT_TRUE(colours_are(col(50), row(13), 4, 14, 1));
}

TEST(root_run, each_question_has_exactly_one_root_factor_drawn_as_v10) {
    fake_device dev;
    console.random_seed = 77;
    const auto problems = next_problems(make_root_problem, 6);
    answer_root(dev, "rrrrrr");
    std::int16_t score = 0;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_root, score));
    const std::pair<int, int> grid[] = {{0, 7}, {0, 10}, {0, 13}, {25, 7}, {25, 10}, {25, 13}};
    for (int i = 0; i < 6; ++i) {
        const auto [c, r] = grid[i];
        const root_problem& p = problems[static_cast<std::size_t>(i)];
        const bool root_first = p.mark1 == "V";
        EXPECT_TRUE(text_is_at(root_first ? "V10  x  10" : " 10  x V10", col(c + 7), row(r + 1))) << i + 1;
        // The ordinary factor's exponent above and right of its "10", nothing above the root's.
        EXPECT_TRUE(text_is_at(root_first ? "    " : p.exponent1, col(c + 10), row(r))) << i + 1;
        EXPECT_TRUE(text_is_at(root_first ? p.exponent2 : "    ", col(c + 17), row(r))) << i + 1;
        EXPECT_TRUE(text_is_at("=  10", col(c + 20), row(r + 1))) << i + 1;
        EXPECT_TRUE(text_is_at(p.expected + "  ", col(c + 25), row(r))) << i + 1;
    }
}

TEST(root_run, wrong_box_shows_the_expected_exponent_above_its_ten) {
    fake_device dev;
    console.random_seed = 5;
    const auto problems = next_problems(make_root_problem, 1);
    dev.type(root_keys(problems[0], 'w'));
    std::int16_t score = 0;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_root, score));
    // Box (51, 2)-(72, 7): box-relative (x, y) is (50 + x, 1 + y).
    EXPECT_TRUE(text_is_at("Wrong!", 53, 3));
    EXPECT_TRUE(text_is_at("The right answer", 53, 4));
    EXPECT_TRUE(text_is_at(problems[0].expected, 60, 5));
    EXPECT_TRUE(text_is_at("is   10", 53, 6));
    EXPECT_TRUE(colours_are(51, 2, 22, 0, 4));
    EXPECT_TRUE(colours_are(51, 7, 22, 0, 4));
    ASSERT_FALSE(dev.played().empty());
    EXPECT_EQ(dev.played().back().hz, 300);
    EXPECT_EQ(dev.played().back().length_ms, 1000);
}

TEST(root_run, header_note_is_grey_until_help_rebuilds_the_window_in_yellow) {
    fake_device dev;
    console.random_seed = 9;
    std::int16_t score = 0;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_root, score));
    EXPECT_TRUE(text_is_at(" Calculate: (V=square root) ", col(5), row(3)));
    EXPECT_TRUE(colours_are(col(5), row(3), 11, 14, 1));
    EXPECT_TRUE(colours_are(col(16), row(3), 17, 7, 1));
    // Help opens at page 6 and Esc closes it.
    dev.type("h");
    dev.type_key(key_escape);
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_root, score));
    EXPECT_TRUE(text_is_at(" Calculate: (V=square root) ", col(5), row(3)));
    EXPECT_TRUE(colours_are(col(5), row(3), 28, 14, 1));
}

TEST(root_run, answer_field_takes_four_characters_with_a_sign_first_and_one_comma) {
    struct {
        const char* keys;
        const char* shown;  // the four cells of the field
        int refusals;       // 500 Hz tones of 20 ms
    } cases[] = {
        {"3.5", "3,5 ", 0},        // a full stop arrives as a comma
        {"-2,50", "-2,5", 1},      // a fifth character is dropped with the tone
        {"3,,5", "3,5 ", 1},       // a second comma is refused by the reader
        {"3,\b\b+,5", "+,5 ", 0},  // backspace to empty allows a sign, and a comma again
        {"+\r5", "+5  ", 0},       // Enter on a lone sign is taken without effect
        {",", "?   ", 1},          // no comma first
        {"5+", "5   ", 1},         // no sign after the first character
    };
    for (const auto& c : cases) {
        fake_device dev;
        console.random_seed = 3;
        dev.type(c.keys);
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(run_exercise_root, score)) << c.keys;
        EXPECT_TRUE(text_is_at(c.shown, col(25), row(7))) << c.keys << " shows '" << text_at(col(25), row(7), 4) << "'";
        int refusals = 0;
        for (const auto& t : dev.played()) refusals += t.hz == 500 && t.length_ms == 20;
        EXPECT_EQ(refusals, c.refusals) << c.keys;
        EXPECT_TRUE(text_is_at("Please answer and press [Enter]  (H=help)", 17, 22)) << c.keys;
    }
}
