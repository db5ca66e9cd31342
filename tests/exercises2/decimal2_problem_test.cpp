// Exercise 2's generator and checker: a two-digit factor times 10^n written
// as a decimal number.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "exercises/problems.h"
#include "kit/console.h"

using namespace kit;

namespace {

// Many generated problems, by factor and exponent.
const std::map<std::pair<std::string, std::string>, std::string>& generated_problems() {
    // The initializer runs on the first call only: the map is built once and then shared, and that
    // first call leaves console.random_seed changed. A test that needs its own seed has to set it
    // after calling this function.
    static const auto problems = [] {
        std::map<std::pair<std::string, std::string>, std::string> m;
        console.random_seed = 99;
        // There are 99 digit pairs besides 00, each with or without a comma, and 11 exponents, so
        // 2178 keys. The rarest has a nonzero first digit and a signed exponent: 1/15 * 1/10 * 1/2
        // * 1/12 = 1/3600, or about 17 hits in 60000 draws.
        for (int k = 0; k < 60000; ++k) {
            decimal2_problem p = make_decimal2_problem();
            m[{p.factor, p.exponent}] = p.expected;
        }
        return m;
    }();
    return problems;
}

}  // namespace

TEST(decimal2_problem, draws_a_f_b_then_m_s_with_a_redraw_of_b_when_both_digits_are_zero) {
    bool saw_redraw = false;
    for (std::uint32_t seed = 5; seed < 30000; seed += 11) {
        console.random_seed = seed;
        int a = random(15) + 1;
        const int f = random(2);
        int b = random(10);
        // The six values 10 to 15 fold to 0, but only after b is drawn, so the order of the random
        // calls stays a, f, b.
        if (a >= 10) a = 0;
        const bool redraw = a == 0 && b == 0;
        // The redraw is one extra call, which shifts what m and s receive. It picks from 1 to 9,
        // so a second 00 cannot occur.
        if (redraw) b = random(9) + 1;
        const int m = random(6);
        // The sign is drawn even when m is 0 and the exponent shows a blank instead; skipping it
        // would leave the seed one step behind.
        const int s = random(2);
        const std::uint32_t after = console.random_seed;

        console.random_seed = seed;
        const decimal2_problem p = make_decimal2_problem();
        // Equal end states show that the generator made the same number of draws, even where a
        // missing or extra one would not alter the texts.
        ASSERT_EQ(console.random_seed, after) << "seed " << seed;
        const std::string digits{char('0' + a), char('0' + b)};
        EXPECT_EQ(p.factor, f == 1 ? digits : digits.substr(0, 1) + "," + digits.substr(1));
        EXPECT_EQ(p.exponent, std::string(1, m == 0 ? ' ' : s == 0 ? '-' : '+') + char('0' + m));
        saw_redraw |= redraw;
    }
    // About one seed in 25 (0.4 * 0.1) needs the redraw; without this check the loop could pass
    // and never reach that branch.
    EXPECT_TRUE(saw_redraw);
}

TEST(decimal2_problem, first_digit_zero_two_times_in_five_and_never_both_digits_zero) {
    console.random_seed = 2024;
    const int draws = 30000;
    std::map<char, int> first;
    int both_zero = 0, zero_exponent = 0, with_comma = 0;
    for (int k = 0; k < draws; ++k) {
        const decimal2_problem p = make_decimal2_problem();
        ++first[p.factor[0]];
        both_zero += p.factor == "00" || p.factor == "0,0";
        zero_exponent += p.exponent == " 0";
        with_comma += p.factor.size() == 3;
        // Eight characters is the width of the answer place on the screen; "0,000007" fills it
        // exactly.
        ASSERT_LE(p.expected.size(), 8u);
    }
    EXPECT_EQ(both_zero, 0);
    // Six of the fifteen values of a become 0, hence 6/15 = 0.4, and each other digit keeps one
    // value, 1/15. The fixed seed makes the result repeatable, so the tolerance cannot fail at
    // random.
    for (char d = '0'; d <= '9'; ++d) EXPECT_NEAR(first[d] / double(draws), d == '0' ? 0.4 : 1.0 / 15, 0.01) << d;
    EXPECT_NEAR(zero_exponent / double(draws), 1.0 / 6, 0.01);
    EXPECT_NEAR(with_comma / double(draws), 0.5, 0.01);
}

