// Exercise 4's generator, checker and number conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "exercises/problems.h"
#include "kit/console.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// An exponent as the generator must draw it (m, then s), as a number.
int replay_exponent() {
    // The draw of s happens even when m is 0, where it changes nothing. Here s == 1 means minus,
    // whereas in exercise 2 s == 0 does.
    int m = random(6);
    int s = random(2);
    return s == 1 ? -m : m;
}

// A factor as the generator must draw it (a, b, c, d, e, and f when a is 0
// and e is not 2), in tenths with its sign.
int replay_factor_tenths() {
    int a = random(15);
    // The value is thrown away, but the call must stay: without it c, d and e would each receive
    // the draw before their own.
    random(3);
    int c = random(9) + 1;
    int d = random(5);
    int e = random(3);
    // For a = 0 or 10 to 14, six values of fifteen, e decides: 2 gives the tenth c, anything else
    // a whole number from one more draw. The conditional operator makes that draw in this branch
    // only. With a = 12, c = 4, e = 2 and d = 0 the result is -4, the factor -0,4.
    int tenths = a >= 1 && a <= 9 ? 10 * a : e == 2 ? c : 10 * (random(9) + 1);
    return d == 0 ? -tenths : tenths;
}

bool is_factor_text(const std::string& f) {
    const bool sign = f[0] == ' ' || f[0] == '-';
    if (f.size() == 2) return sign && f[1] >= '1' && f[1] <= '9';
    // The length is tested before substr, which would throw for an empty text.
    return f.size() == 4 && sign && f.substr(1, 2) == "0," && f[3] >= '1' && f[3] <= '9';
}

}  // namespace

TEST(multiply2_problem, draws_exponents_then_factors_in_order_and_at_most_one_tenth) {
    bool saw_replaced = false;
    for (std::uint32_t seed = 3; seed < 40000; seed += 13) {
        console.random_seed = seed;
        // Declarators in one statement are evaluated from left to right, so e1 takes its two draws
        // before e2.
        const int e1 = replay_exponent(), e2 = replay_exponent();
        int f1 = replay_factor_tenths();
        const int f2 = replay_factor_tenths();
        const bool both_tenths = std::abs(f1) < 10 && std::abs(f2) < 10;
        // The new first factor is whole and takes the sign of the second, so the product is
        // positive. With f1 = 3 and f2 = -4, a draw of 6 gives -70, shown as "-7". This draw comes
        // last, after both factors are complete.
        if (both_tenths) f1 = (f2 < 0 ? -10 : 10) * (random(9) + 1);
        const std::uint32_t after = console.random_seed;

        console.random_seed = seed;
        const multiply2_problem p = make_multiply2_problem();
        // The final seed also covers the draws that leave no trace in the texts, such as the
        // discarded one in each factor.
        ASSERT_EQ(console.random_seed, after) << "seed " << seed;
        EXPECT_EQ(p.e1, (e1 < 0 ? "-" : " ") + std::to_string(std::abs(e1)));
        EXPECT_EQ(p.e2, (e2 < 0 ? "-" : " ") + std::to_string(std::abs(e2)));
        ASSERT_TRUE(is_factor_text(p.f1)) << "'" << p.f1 << "'";
        ASSERT_TRUE(is_factor_text(p.f2)) << "'" << p.f2 << "'";
        EXPECT_DOUBLE_EQ(str_real(p.f1), f1 / 10.0);
        EXPECT_DOUBLE_EQ(str_real(p.f2), f2 / 10.0);
        EXPECT_FALSE(p.f1.size() > 2 && p.f2.size() > 2);
        saw_replaced |= both_tenths;
    }
    // Both factors are tenths in about (2/15) * (2/15), one seed in 56, so the roughly 3000 seeds
    // should reach the replacement many times.
    EXPECT_TRUE(saw_replaced) << "no seed exercised the replaced first factor";
}

