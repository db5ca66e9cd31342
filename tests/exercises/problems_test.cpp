// The generators and checkers of exercises 1, 3, 6 and 7: the forms of their
// texts, the order of their random draws, the spread of their values, and
// tables of typed answers.
#include "exercises/problems.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/console.h"

using namespace kit;

namespace {

// The exponent text that the draws n = random(6), s = random(2) give.
std::string exponent_from_draws(char plus_sign) {
    // The order of these two statements is part of what the tests check: the digit comes from the
    // first draw and the sign from the second. The sign is drawn even when n is 0, so every
    // exponent uses up two draws and the random state stays in step with the generators.
    const int n = random(6);
    const int s = random(2);
    // Zero takes a blank whatever s is, so "-0" and "+0" cannot arise. With plus_sign '+', n = 3
    // gives "-3" for s = 0 and "+3" for s = 1.
    return std::string{n == 0 ? ' ' : (s == 0 ? '-' : plus_sign), static_cast<char>('0' + n)};
}

// Reads exactly a sign character and one digit, so the text must be two characters long. Blank and
// '+' both count as positive: "-4" gives -4, " 4" gives 4.
int value_of(const std::string& exponent) {
    const int n = exponent[1] - '0';
    return exponent[0] == '-' ? -n : n;
}

// Exercises 3, 6 and 7 as (a, b, expected) with the operation that makes the expected value.
struct two_exponent_exercise {
    const char* name;
    // Flattens the exercise's own problem type into {a, b, expected}, so that one test body can
    // index all three exercises alike.
    std::function<std::vector<std::string>()> make;
    // Works on the numeric values of a and b, apart from the generator, so a wrong expected text
    // cannot confirm itself.
    std::function<int(int, int)> operation;
};

const std::vector<two_exponent_exercise>& two_exponent_exercises() {
    // Built on the first call and kept for the whole program, which is why handing out a reference
    // is sound.
    static const std::vector<two_exponent_exercise> all = {
        {"multiply1",
         [] {
             auto p = make_multiply1_problem();
             return std::vector<std::string>{p.a, p.b, p.expected};
         },
         [](int a, int b) { return a + b; }},
        {"divide",
         [] {
             auto p = make_divide_problem();
             return std::vector<std::string>{p.a, p.b, p.expected};
         },
         [](int a, int b) { return a - b; }},
        {"raise",
         [] {
             auto p = make_raise_problem();
             return std::vector<std::string>{p.a, p.b, p.expected};
         },
         [](int a, int b) { return a * b; }},
    };
    return all;
}

}  // namespace

// Plays the draws by hand from a seed, rewinds, and lets the generator run from the same seed.
// Equal texts show the order of the draws; an equal final seed shows that their number matches
// too.
TEST(exponent_generators, draw_n_then_s_for_a_then_for_b) {
    for (const auto& ex : two_exponent_exercises()) {
        for (std::uint32_t seed : {1u, 77u, 4242u, 123456789u, 0xFFFFFFF0u}) {
            console.random_seed = seed;
            const std::string a = exponent_from_draws(' ');
            const std::string b = exponent_from_draws(' ');
            const std::uint32_t after = console.random_seed;
            // Without this rewind the generator would go on from the state after the four manual
            // draws and give another problem.
            console.random_seed = seed;
            const auto p = ex.make();
            EXPECT_EQ(p[0], a) << ex.name << " seed " << seed;
            EXPECT_EQ(p[1], b) << ex.name << " seed " << seed;
            EXPECT_EQ(console.random_seed, after) << ex.name << ": four draws per problem";
        }
    }
}

TEST(exponent_generators, give_every_pair_with_its_expected_text_and_no_negative_zero) {
    for (const auto& ex : two_exponent_exercises()) {
        // The fixed seed makes the 60000 draws the same in every run, so the tolerance on the
        // shares below cannot fail by chance now and then.
        console.random_seed = 2026;
        std::map<int, int> a_counts;
        std::map<std::pair<std::string, std::string>, std::string> pairs;
        const int draws = 60000;
        for (int k = 0; k < draws; ++k) {
            const auto p = ex.make();
            for (const std::string& operand : {p[0], p[1]}) {
                // The length must be asserted first, since the checks after it and value_of index
                // both characters.
                ASSERT_EQ(operand.size(), 2u) << ex.name;
                ASSERT_TRUE(operand[0] == '-' || operand[0] == ' ') << ex.name << " '" << operand << "'";
                ASSERT_TRUE(operand[1] >= '0' && operand[1] <= '5') << ex.name;
                ASSERT_NE(operand, "-0") << ex.name;
            }
            ASSERT_EQ(p[2], std::to_string(ex.operation(value_of(p[0]), value_of(p[1])))) << ex.name;
            ASSERT_NE(p[2][0], ' ');
            ++a_counts[value_of(p[0])];
            // Repeated pairs fall on the same key, so the map's size counts distinct pairs: 11
            // values for a times 11 for b is 121.
            pairs[{p[0], p[1]}] = p[2];
        }
        EXPECT_EQ(pairs.size(), 121u) << ex.name << ": every pair of -5..5 comes out";
        for (int v = -5; v <= 5; ++v) {
            // A value that never came up gets a count of 0 from operator[], and its share then
            // fails the check.
            const double share = static_cast<double>(a_counts[v]) / draws;
            // Zero comes from one digit in six whatever the sign, so its share is 1/6. Any other
            // value needs its digit and its sign, 1/6 x 1/2 = 1/12. The margin of 0.006 is about
            // four standard errors at 1/6 for 60000 draws.
            EXPECT_NEAR(share, v == 0 ? 1.0 / 6 : 1.0 / 12, 0.006) << ex.name << " value " << v;
        }
    }
}

