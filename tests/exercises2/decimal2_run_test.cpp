// Exercise 2 on the screen: a two-digit factor times 10^n in two columns of
// three, the decimal number typed after the equals sign.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/exercises2/run_driver.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Absolute cell of window-relative (x, y) in the problem window (10, 3)-(70, 19).
constexpr int col(int x) { return 9 + x; }
constexpr int row(int y) { return 2 + y; }

// Base offsets (c, r) of questions 1 to 6, down the left column and then the right. The exponent
// stands at (c + 16, r), the factor at (c + 7, r + 1) and the answer at (c + 22, r + 1). Question
// 6 thus has its answer at col(50), row(14), which is absolute (59, 16).
const std::pair<int, int> grid[] = {{0, 7}, {0, 10}, {0, 13}, {28, 7}, {28, 10}, {28, 13}};

std::uint32_t seed_where(const std::function<bool(const decimal2_problem&)>& wanted) {
    for (std::uint32_t seed = 1; seed < 1000000; ++seed) {
        console.random_seed = seed;
        // Making the problem has moved console.random_seed on, so the caller must store the
        // returned seed again before starting the run.
        if (wanted(make_decimal2_problem())) return seed;
    }
    ADD_FAILURE() << "no seed gives the wanted problem";
    // The failure above does not stop the test, which goes on with seed 0.
    return 0;
}

}  // namespace

TEST(decimal2_run, one_run_with_wrong_second_and_last_answers) {
    fake_device dev;
    console.random_seed = 8086;
    // The expected problems have to be taken after the seed is set and before the run starts,
    // since the run draws from the same random state.
    const auto problems = next_decimal2_problems(6);
    answer_decimal2(dev, "rwrrrw");
    // A start value that no run can score shows that the exercise itself wrote the result.
    std::int16_t score = -1;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_decimal2, score));
    EXPECT_EQ(score, 4);
    EXPECT_TRUE(matches_golden("exercises2_decimal2_run"));
    // The wrong answers' places show the expected text in light red over the typed one.
    for (int i : {1, 5}) {
        const auto [c, r] = grid[i];
        const std::string& expected = problems[static_cast<std::size_t>(i)].expected;
        // Padding to eight cells also catches remains of a longer typed answer. It needs an
        // expected text of at most eight characters; a longer one would make the unsigned
        // subtraction wrap around.
        EXPECT_TRUE(text_is_at(expected + std::string(8 - expected.size(), ' '), col(c + 22), row(r + 1))) << i + 1;
        EXPECT_TRUE(colours_are(col(c + 22), row(r + 1), static_cast<int>(expected.size()), 12, 1)) << i + 1;
    }
}

TEST(decimal2_run, six_questions_show_six_different_exponents_and_factors_without_a_leading_zero) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        fake_device dev;
        console.random_seed = seed;
        const auto problems = next_decimal2_problems(6);
        answer_decimal2(dev, "rrrrrr");
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(run_exercise_decimal2, score));
        EXPECT_EQ(score, 6);
        std::set<std::string> exponents;
        for (int i = 0; i < 6; ++i) {
            const auto [c, r] = grid[i];
            const decimal2_problem& p = problems[static_cast<std::size_t>(i)];
            // The exponents are collected from the screen, and the set drops duplicates, so a size
            // of 6 means that six different ones were shown.
            exponents.insert(text_at(col(c + 16), row(r), 2));
            EXPECT_TRUE(text_is_at(p.exponent, col(c + 16), row(r)));
            // "05" becomes " 5", while "0,5" keeps its zero because a comma follows it.
            const std::string factor = p.factor[0] == '0' && p.factor[1] != ',' ? " " + p.factor.substr(1) : p.factor;
            // Two-character factors get one more blank than three-character ones, so the "x" stays
            // in its column and both texts are 15 cells long. They end just before the answer
            // place: 7 + 15 = 22.
            EXPECT_TRUE(
                text_is_at(factor + (factor.size() == 2 ? "   x 10    = " : "  x 10    = "), col(c + 7), row(r + 1)))
                << "seed " << seed << " question " << i + 1 << ": " << p.factor;
        }
        EXPECT_EQ(exponents.size(), 6u) << "seed " << seed;
    }
}

TEST(decimal2_run, factor_with_a_leading_zero_shows_the_zero_as_a_blank) {
    struct {
        const char* factor;
        const char* shown;
    } cases[] = {{"05", " 5"}, {"0,5", "0,5"}, {"50", "50"}};
    for (const auto& t : cases) {
        fake_device dev;
        console.random_seed = seed_where([&](const decimal2_problem& p) { return p.factor == t.factor; });
        std::int16_t score = 0;
        // No keys are typed, so the run stops at the first answer field with its question mark
        // still there.
        ASSERT_TRUE(runs_until_keys_run_out(run_exercise_decimal2, score));
        EXPECT_TRUE(text_is_at(t.shown, col(7), row(8))) << t.factor;
        EXPECT_TRUE(text_is_at("?", col(22), row(8))) << t.factor;
    }
}