TEST(multiply2_problem, one_factor_in_five_negative_and_two_in_fifteen_a_tenth) {
    console.random_seed = 777;
    const int draws = 30000;
    int negative = 0, tenth = 0, zero_exponent = 0, minus_five = 0;
    for (int k = 0; k < draws; ++k) {
        const multiply2_problem p = make_multiply2_problem();
        // The second factor is counted because it is never replaced; the first would show fewer
        // tenths than the plain draw gives.
        negative += p.f2[0] == '-';
        tenth += p.f2.size() > 2;
        zero_exponent += p.e1 == " 0";
        minus_five += p.e2 == "-5";
    }
    EXPECT_NEAR(negative / double(draws), 0.2, 0.01);
    // Six values of a in fifteen lead to the choice by e, and one value of e in three gives a
    // tenth: 6/15 * 1/3 = 2/15.
    EXPECT_NEAR(tenth / double(draws), 2.0 / 15, 0.01);
    EXPECT_NEAR(zero_exponent / double(draws), 1.0 / 6, 0.01);
    // The size 5 has a chance of 1/6 and the minus sign 1/2.
    EXPECT_NEAR(minus_five / double(draws), 1.0 / 12, 0.01);
}

TEST(multiply2_answer, every_pair_within_three_of_the_exponent_sum_counts) {
    // A pair must have the right value and an exponent at most three from e1 + e2. For the sum 1,
    // "2000" with -2 is exactly three away and counts. For the sum 0, "1000" with -4 has the right
    // value 0,1 but is four away and fails.
    struct {
        const char *f1, *e1, *f2, *e2, *factor, *exponent;
        bool right;
    } cases[] = {
        // 4.10^3 x 0,5.10^-2 = 2.10^1
        {" 4", " 3", " 0,5", "-2", "2", "1", true},
        {" 4", " 3", " 0,5", "-2", "20", "0", true},
        {" 4", " 3", " 0,5", "-2", "200", "-1", true},
        {" 4", " 3", " 0,5", "-2", "2000", "-2", true},
        {" 4", " 3", " 0,5", "-2", "0,2", "2", true},
        {" 4", " 3", " 0,5", "-2", "0,02", "3", true},
        {" 4", " 3", " 0,5", "-2", "02", "+1", true},
        {" 4", " 3", " 0,5", "-2", "+2,", "01", true},
        {" 4", " 3", " 0,5", "-2", "2", "4", false},
        {" 4", " 3", " 0,5", "-2", "-2", "1", false},
        {" 4", " 3", " 0,5", "-2", "2,1", "1", false},
        // 0,1.10^0 x 1.10^0 = 0,1
        {" 0,1", " 0", " 1", " 0", "100", "-3", true},
        {" 0,1", " 0", " 1", " 0", "1000", "-4", false},
        {" 0,1", " 0", " 1", " 0", ",1", "0", true},
        // negative products
        {" 3", " 2", "-0,5", " 1", "-1,5", "3", true},
        {" 3", " 2", "-0,5", " 1", "-15", "2", true},
        {" 3", " 2", "-0,5", " 1", "1,5", "3", false},
        {"-9", "-5", "-9", "-5", "81", "-10", true},
        {"-9", "-5", "-9", "-5", "8100", "-12", true},
    };
    for (const auto& c : cases) {
        // The checker wants both factors first and then both exponents, while the table lists each
        // factor beside its exponent.
        const multiply2_verdict v = check_multiply2_answer(c.f1, c.f2, c.e1, c.e2, c.factor, c.exponent);
        EXPECT_EQ(v.right, c.right) << c.f1 << ".10^" << c.e1 << " x " << c.f2 << ".10^" << c.e2 << " typed "
                                    << c.factor << ".10^" << c.exponent;
    }
}

TEST(multiply2_answer, expected_factor_and_exponent_by_the_five_rules) {
    // In the notes d is ten times the product of the factors: 4 x 0,5 = 2 gives 20. A multiple of
    // ten loses its last zero and is shown whole, other values get a comma before the last digit,
    // so 63 becomes "6,3".
    struct {
        const char *f1, *e1, *f2, *e2, *rf, *re;
    } cases[] = {
        {" 4", " 3", " 0,5", "-2", " 2", " 1"},     // d = 20: last zero goes, blank in front
        {" 3", " 4", " 4", " 2", " 12", " 6"},      // d = 120
        {"-7", " 0", " 5", " 0", "-35", " 0"},      // d = -350: no blank before the minus
        {" 0,5", "-5", " 2", "-5", " 1", "-10"},    // d = 10, two-digit negative exponent
        {" 0,5", " 5", " 1", " 5", " 0,5", " 10"},  // d = 5
        {"-0,5", " 0", " 1", "-4", "-0,5", "-4"},   // d = -5
        {" 0,7", " 0", " 9", " 0", "6,3", " 0"},    // d = 63: no blank in front
        {" 3", " 2", "-0,5", " 1", "-1,5", " 3"},   // d = -15
        {"-0,9", "-3", " 9", "-2", "-8,1", "-5"},   // d = -81
    };
    for (const auto& c : cases) {
        // The typed pair only fills the arguments; rf and re must depend on the problem alone.
        const multiply2_verdict v = check_multiply2_answer(c.f1, c.f2, c.e1, c.e2, "1", "0");
        EXPECT_EQ(v.rf, c.rf) << c.f1 << " x " << c.f2;
        EXPECT_EQ(v.re, c.re) << c.e1 << " + " << c.e2;
        // The expected pair itself is always right.
        EXPECT_TRUE(check_multiply2_answer(c.f1, c.f2, c.e1, c.e2, v.rf, v.re).right) << c.f1 << " x " << c.f2;
    }
}