TEST(decimal2_problem, expected_text_moves_the_comma_and_keeps_both_digits) {
    struct {
        const char *factor, *exponent, *expected;
    } cases[] = {
        {"47", "+3", "47000"},   {"3,5", "-2", "0,035"}, {"30", "-2", "0,30"},      {"05", "-1", "0,5"},
        {"05", " 0", "5"},       {"05", "+1", "50"},     {"0,7", "-5", "0,000007"}, {"3,0", " 0", "3,0"},
        {"99", "+5", "9900000"}, {"0,1", "+1", "1"},     {"0,1", " 0", "0,1"},      {"3,7", "+2", "370"},
        {"10", "-3", "0,010"},   {"4,2", "+1", "42"},
    };
    const auto& problems = generated_problems();
    for (const auto& c : cases) {
        // The iterator must be checked with ASSERT before it->second is read, because a pair that
        // was never drawn gives end().
        auto it = problems.find({c.factor, c.exponent});
        ASSERT_NE(it, problems.end()) << c.factor << " x 10^" << c.exponent << " never generated";
        EXPECT_EQ(it->second, c.expected) << c.factor << " x 10^" << c.exponent;
    }
    // The expected text is always an accepted answer.
    for (const auto& [key, expected] : problems)
        EXPECT_TRUE(check_decimal2_answer(key.second, key.first, expected))
            << key.first << " x 10^" << key.second << " expects " << expected;
}

TEST(decimal2_answer, accepts_the_plain_decimal_with_zeros_after_the_comma_up_to_eight_characters) {
    // The limit counts the comma: "370,0000" has eight characters and passes, "370,00000" has nine
    // and fails although its value is right. A comma may end the text but not begin it.
    struct {
        const char *factor, *exponent, *typed;
        bool right;
    } cases[] = {
        {"47", "+3", "47000", true},
        {"47", "+3", "47000,0", true},
        {"47", "+3", "47000,00", true},
        {"47", "+3", "47000,", true},
        {"47", "+3", "047000", true},
        {"47", "+3", "4700", false},
        {"47", "+3", "470000", false},
        {"3,5", "-2", "0,035", true},
        {"3,5", "-2", "0,0350", true},
        {"3,5", "-2", "00,035", true},
        {"3,5", "-2", "0,35", false},
        {"3,5", "-2", ",035", false},
        {"30", "-2", "0,30", true},
        {"30", "-2", "0,3", true},
        {"30", "-2", "0,300", true},
        {"30", "-2", "0,03", false},
        {"05", "-1", "0,5", true},
        {"05", " 0", "5", true},
        {"05", " 0", "05", true},
        {"05", " 0", "5,0", true},
        {"05", " 0", "0,5", false},
        {"0,7", "-5", "0,000007", true},
        {"0,7", "-5", "0,00007", false},
        {"3,0", " 0", "3,0", true},
        {"3,0", " 0", "3", true},
        {"3,0", " 0", "3,00", true},
        {"3,0", " 0", "30", false},
        {"3,7", "+2", "370,0000", true},
        {"3,7", "+2", "370,", true},
        {"3,7", "+2", "370,00000", false},
        {"3,7", "+1", "37,0", true},
        {"3,7", "+1", "037", true},
        {"3,7", "+1", "3,7", false},
        {"3,7", "-5", "0,000037", true},
        {"10", "+4", "100000", true},
        {"10", "+4", "10000,", false},
        // Six leading zeros go at most: seven of them keep one.
        {"05", " 0", "0000005", true},
        {"05", " 0", "00000005", false},
        {"47", "+3", "0", false},
        {"47", "+3", "47000,01", false},
    };
    // The checker takes the exponent before the factor, the reverse of the table and of the map
    // key. Both are texts, so swapped arguments would still compile.
    for (const auto& c : cases)
        EXPECT_EQ(check_decimal2_answer(c.exponent, c.factor, c.typed), c.right)
            << c.factor << " x 10^" << c.exponent << " typed " << c.typed;
}
