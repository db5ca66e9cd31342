// The problem generators and answer checkers of the seven exercises.
//
// Problems travel as short texts: an exponent is a sign character and digits,
// numbers with a fraction use a decimal comma, an expected answer has no
// leading blank. A generator draws with `random` in a fixed order (the timed
// game relies on it); a checker is a pure function of its texts.
#pragma once

#include <cstdint>
#include <string>

// Exercise 1: 10^n as a decimal number, n = -5..5.
struct decimal1_problem {
    std::string exponent;  // 2 characters: '-', '+' or ' ' (for 0), then the digit
    std::string expected;  // at most 7 characters
};
decimal1_problem make_decimal1_problem();
bool check_decimal1_answer(const std::string& exponent, const std::string& answer);

// Exercise 2: a two-digit factor times 10^n as a decimal number.
struct decimal2_problem {
    std::string exponent;  // as in exercise 1
    std::string factor;    // "47", "05", "3,5", "0,5"
    std::string expected;  // at most 8 characters
};
decimal2_problem make_decimal2_problem();
bool check_decimal2_answer(const std::string& exponent, const std::string& factor, const std::string& answer);

// Exercise 3: 10^a x 10^b; the answer is a + b.
struct multiply1_problem {
    std::string a, b;      // sign character ('-' or ' ') and digits
    std::string expected;  // no blank
};
multiply1_problem make_multiply1_problem();
bool check_multiply1_answer(const std::string& expected, const std::string& answer);

// Exercise 4: F1.10^E1 x F2.10^E2; the answer is a factor and an exponent.
struct multiply2_problem {
    std::string e1, e2, f1, f2;
};
struct multiply2_verdict {
    bool right;
    std::string rf, re;  // the expected factor and exponent
};
multiply2_problem make_multiply2_problem();
multiply2_verdict check_multiply2_answer(const std::string& f1, const std::string& f2, const std::string& e1,
                                         const std::string& e2, const std::string& typed_factor,
                                         const std::string& typed_exponent);
double str_real(const std::string& text);
std::int16_t str_integer(const std::string& text);
bool close_enough(double x, double y);

// Exercise 5: V10 x 10^n (either order); the answer is n + 0,5.
struct root_problem {
    std::string exponent1, exponent2;  // the root factor's is four blanks
    std::string mark1, mark2;          // "V" or " "
    std::string expected;              // 4 characters with a comma
};
root_problem make_root_problem();
bool check_root_answer(const std::string& expected, const std::string& answer);

// Exercise 6: 10^a / 10^b; the answer is a - b.
struct divide_problem {
    std::string a, b, expected;
};
divide_problem make_divide_problem();
bool check_divide_answer(const std::string& expected, const std::string& answer);

// Exercise 7: (10^a)^b; the answer is a x b.
struct raise_problem {
    std::string a, b, expected;
};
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
