// Exercise 4 on the screen: four questions one below the other, each answered
// with a factor and an exponent in two fields.
#include <gtest/gtest.h>

#include <functional>

#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "tests/exercises2/run_driver.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Absolute cell of window-relative (x, y) in the problem window (10, 3)-(62, 20).
constexpr int col(int x) { return 9 + x; }
constexpr int row(int y) { return 2 + y; }
// Base column shared by the four questions. Relative to it the first factor ends before c, the
// second before c + 12, the typed factor starts at c + 22 and the typed exponent at c + 29, which
// are absolute columns 43 and 50.
constexpr int c = 12;
// Questions count from 1 here, giving rows 5, 8, 11 and 14. The exponents stand on this row and
// the factors one below it.
constexpr int question_row(int i) { return 3 * i + 2; }

// A seed whose first problem satisfies `wanted`.
std::uint32_t seed_where(const std::function<bool(const multiply2_problem&, const multiply2_verdict&)>& wanted) {
    for (std::uint32_t seed = 1; seed < 1000000; ++seed) {
        console.random_seed = seed;
        const multiply2_problem p = make_multiply2_problem();
        // Drawing the problem has already moved the random state, so the seed is returned for the
        // caller to set again.
        if (wanted(p, expected_pair(p))) return seed;
    }
    ADD_FAILURE() << "no seed gives the wanted problem";
    return 0;
}

}  // namespace

TEST(multiply2_run, one_run_with_wrong_first_and_last_answers) {
    fake_device dev;
    console.random_seed = 424242;
    // The problems are taken between setting the seed and starting the run, so that both work from
    // the same random state.
    const auto problems = next_problems(make_multiply2_problem, 4);
    answer_multiply2(dev, "wrrw");
    std::int16_t score = -1;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_multiply2, score));
    EXPECT_EQ(score, 2);
    EXPECT_TRUE(matches_golden("exercises2_multiply2_run"));
    // A wrong answer is replaced by the expected pair in light red, a right one stays yellow.
    const multiply2_verdict v = expected_pair(problems[0]);
    const int r = question_row(1);
    // The expected factor is right-aligned against the ".10" at c + 26. "1,5" has three characters
    // and so starts at c + 23; the blank that may lead rf is removed first, or it would count as a
    // cell.
    EXPECT_TRUE(text_is_at(without_blanks(v.rf) + ".10", col(c + 26) - static_cast<int>(without_blanks(v.rf).size()),
                           row(r + 1)));
    EXPECT_TRUE(colours_are(col(c + 22), row(r + 1), 8, 12, 1));
    EXPECT_TRUE(colours_are(col(c + 29), row(r), 3, 12, 1));
    // Question 2 was answered correctly, which shows that the red stays with the question it
    // belongs to.
    EXPECT_TRUE(colours_are(col(c + 22), row(question_row(2) + 1), 8, 14, 1));
}

TEST(multiply2_run, question_layout_keeps_factors_right_aligned_before_their_points) {
    fake_device dev;
    console.random_seed = 31337;
    const auto problems = next_problems(make_multiply2_problem, 4);
    // Only three answers are given, so the run stops with the fourth question drawn but
    // unanswered.
    answer_multiply2(dev, "rrr");
    std::int16_t score = 0;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_multiply2, score));
    for (int i = 1; i <= 4; ++i) {
        const multiply2_problem& p = problems[static_cast<std::size_t>(i - 1)];
        const int r = question_row(i), w1 = static_cast<int>(p.f1.size()), w2 = static_cast<int>(p.f2.size());
        // Subtracting the length keeps ".10" at column c: " 4" starts at c - 2 and " 0,5" at c -
        // 4.
        EXPECT_TRUE(text_is_at(p.f1 + ".10", col(c - w1), row(r + 1))) << i;
        EXPECT_TRUE(text_is_at(p.f2 + ".10    =", col(c + 12 - w2), row(r + 1))) << i;
        EXPECT_TRUE(text_is_at("x", col(c + 6), row(r + 1))) << i;
        // The exponents' first visible character stands over the column after the "10".
        EXPECT_TRUE(text_is_at(p.e1.substr(p.e1[0] == ' ' ? 1 : 0), col(c + 3), row(r))) << i;
        // The ".10" of the second factor fills c + 12 to c + 14, so its exponent starts at c + 15.
        // The blank that stands for a plus sign is skipped.
        EXPECT_TRUE(text_is_at(p.e2.substr(p.e2[0] == ' ' ? 1 : 0), col(c + 15), row(r))) << i;
    }
    // The unanswered fourth question shows both question marks around ".10".
    EXPECT_TRUE(text_is_at("?   .10", col(c + 22), row(question_row(4) + 1)));
    EXPECT_TRUE(text_is_at("?", col(c + 29), row(question_row(4))));
}

