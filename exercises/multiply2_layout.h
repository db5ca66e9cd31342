// How a multiplication of level 2 stands on the screen, in exercise 4 and in
// the game alike: the question F1.10^E1 x F2.10^E2 with its two answer
// places, and a factor and exponent written back over them in tidy form.
//
// (c, r) is where the first ".10" starts: the exponents stand on row r, the
// factors and the answer's ".10" on row r + 1; the answer's factor ends in
// column c + 25 and its exponent starts in column c + 29.
#pragma once

#include <string>

#include "exercises/problems.h"

//    e1       e2
// f1.10   x f2.10    = ?   .10 ?
void draw_multiply2_question(const multiply2_problem& p, int c, int r);

// Writes `factor` and `exponent` over the answer places, tidied. The factor
// is placed by its tidy length with any final comma, which then goes and
// leaves its cell blank.
void write_multiply2_result(const std::string& factor, const std::string& exponent, int c, int r);

// The tidy forms: leading zeros go (after a sign too, keeping one before a
// comma), and "+0" or "-0" becomes "0".
std::string tidy_factor(std::string text);
std::string tidy_exponent(std::string text);