TEST(exponent_generators, examples_of_each_exercise) {
    console.random_seed = 99;
    std::map<std::string, std::map<std::pair<std::string, std::string>, std::string>> seen;
    for (const auto& ex : two_exponent_exercises())
        for (int k = 0; k < 20000; ++k) {
            // The rarest pairs have a chance of 1/144, so 20000 draws bring each about 139 times,
            // enough for every example below to turn up.
            const auto p = ex.make();
            seen[ex.name][{p[0], p[1]}] = p[2];
        }
    struct example {
        const char* exercise;
        const char *a, *b, *expected;
    };
    const example examples[] = {
        {"multiply1", "-5", "-5", "-10"}, {"multiply1", " 5", " 5", "10"}, {"multiply1", " 3", "-3", "0"},
        {"divide", "-5", " 5", "-10"},    {"divide", " 5", "-5", "10"},    {"divide", " 3", " 3", "0"},
        {"raise", "-3", " 2", "-6"},      {"raise", " 0", " 4", "0"},      {"raise", " 5", " 0", "0"},
        {"raise", "-5", "-5", "25"},
    };
    // A pair that was not drawn reads as an empty text and fails. The extra parentheses around the
    // lookup keep the commas inside its braces from splitting the macro's arguments.
    for (const auto& e : examples)
        EXPECT_EQ((seen[e.exercise][{e.a, e.b}]), e.expected) << e.exercise << " " << e.a << " " << e.b;
}

TEST(exponent_checkers, read_both_texts_as_whole_numbers) {
    struct answer_case {
        const char *expected, *typed;
        bool right;
    };
    // A plus sign, leading zeros and a signed zero do not change the number, so "+7", "007" and
    // "-0" pass. Pairs such as "1" and "10", or "-25" and "-2", would catch a checker that
    // compares only the beginning.
    const answer_case cases[] = {
        {"7", "7", true},     {"7", "+7", true},  {"7", "07", true},  {"7", "007", true},  {"0", "-0", true},
        {"0", "+0", true},    {"0", "00", true},  {"-6", "-6", true}, {"-6", "-06", true}, {"-10", "-10", true},
        {"25", "+25", true},  {"-6", "6", false}, {"6", "-6", false}, {"1", "10", false},  {"10", "1", false},
        {"-25", "-2", false}, {"0", "1", false},  {"5", "50", false},
    };
    const std::function<bool(const std::string&, const std::string&)> checkers[] = {
        check_multiply1_answer, check_divide_answer, check_raise_answer};
    for (const auto& check : checkers)
        for (const auto& c : cases) EXPECT_EQ(check(c.expected, c.typed), c.right) << c.expected << " / " << c.typed;
}

TEST(decimal1_generator, draws_m_then_s_and_signs_positive_exponents_with_a_plus) {
    for (std::uint32_t seed : {3u, 500u, 99999u, 0xDEADBEEFu}) {
        console.random_seed = seed;
        const std::string exponent = exponent_from_draws('+');
        const std::uint32_t after = console.random_seed;
        console.random_seed = seed;
        EXPECT_EQ(make_decimal1_problem().exponent, exponent);
        // One exponent takes two draws here, against four in the exercises with two exponents.
        EXPECT_EQ(console.random_seed, after);
    }
    const std::map<std::string, std::string> expected_of = {
        {"-5", "0,00001"}, {"-4", "0,0001"}, {"-3", "0,001"}, {"-2", "0,01"},  {"-1", "0,1"},    {" 0", "1"},
        {"+1", "10"},      {"+2", "100"},    {"+3", "1000"},  {"+4", "10000"}, {"+5", "100000"},
    };
    console.random_seed = 7;
    std::map<std::string, int> counts;
    const int draws = 60000;
    for (int k = 0; k < draws; ++k) {
        const auto p = make_decimal1_problem();
        // Must stop the test before at(), which throws for an unknown key.
        ASSERT_TRUE(expected_of.contains(p.exponent)) << "'" << p.exponent << "'";
        ASSERT_EQ(p.expected, expected_of.at(p.exponent));
        ++counts[p.exponent];
    }
    // Visits only the exponents that came up; a missing one is caught by the count of 11 after the
    // loop.
    for (const auto& [exponent, count] : counts)
        EXPECT_NEAR(static_cast<double>(count) / draws, exponent == " 0" ? 1.0 / 6 : 1.0 / 12, 0.006) << exponent;
    EXPECT_EQ(counts.size(), 11u);
}