TEST(multiply2_run, wrong_box_is_placed_so_that_it_never_covers_its_question) {
    // The questions take absolute rows 7-8, 10-11, 13-14 and 16-17. For the first two the box
    // opens below the question, from row 10 or 12; for the last two it goes to the top, rows 2 to
    // 8.
    const screen_rect boxes[] = {{51, 10, 73, 16}, {51, 12, 73, 18}, {51, 2, 73, 8}, {51, 2, 73, 8}};
    for (int i = 1; i <= 4; ++i) {
        fake_device dev;
        console.random_seed = 1000 + static_cast<std::uint32_t>(i);
        const auto problems = next_problems(make_multiply2_problem, i);
        // The questions before number i are answered correctly, which also closes their boxes. For
        // i = 1 the pattern is empty and nothing is typed here.
        answer_multiply2(dev, std::string(static_cast<std::size_t>(i - 1), 'r'));
        // The Enter that would close the box is left out, so it is still on the screen when the
        // keys end.
        dev.type(multiply2_keys(problems.back(), 'w'));
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(run_exercise_multiply2, score));
        const screen_rect b = boxes[i - 1];
        const multiply2_verdict v = expected_pair(problems.back());
        // Box-relative (x, y) is the absolute cell (b.x1 - 1 + x, b.y1 - 1 + y).
        auto at = [&](const std::string& text, int x, int y) { return text_is_at(text, b.x1 - 1 + x, b.y1 - 1 + y); };
        EXPECT_TRUE(at("Wrong!", 3, 2)) << i;
        EXPECT_TRUE(at("The correct", 3, 3)) << i;
        EXPECT_TRUE(at("answer is", 3, 5)) << i;
        // The factor is right-aligned here too: it ends at box column 16, and ".10" follows at 17
        // to 19. That puts the exponent at column 20, one row higher.
        EXPECT_TRUE(at(v.rf + ".10", 17 - static_cast<int>(v.rf.size()), 5)) << i << " RF '" << v.rf << "'";
        EXPECT_TRUE(at(v.re, 20, 4)) << i << " RE '" << v.re << "'";
        EXPECT_TRUE(colours_are(b.x1, b.y1, b.x2 - b.x1 + 1, 0, 4)) << i;
        EXPECT_TRUE(colours_are(b.x1, b.y2, b.x2 - b.x1 + 1, 0, 4)) << i;
    }
}

TEST(multiply2_run, light_red_result_under_a_closed_wrong_box_is_light_red_again) {
    fake_device dev;
    console.random_seed = 2718;
    const auto problems = next_problems(make_multiply2_problem, 3);
    answer_multiply2(dev, "wrw");
    std::int16_t score = 0;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_multiply2, score));
    // Question 1's exponent stands at (c + 29, 5), absolute columns 50 on; the
    // top wrong box of question 3 covered columns 51 to 73.
    const multiply2_verdict v = expected_pair(problems[0]);
    EXPECT_TRUE(text_is_at(v.re, col(c + 29), row(question_row(1))));
    // Columns 51 to 58 are the part of question 1's result area that lay under the box. Restoring
    // only the characters would pass the text check above but fail on these colours.
    EXPECT_TRUE(colours_are(51, row(question_row(1)), 8, 12, 1));
    EXPECT_TRUE(colours_are(51, row(question_row(1)) + 1, 8, 12, 1));
    // Eleven blanks from column 51 lead to the window's right frame in column 62.
    EXPECT_TRUE(text_is_at("           ║", 51, 4));  // the box is gone, the frame is back
}

