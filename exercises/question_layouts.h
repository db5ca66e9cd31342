// Where the question of each exercise stands on the screen, drawn the same in
// the exercise's run (at each of its grid places) and in the game (at one
// place in its window). Each draws in the current colours at window-relative
// positions measured from (c, r), which for every kind is the grid place of
// the exercise's slot table.
#pragma once

#include <string>

#include "exercises/problems.h"

// Writes an exponent text (a blank or minus sign, then digits) at window-relative
// `row` so that its first visible character, the minus sign or the first digit,
// stands in `column`: a text starting with a blank begins one column earlier.
void write_exponent(int column, int row, const std::string& exponent);

// 10^n     =  ?  with the exponent on row r.
void draw_decimal1_question(const decimal1_problem& p, int c, int r);
// ab  x 10^n    = ?  with the exponent on row r; a whole factor's leading zero is blank.
void draw_decimal2_question(const decimal2_problem& p, int c, int r);
// 10^a  x  10^b   =  10^?  with the exponents on row r.
void draw_multiply1_question(const multiply1_problem& p, int c, int r);
// V10^a x 10^b   =  10^?  (the root either side) with the exponents on row r.
void draw_root_question(const root_problem& p, int c, int r);
// A fraction with 10^a above the rule and 10^b below it, then = 10^?; a on row r.
void draw_divide_question(const divide_problem& p, int c, int r);
// (10^a)^b = 10^?  with the bracketed power on rows r - 1 to r + 2, a on row r.
void draw_raise_question(const raise_problem& p, int c, int r);

// The multiplication of level 2, F1.10^E1 x F2.10^E2 = ?.10^?:
//
//    e1       e2
// f1.10   x f2.10    = ?   .10 ?
//
// (c, r) is where the first ".10" starts: the exponents stand on row r, the
// factors and the answer's ".10" on row r + 1; the answer's factor ends in
// column c + 25 and its exponent starts in column c + 29.
void draw_multiply2_question(const multiply2_problem& p, int c, int r);

// Writes `factor` and `exponent` over the answer places, tidied. The factor
// is placed by its tidy length with any final comma, which then goes and
// leaves its cell blank.
void write_multiply2_result(const std::string& factor, const std::string& exponent, int c, int r);

// The tidy forms: leading zeros go (after a sign too, keeping one before a
// comma), and "+0" or "-0" becomes "0".
std::string tidy_factor(std::string text);
std::string tidy_exponent(std::string text);