TEST(decimal2_run, a_right_answer_with_extra_zeros_is_shown_as_the_expected_text) {
    fake_device dev;
    // The expected text needs a comma, or an added zero would multiply the value by ten, and at
    // most seven characters, so that the zero still fits into eight. "0,035" typed as "0,0350" is
    // such a case.
    console.random_seed = seed_where(
        [](const decimal2_problem& p) { return p.expected.find(',') != std::string::npos && p.expected.size() <= 7; });
    const auto problems = next_decimal2_problems(1);
    // The first Enter ends the answer and the second closes the right box.
    dev.type(problems[0].expected + "0\r\r");
    std::int16_t score = 0;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_decimal2, score));
    EXPECT_EQ(score, 1);
    // The blank after the text proves that the extra typed zero was erased.
    EXPECT_TRUE(text_is_at(problems[0].expected + " ", col(22), row(8))) << problems[0].expected;
    EXPECT_TRUE(colours_are(col(22), row(8), 8, 14, 1));
}

TEST(decimal2_run, wrong_box_writes_the_expected_text_after_is) {
    fake_device dev;
    console.random_seed = 13;
    const auto problems = next_decimal2_problems(1);
    // No Enter follows these keys, so the box is still open when they run out and can be read.
    dev.type(decimal2_keys(problems[0], 'w'));
    std::int16_t score = 0;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_decimal2, score));
    // Box (51, 2)-(72, 6): box-relative (x, y) is (50 + x, 1 + y).
    EXPECT_TRUE(text_is_at("Wrong!", 53, 3));
    EXPECT_TRUE(text_is_at("The right answer ", 53, 4));
    EXPECT_TRUE(text_is_at("is " + problems[0].expected, 53, 5));
    EXPECT_TRUE(colours_are(51, 2, 22, 0, 4));
    // Its Enter prompt stands in this exercise's prompt bar (11, 21)-(69, 23).
    EXPECT_TRUE(text_is_at("press  [Enter]", 27, 22));
    EXPECT_TRUE(text_is_at("║", 11, 22));
}

TEST(decimal2_run, help_paints_the_result_area_of_every_wrong_answer_light_red_again) {
    // Questions 1 to 5 wrong, then help and Esc at question 6.
    fake_device dev;
    console.random_seed = 31337;
    const auto problems = next_decimal2_problems(5);
    answer_decimal2(dev, "wwwww");
    dev.type("h\x1b");
    std::int16_t score = -1;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_decimal2, score));
    EXPECT_EQ(score, 0);

    struct area {
        int x1, y1, x2, y2;
    };
    // The areas differ by column: on the left two rows from the first answer cell (31, 10), on the
    // right three rows starting one cell before the answer, at 58 instead of 59. They are
    // therefore listed and not computed from the grid.
    const area areas[] = {{31, 10, 40, 11}, {31, 13, 40, 14}, {31, 16, 40, 17},
                          {58, 9, 68, 11},  {58, 12, 68, 14}, {58, 15, 68, 17}};
    for (int i = 0; i < 6; ++i) {
        const area& a = areas[i];
        // Question 6 is still open when help is asked, so its area must stay yellow.
        const int fg = i < 5 ? 12 : 14;
        for (int y = a.y1; y <= a.y2; ++y)
            EXPECT_TRUE(colours_are(a.x1, y, a.x2 - a.x1 + 1, fg, 1)) << "question " << i + 1 << " row " << y;
        // Beside the area the problem window is yellow on blue.
        EXPECT_TRUE(colours_are(a.x1 - 1, a.y1 + 1, 1, 14, 1)) << "question " << i + 1;
    }
    for (int i = 0; i < 5; ++i) {
        const auto [c, r] = grid[i];
        EXPECT_TRUE(text_is_at(problems[static_cast<std::size_t>(i)].expected, col(c + 22), row(r + 1))) << i + 1;
    }
    EXPECT_TRUE(text_is_at("?", col(28 + 22), row(13 + 1)));
    EXPECT_TRUE(text_is_at("║     Please answer and press [Enter]  (H=help)", 11, 22));
    // Columns 9 and 71 lie just outside the window, so the repainting must not have spilled over
    // its sides.
    EXPECT_EQ(bg_at(9, 10), 0);
    EXPECT_EQ(bg_at(71, 10), 0);
}