TEST(multiply2_run, a_right_answer_is_shown_again_in_tidy_form) {
    using problem_test = std::function<bool(const multiply2_problem&, const multiply2_verdict&)>;
    auto pair_is = [](const char* rf, const char* re) -> problem_test {
        // The inner lambda outlives this call, so it must capture by value. It copies two
        // pointers, which stay valid because the arguments are string literals.
        return [=](const multiply2_problem&, const multiply2_verdict& v) { return v.rf == rf && v.re == re; };
    };
    // The factor is right-aligned in its four cells and the exponent left-aligned. Leading zeros
    // go, as in "03" and "001", and "-0" loses its sign, but a typed plus stays. The pupil's own
    // pair is kept, not replaced by the expected one: "0,2" with 2 is also 20, the value of 2 with
    // 1.
    struct {
        problem_test problem;
        const char *factor, *exponent;              // typed
        const char *shown_factor, *shown_exponent;  // c + 22 .. c + 25 and c + 29 .. c + 32
    } cases[] = {
        {pair_is(" 2", " 1"), "2,", "1", "  2 ", "1   "},  // the final comma leaves its cell blank
        {pair_is(" 2", " 0"), "2", "-0", "   2", "0   "},  {pair_is(" 3", " 2"), "03", "+02", "   3", "+2  "},
        {pair_is(" 2", " 1"), "0,2", "2", " 0,2", "2   "}, {pair_is(" 2", " 1"), "+2", "001", "  +2", "1   "},
    };
    for (const auto& t : cases) {
        fake_device dev;
        console.random_seed = seed_where(t.problem);
        // The Enters end the factor, end the exponent and close the right box, in that order.
        dev.type(std::string(t.factor) + "\r" + t.exponent + "\r\r");
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(run_exercise_multiply2, score)) << t.factor;
        EXPECT_EQ(score, 1) << t.factor << ".10^" << t.exponent;
        const int r = question_row(1);
        EXPECT_TRUE(text_is_at(t.shown_factor + std::string(".10"), col(c + 22), row(r + 1)))
            << t.factor << " shows '" << text_at(col(c + 22), row(r + 1), 4) << "'";
        EXPECT_TRUE(text_is_at(t.shown_exponent, col(c + 29), row(r)))
            << t.exponent << " shows '" << text_at(col(c + 29), row(r), 4) << "'";
        EXPECT_TRUE(colours_are(col(c + 22), row(r + 1), 4, 14, 1));
    }
}

TEST(multiply2_run, escape_at_the_right_box_returns_and_leaves_the_box_open) {
    fake_device dev;
    console.random_seed = 606;
    const auto problems = next_problems(make_multiply2_problem, 1);
    dev.type(multiply2_keys(problems[0], 'r'));
    dev.type_key(key_escape);
    std::int16_t score = 0;
    // False means that the exercise returned by itself before it ran out of keys; a run still
    // waiting for a key gives true.
    ASSERT_FALSE(runs_until_keys_run_out(run_exercise_multiply2, score));
    EXPECT_EQ(score, 1);
    // The right box (60, 2)-(72, 6) is still there, white on blue.
    EXPECT_TRUE(text_is_at("Right!", 64, 4));
    EXPECT_TRUE(colours_are(60, 2, 13, 15, 1));
    // The answer was written in tidy form, and the next question drawn with its question marks.
    const multiply2_verdict v = expected_pair(problems[0]);
    EXPECT_TRUE(text_is_at(v.re, col(c + 29), row(question_row(1))));
    EXPECT_TRUE(colours_are(col(c + 22), row(question_row(1) + 1), 4, 14, 1));
    EXPECT_TRUE(text_is_at("?   .10", col(c + 22), row(question_row(2) + 1)));
}

