// Exercise 5's generator and checker: V10 x 10^n, the answer n + 0,5.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "exercises/problems.h"
#include "kit/console.h"

using namespace kit;

namespace {

// Checks the problem generator against a table that pairs each n from -5 to 5 with its exponent
// text and its answer text, then checks the answer checker on typed texts. One test repeats the
// generator's draws by hand from the same seed and compares the results, another measures how
// often each outcome comes up. Both work through the shared console.random_seed, which has to be
// set before a series of draws.
struct ordinary_case {
    int n;
    const char* exponent;  // the ordinary factor's exponent text
    const char* expected;
};

// Every value of n with its texts.
const ordinary_case ordinary_cases[] = {
    {-5, "-5", "-4,5"}, {-4, "-4", "-3,5"}, {-3, "-3", "-2,5"}, {-2, "-2", "-1,5"},
    {-1, "-1", "-0,5"}, {0, "0 ", "0,5 "},  {1, "1 ", "1,5 "},  {2, "2 ", "2,5 "},
    {3, "3 ", "3,5 "},  {4, "4 ", "4,5 "},  {5, "5 ", "5,5 "},
};

}  // namespace

TEST(root_problem, draws_six_numbers_m_s_v_per_factor_and_gives_the_texts_of_n) {
    std::map<int, ordinary_case> by_n;
    for (const auto& c : ordinary_cases) by_n[c.n] = c;
    std::map<int, bool> seen;
    for (std::uint32_t seed = 1; seed < 3000; seed += 7) {
        // The draws as the generator must make them.
        console.random_seed = seed;
        int m1 = random(6), s1 = random(2), v1 = random(2);
        int m2 = random(6), s2 = random(2);
        // The sixth number decides nothing here, but it must still be drawn or the seed kept below
        // would be one step short.
        random(2);
        const std::uint32_t after = console.random_seed;
        const bool root_first = v1 == 1;
        // n comes from the factor that is not the root. With v1 = 1, m2 = 3 and s2 = 0 it is -3,
        // so the texts must be "-3" and "-2,5". A zero m gives n = 0 with either sign.
        const int n = root_first ? (s2 == 0 ? -m2 : m2) : (s1 == 0 ? -m1 : m1);

        console.random_seed = seed;
        root_problem p = make_root_problem();
        // An equal seed shows that the generator consumed the same draws, which the run tests rely
        // on when they predict later problems.
        ASSERT_EQ(console.random_seed, after) << "seed " << seed;
        const ordinary_case& want = by_n.at(n);
        EXPECT_EQ(p.mark1, root_first ? "V" : " ");
        EXPECT_EQ(p.mark2, root_first ? " " : "V");
        EXPECT_EQ(root_first ? p.exponent1 : p.exponent2, "    ");
        EXPECT_EQ(root_first ? p.exponent2 : p.exponent1, want.exponent) << "n " << n;
        EXPECT_EQ(p.expected, want.expected) << "n " << n;
        EXPECT_TRUE(check_root_answer(p.expected, p.expected));
        seen[n] = true;
    }
    // A value that never came up is inserted here as false, so the seeds above must reach the
    // whole table.
    for (const auto& c : ordinary_cases) EXPECT_TRUE(seen[c.n]) << "n " << c.n << " never drawn";
}

TEST(root_problem, root_factor_first_half_the_time_and_n_zero_one_time_in_six) {
    console.random_seed = 12345;
    const int draws = 24000;
    int root_first = 0, both_or_none = 0;
    std::map<std::string, int> exponents;
    for (int k = 0; k < draws; ++k) {
        root_problem p = make_root_problem();
        if (p.mark1 == "V") ++root_first;
        // Equal comparisons mean two marks or none, and both are errors.
        if ((p.mark1 == "V") == (p.mark2 == "V")) ++both_or_none;
        ++exponents[p.mark1 == "V" ? p.exponent2 : p.exponent1];
    }
    EXPECT_EQ(both_or_none, 0);
    EXPECT_NEAR(root_first / double(draws), 0.5, 0.02);
    // The loop below visits only the texts that came up, so a missing exponent has to be caught
    // here.
    ASSERT_EQ(exponents.size(), 11u);
    for (const auto& [text, count] : exponents)
        EXPECT_NEAR(count / double(draws), text == "0 " ? 1.0 / 6 : 1.0 / 12, 0.01) << text;
}

// The comparison is by value and not by spelling: "03,5" and "3,50" both match "3,5 ", whose
// trailing blank does not count, while "55" without its comma does not match "5,5 ".
TEST(root_answer, reads_both_texts_as_decimals_with_a_comma) {
    struct {
        const char* expected;
        const char* typed;
        bool right;
    } cases[] = {
        {"3,5 ", "3,5", true},  {"3,5 ", "+3,5", true}, {"3,5 ", "03,5", true},  {"3,5 ", "3,50", true},
        {"3,5 ", "3", false},   {"3,5 ", "3,", false},  {"3,5 ", "-3,5", false}, {"0,5 ", ",5", true},
        {"0,5 ", "+,5", true},  {"0,5 ", "0,6", false}, {"0,5 ", "0", false},    {"-0,5", "-0,5", true},
        {"-0,5", "-,5", true},  {"-0,5", "0,5", false}, {"-2,5", "-2,5", true},  {"-2,5", "-2,4", false},
        {"-4,5", "-4,5", true}, {"5,5 ", "5,5", true},  {"5,5 ", "55", false},   {"-0,5", "0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_root_answer(c.expected, c.typed), c.right) << c.expected << " typed " << c.typed;
}

TEST(root_answer, zero_is_wrong_for_every_expected_answer) {
    for (const auto& c : ordinary_cases) {
        EXPECT_FALSE(check_root_answer(c.expected, "0")) << c.expected;
        EXPECT_FALSE(check_root_answer(c.expected, "-0")) << c.expected;
        // Accepting the table's own text rules out a checker that passes the two lines above by
        // refusing everything.
        EXPECT_TRUE(check_root_answer(c.expected, c.expected)) << c.expected;
    }
}