TEST(multiply2_answer, every_generated_problem_accepts_its_own_expected_answer) {
    console.random_seed = 4242;
    for (int k = 0; k < 5000; ++k) {
        const multiply2_problem p = make_multiply2_problem();
        const multiply2_verdict v = check_multiply2_answer(p.f1, p.f2, p.e1, p.e2, "1", "0");
        // Four characters, as in "-8,1", are all that fit between the start of the factor field
        // and the ".10" behind it.
        ASSERT_LE(v.rf.size(), 4u) << p.f1 << " x " << p.f2;
        ASSERT_TRUE(check_multiply2_answer(p.f1, p.f2, p.e1, p.e2, v.rf, v.re).right)
            << p.f1 << ".10^" << p.e1 << " x " << p.f2 << ".10^" << p.e2 << " -> " << v.rf << ".10^" << v.re;
    }
}

TEST(number_conversions, read_signs_commas_and_leading_zeros) {
    struct {
        // A comma with no digits on one side still reads as a number, and even "-," gives 0. A
        // point works as well as a comma.
        const char* text;
        double value;
    } reals[] = {
        {"5,", 5.0},    {",5", 0.5},    {"-,", 0.0},      {"+2,5", 2.5},  {" 0,5", 0.5},
        {"-0,3", -0.3}, {"0,02", 0.02}, {"2000", 2000.0}, {"5.25", 5.25},
    };
    for (const auto& c : reals) EXPECT_DOUBLE_EQ(str_real(c.text), c.value) << c.text;
    struct {
        const char* text;
        int value;
    } integers[] = {{"+05", 5}, {"-0", 0}, {" 3", 3}, {"-10", -10}, {"0003", 3}, {"-4", -4}};
    for (const auto& c : integers) EXPECT_EQ(str_integer(c.text), c.value) << c.text;
}

TEST(number_conversions, an_unreadable_text_writes_its_message_and_gives_zero) {
    fake_device dev;
    // With the full screen as window, the cursor positions below are also absolute cells.
    window(1, 1, 80, 25);
    // Starting in column 3 shows that the message begins at the cursor and then moves to the start
    // of the next row. Each later message depends on where the one before it ended, so these
    // checks cannot be reordered.
    goto_xy(3, 4);
    EXPECT_EQ(str_real("2,5,1"), 0.0);
    EXPECT_TRUE(text_is_at("Fout opgetreden in function str_real", 3, 4));
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(where_y(), 5);
    EXPECT_EQ(str_integer("1,5"), 0);
    EXPECT_TRUE(text_is_at("Fout opgetreden in function str_integer", 1, 5));
    // A sign alone is unreadable, although "-," is not. The result 0 is the same as for a real
    // zero, so only the message tells them apart.
    EXPECT_EQ(str_real("-"), 0.0);
    EXPECT_TRUE(text_is_at("Fout opgetreden in function str_real", 1, 6));
    EXPECT_EQ(str_integer("+"), 0);
    EXPECT_TRUE(text_is_at("Fout opgetreden in function str_integer", 1, 7));
    // A readable text writes nothing.
    EXPECT_EQ(str_integer("-7"), -7);
    // Row 8 is where the next message would have gone.
    EXPECT_TRUE(text_is_at("        ", 1, 8));
}

TEST(close_enough, is_a_difference_below_one_ten_millionth) {
    // The limit is tested from both sides, at 0.9 and 1.1 times 1e-7, and not at the limit itself,
    // where rounding would decide the result.
    EXPECT_TRUE(close_enough(2.0, 2.0 + 0.9e-7));
    EXPECT_FALSE(close_enough(2.0, 2.0 + 1.1e-7));
    EXPECT_TRUE(close_enough(0.1, 100.0 / 1000.0));
    EXPECT_FALSE(close_enough(-1.5, 1.5));
}