TEST(decimal1_checker, accepts_exactly_the_forms_with_trailing_zeros_that_fit_seven_characters) {
    // Each list starts with the plain number and adds zeros after the comma up to seven
    // characters. "0,00001" is already full, "10000" has room for ",0", and "100000" would need
    // eight characters. The loops try each form against all eleven exponents.
    const std::map<std::string, std::vector<std::string>> accepted = {
        {"-5", {"0,00001"}},
        {"-4", {"0,0001", "0,00010"}},
        {"-3", {"0,001", "0,0010", "0,00100"}},
        {"-2", {"0,01", "0,010", "0,0100", "0,01000"}},
        {"-1", {"0,1", "0,10", "0,100", "0,1000", "0,10000"}},
        {" 0", {"1", "1,0", "1,00", "1,000", "1,0000", "1,00000"}},
        {"+1", {"10", "10,0", "10,00", "10,000", "10,0000"}},
        {"+2", {"100", "100,0", "100,00", "100,000"}},
        {"+3", {"1000", "1000,0", "1000,00"}},
        {"+4", {"10000", "10000,0"}},
        {"+5", {"100000"}},
    };
    // Every accepted form of every exponent is right for its own exponent only.
    for (const auto& [exponent, forms] : accepted)
        for (const auto& [other, other_forms] : accepted)
            for (const auto& form : other_forms)
                EXPECT_EQ(check_decimal1_answer(exponent, form), exponent == other) << exponent << " / " << form;

    struct answer_case {
        const char *exponent, *typed;
        bool right;
    };
    // The edges of the rule: leading zeros and a bare final comma pass within seven characters, as
    // "0000100" and "100000," do. "0,000010" has the right value but eight characters, so it is
    // refused.
    const answer_case cases[] = {
        {"-5", "0,000010", false},  {"+5", "0100000", true},  {"+5", "100000,", true}, {"+5", "100000,0", false},
        {" 0", "01", true},         {" 0", "1,", true},       {" 0", "0,1", false},    {" 0", "10", false},
        {" 0", "1,000000", false},  {"+1", "0,1", false},     {"+1", "10,", true},     {"+1", "010", true},
        {"-2", "00,01", true},      {"-2", "0,010", true},    {"-2", "000,01", true},  {"-2", "0,001", false},
        {"-1", "0,1000000", false}, {"+3", "1000000", false}, {"+2", "0000100", true}, {"-3", "0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_decimal1_answer(c.exponent, c.typed), c.right) << c.exponent << " / " << c.typed;
}

TEST(problem_text, each_exercise_gives_its_problem_on_one_line_in_the_screens_signs) {
    struct text_case {
        std::string text, expected;
    };
    // The blank in front of a positive exponent disappears while a plus sign stays, so " 4" reads
    // 10^4 and "+2" reads 10^+2. The factor "05" loses its leading zero. In multiply2 both
    // exponents come first in the braces, yet each is printed behind its factor. A root shows as
    // V10 and its blank exponent is left out.
    const text_case cases[] = {
        {problem_text(decimal1_problem{"-3", "0,001"}), "10^-3"},
        {problem_text(decimal1_problem{" 0", "1"}), "10^0"},
        {problem_text(decimal2_problem{"+2", "3,5", "350"}), "3,5 x 10^+2"},
        {problem_text(decimal2_problem{"-1", "05", "0,5"}), "5 x 10^-1"},
        {problem_text(multiply1_problem{" 4", "-2", "2"}), "10^4 x 10^-2"},
        {problem_text(multiply2_problem{" 3", "-1", "2", "4"}), "2 x 10^3 x 4 x 10^-1"},
        {problem_text(root_problem{"    ", " 3", "V", " ", "3,5"}), "V10 x 10^3"},
        {problem_text(root_problem{"-2", "    ", " ", "V", "-1,5"}), "10^-2 x V10"},
        {problem_text(divide_problem{" 5", " 2", "3"}), "10^5 / 10^2"},
        {problem_text(raise_problem{" 2", " 3", "6"}), "(10^2)^3"},
    };
    for (const text_case& c : cases) EXPECT_EQ(c.text, c.expected);
}
