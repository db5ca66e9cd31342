// The problem generators and answer checkers of the seven exercises.
//
// Problems travel as short texts: an exponent is a sign character and digits,
// numbers with a fraction use a decimal comma, an expected answer has no
// leading blank. A generator `next_..._problem` draws from the seed it is
// given (kit/random_draw.h) in a fixed order (the timed game and the class
// server, which draws a game's problems again, rely on it); a checker is a
// pure function of its texts. These are the exercises' pure library
// (problem_rules.cpp, problem_texts.cpp), which the class server links.
//
// `make_..._problem()` draws the same from the console's generator
// (kit::random); it and the checkers that write to the screen belong to the
// exercises' screens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Exercise 1: 10^n as a decimal number, n = -5..5.
struct decimal1_problem {
    std::string exponent;  // 2 characters: '-', '+' or ' ' (for 0), then the digit
    std::string expected;  // at most 7 characters
};
decimal1_problem next_decimal1_problem(std::uint32_t& seed);
decimal1_problem make_decimal1_problem();
bool check_decimal1_answer(const std::string& exponent, const std::string& answer);

// Exercise 2: a two-digit factor times 10^n as a decimal number.
struct decimal2_problem {
    std::string exponent;  // as in exercise 1
    std::string factor;    // "47", "05", "3,5", "0,5"
    std::string expected;  // at most 8 characters
};
decimal2_problem next_decimal2_problem(std::uint32_t& seed);
decimal2_problem make_decimal2_problem();
bool check_decimal2_answer(const std::string& exponent, const std::string& factor, const std::string& answer);

// Exercise 3: 10^a x 10^b; the answer is a + b.
struct multiply1_problem {
    std::string a, b;      // sign character ('-' or ' ') and digits
    std::string expected;  // no blank
};
multiply1_problem next_multiply1_problem(std::uint32_t& seed);
multiply1_problem make_multiply1_problem();
bool check_multiply1_answer(const std::string& expected, const std::string& answer);

// Exercise 4: F1.10^E1 x F2.10^E2; the answer is a factor and an exponent.
struct multiply2_problem {
    std::string e1, e2, f1, f2;
};
struct multiply2_verdict {
    bool right;
    std::string rf, re;  // the expected factor and exponent
    // The checker's readers that met a text that is no number, in order
    // ("str_real", "str_integer"): each such text counts as 0.
    std::vector<std::string> unread;
};
multiply2_problem next_multiply2_problem(std::uint32_t& seed);
multiply2_problem make_multiply2_problem();
multiply2_verdict judge_multiply2_answer(const std::string& f1, const std::string& f2, const std::string& e1,
                                         const std::string& e2, const std::string& typed_factor,
                                         const std::string& typed_exponent);
// The same, and on the screen a line for each text that was no number.
multiply2_verdict check_multiply2_answer(const std::string& f1, const std::string& f2, const std::string& e1,
                                         const std::string& e2, const std::string& typed_factor,
                                         const std::string& typed_exponent);
// A decimal number (comma or point) and a whole number of 16 bits as the
// checker reads them; nothing for a text that is none.
std::optional<double> real_of(const std::string& text);
std::optional<std::int16_t> integer_of(const std::string& text);
// The same, 0 for a text that is none, with a line saying so on the screen.
double str_real(const std::string& text);
std::int16_t str_integer(const std::string& text);
bool close_enough(double x, double y);

// Exercise 5: V10 x 10^n (either order); the answer is n + 0,5.
struct root_problem {
    std::string exponent1, exponent2;  // the root factor's is four blanks
    std::string mark1, mark2;          // "V" or " "
    std::string expected;              // 4 characters with a comma
};
root_problem next_root_problem(std::uint32_t& seed);
root_problem make_root_problem();
bool check_root_answer(const std::string& expected, const std::string& answer);

// Exercise 6: 10^a / 10^b; the answer is a - b.
struct divide_problem {
    std::string a, b, expected;
};
divide_problem next_divide_problem(std::uint32_t& seed);
divide_problem make_divide_problem();
bool check_divide_answer(const std::string& expected, const std::string& answer);

// Exercise 7: (10^a)^b; the answer is a x b.
struct raise_problem {
    std::string a, b, expected;
};
raise_problem next_raise_problem(std::uint32_t& seed);
raise_problem make_raise_problem();
bool check_raise_answer(const std::string& expected, const std::string& answer);

// A problem on one line as the record keeps it, in the screen's own signs
// (x times, / divided by, V the square root, a power of ten as 10^n):
// "10^-3", "3,5 x 10^2", "10^4 x 10^-2", "2 x 10^3 x 4 x 10^-1", "V10 x 10^3",
// "10^5 / 10^2", "(10^2)^3".
std::string problem_text(const decimal1_problem& p);
std::string problem_text(const decimal2_problem& p);
std::string problem_text(const multiply1_problem& p);
std::string problem_text(const multiply2_problem& p);
std::string problem_text(const root_problem& p);
std::string problem_text(const divide_problem& p);
std::string problem_text(const raise_problem& p);