TEST(multiply2_run, escape_at_the_wrong_box_closes_it_and_returns) {
    fake_device dev;
    console.random_seed = 607;
    const auto problems = next_problems(make_multiply2_problem, 1);
    dev.type(multiply2_keys(problems[0], 'w'));
    dev.type_key(key_escape);
    std::int16_t score = 0;
    ASSERT_FALSE(runs_until_keys_run_out(run_exercise_multiply2, score));
    EXPECT_EQ(score, 0);
    // Question 1's wrong box starts at (51, 10), which puts its first text at (53, 11).
    EXPECT_FALSE(text_is_at("Wrong!", 53, 11));
    // The twelve cells from column 51 reach the window's frame at 62. The part of the box beyond
    // it lay outside the problem window.
    EXPECT_TRUE(colours_are(51, 10, 12, 14, 1));  // problem window again where the box stood
    EXPECT_TRUE(colours_are(col(c + 29), row(question_row(1)), 3, 12, 1));
    // The next question is already drawn when the exercise returns, just as after the right box.
    EXPECT_TRUE(text_is_at("?   .10", col(c + 22), row(question_row(2) + 1)));
}

TEST(multiply2_run, escape_in_the_factor_field_ends_the_run_before_the_exponent) {
    fake_device dev;
    console.random_seed = 608;
    dev.type("5");
    dev.type_key(key_escape);
    // Starting at 7 shows that the exercise sets the score to 0 even when no question is finished.
    std::int16_t score = 7;
    ASSERT_FALSE(runs_until_keys_run_out(run_exercise_multiply2, score));
    EXPECT_EQ(score, 0);
    EXPECT_TRUE(text_is_at("5", col(c + 22), row(question_row(1) + 1)));
    // Blank cells instead of a question mark show that leaving from a field, unlike leaving from a
    // box, does not draw the next question.
    EXPECT_TRUE(text_is_at("   ", col(c + 22), row(question_row(2) + 1)));
}

TEST(multiply2_run, escape_at_the_last_right_box_still_shows_the_results) {
    fake_device dev;
    console.random_seed = 609;
    const auto problems = next_problems(make_multiply2_problem, 4);
    answer_multiply2(dev, "rrr");
    dev.type(multiply2_keys(problems[3], 'r'));
    dev.type_key(key_escape);
    std::int16_t score = 0;
    // After the last question Escape at the box does not end the exercise: it goes on to the
    // results and waits at the Y/N prompt, so the keys run out first.
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_multiply2, score));
    EXPECT_EQ(score, 4);
    EXPECT_TRUE(text_is_at("    All right!", 44, 2));
    // The text begins with four blanks, so its first letter stands in column 48, the cell tested
    // for blinking.
    EXPECT_TRUE(blink_at(48, 2));
    EXPECT_TRUE(colours_are(42, 1, 26, 15, 1));
    EXPECT_TRUE(text_is_at("   Another time this exercise?  (Y/N)", 16, 23));
}

TEST(multiply2_run, factor_field_refuses_enter_on_a_lone_sign_and_a_sign_after_the_first_character) {
    // Enter after a lone sign leaves the field open without a tone, while Enter on the empty field
    // gives one. A second sign, a second comma and a fifth character each cost one tone and change
    // nothing. A typed point is shown as a comma.
    struct {
        const char* keys;
        const char* shown;
        int refusals;
    } cases[] = {
        {"-\r", "-   ", 0},  {"+\r", "+   ", 0},   {"-3-", "-3  ", 1}, {"0.5", "0,5 ", 0},
        {"1,2,", "1,2 ", 1}, {"12345", "1234", 1}, {"\r", "?   ", 1},
    };
    for (const auto& t : cases) {
        fake_device dev;
        console.random_seed = 610;
        dev.type(t.keys);
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(run_exercise_multiply2, score)) << t.keys;
        EXPECT_TRUE(text_is_at(t.shown, col(c + 22), row(question_row(1) + 1)))
            << t.keys << " shows '" << text_at(col(c + 22), row(question_row(1) + 1), 4) << "'";
        int refusals = 0;
        // A refusal is told by its pitch and its length together, because the right box also plays
        // 500 Hz, but for 60 ms.
        for (const auto& tone : dev.played()) refusals += tone.hz == 500 && tone.length_ms == 20;
        EXPECT_EQ(refusals, t.refusals) << t.keys;
        // Still in the factor field: the exponent's question mark is untouched and the cursor shows.
        EXPECT_FALSE(console.screen.cursor_hidden()) << t.keys;
    }
}
