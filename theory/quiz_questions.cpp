// The eleven quiz questions. Each is answered with 1 or 2; the verdict line
// covers "Make your choise" and the explanation follows below it, all in the
// verdict's colour: blue after the right choice, red after the other.
// Exponents stand on the row above their base 10 and fractions take three
// rows, so the inner blanks of the texts are part of the layout.
#include "theory/theory_tables.h"

using namespace kit;

namespace {

// The tables keep their screen-like layout.
// clang-format off
// Question 1; the right choice is 1.
const screen_text question_1[] = {
    {24,  4, black, "4"},
    {11,  5, black, "The power  10  means"},
    {11,  9, black, "1: 10000"},
    {11, 11, black, "2: 40000"},
    {11, 14, black, "Make your choise"},
};
// ask() draws this over the question without clearing it, so the table holds only what is new. The
// verdict has to start at the prompt's column and be at least as long as its 16 characters, or the
// tail of the prompt would stay visible. In the explanation 10 fills columns 11 and 12, which puts
// its exponent 4 at column 13.
const screen_text question_1_after_1[] = {
    {11, 14, blue,  "Asnwer 1 is right!"},
    {13, 16, blue,  "4"},
    {11, 17, blue,  "10 = 10 x 10 x 10 x 10 = 10000 (4 factors)."},
};
// Same rows as the table for choice 1 in the other colour. The colour is stored in every row, so a
// change to the explanation has to be made in both tables.
const screen_text question_1_after_2[] = {
    {11, 14, red,   "Answer 2 is wrong!"},
    {13, 16, red,   "4"},
    {11, 17, red,   "10 = 10 x 10 x 10 x 10 = 10000 (4 factors)."},
};

// Question 2; the right choice is 2.
const screen_text question_2[] = {
    {14,  4, black, "-3"},
    {12,  5, black, "10  means"},
    {11,  9, black, "1: 10 x 10 x 10 = 1000"},
    {19, 11, black, "1"},
    {11, 12, black, "2:  ───────────  = 0,001"},
    {15, 13, black, "10 x 10 x 10"},
    {11, 16, black, "Make your choise"},
};
// Three rows build 10^-3 = 1/1000. The inner blanks of the top row carry the numerator 1 to column
// 20, the middle of the bar in columns 18 to 22; 1000 starts at column 19 below it.
const screen_text question_2_after_1[] = {
    {11, 16, red,   "Answer 1 is wrong!"},
    {13, 18, red,   "-3     1"},
    {11, 19, red,   "10   = ─────  = 0,001"},
    {19, 20, red,   "1000"},
};
const screen_text question_2_after_2[] = {
    {11, 16, blue,  "Answer 2 is right!"},
    {13, 18, blue,  "-3     1"},
    {11, 19, blue,  "10   = ─────  = 0,001"},
    {19, 20, blue,  "1000"},
};

// Question 3; the right choice is 2.
const screen_text question_3[] = {
    {13,  5, black, "½"},
    {11,  6, black, "10  means"},
    {38,  8, black, "½   10"},
    {11,  9, black, "1: 10 divided by 2    »  10  =───── = 5"},
    {43, 10, black, "2"},
    {38, 11, black, "½"},
    {11, 12, black, "2: The square root of »  10 = V10"},
    {11, 15, black, "Make your choise"},
};
// V10 stands for the square root of 10, as in choice 2 of the question. Choice 1 halves the 10
// instead and gets 5.
const screen_text question_3_after_1[] = {
    {11, 15, red,   "Answer 1 is not correct!"},
    {13, 17, red,   "½"},
    {11, 18, red,   "10  = V10 ≈ 3,162"},
};
const screen_text question_3_after_2[] = {
    {11, 15, blue,  "Answer 2 is right!"},
    {13, 17, blue,  "½"},
    {11, 18, blue,  "10  = V10 ≈ 3,162"},
};

// Question 4; the right choice is 2.
const screen_text question_4[] = {
    {17,  5, black, "-1"},
    {11,  6, black, "3,7.10   is equal to"},
    {11,  9, black, "1: -3,7"},
    {11, 11, black, "2: 0,37"},
    {11, 14, black, "Make your choise"},
};
// The point in 3,7.10 is a multiplication and the comma is the decimal mark. The exponent starts
// at column 17, right after the 10 in columns 15 and 16; the fraction's denominator starts at
// column 42, under the bar.
const screen_text question_4_after_1[] = {
    {11, 14, red,   "Answer 1 is wrong!"},
    {17, 16, red,   "-1                       1"},
    {11, 17, red,   "3,7.10   =  3,7 x 0,1 = 3,7 x ─── = 0,37"},
    {42, 18, red,   "10"},
};
const screen_text question_4_after_2[] = {
    {11, 14, blue,  "Answer 2 is right!"},
    {17, 16, blue,  "-1                       1"},
    {11, 17, blue,  "3,7.10   =  3,7 x 0,1 = 3,7 x ─── = 0,37"},
    {42, 18, blue,  "10"},
};

// Question 5; the right choice is 1.
const screen_text question_5[] = {
    {11,  6, black, "You multiplicate powers of ten by"},
    {11,  9, black, "1: adding the exponents"},
    {11, 10, black, "2: multiplicating the exponents"},
    {11, 13, black, "Make your choise"},
};
// This rule is put to use in the next question, where 2 + 3 gives the exponent 5.
const screen_text question_5_after_1[] = {
    {11, 13, blue,  "Answer 1 is correct!"},
    {11, 15, blue,  "If you multiplicate powers of ten you have to"},
    {11, 16, blue,  "add the exponents."},
};
const screen_text question_5_after_2[] = {
    {11, 13, red,   "Answer 2 is wrong!"},
    {11, 15, red,   "If you multiplicate powers of ten you have to"},
    {11, 16, red,   "add the exponents."},
};

// Question 6; the right choice is 2.
const screen_text question_6[] = {
    {13,  5, black, "2    3"},
    {11,  6, black, "10 x 10  equals"},
    {16,  8, black, "2x3     6"},
    {11,  9, black, "1: 10    = 10"},
    {16, 11, black, "2+3     5"},
    {11, 12, black, "2: 10    = 10"},
    {11, 15, black, "Make your choise"},
};
// Choice 1 multiplies the exponents, 2 x 3 = 6. Writing the powers out shows why they are added:
// 100 x 1000 has five zeros, so the exponent is 5. The exponents 2 and 3 stand at columns 13 and
// 19, each just after its 10.
const screen_text question_6_after_1[] = {
    {11, 15, red,   "Answer 1 is wrong!"},
    {13, 17, red,   "2     3                           5"},
    {11, 18, red,   "10  x 10  = 100 x 1000 = 100000 = 10"},
};
const screen_text question_6_after_2[] = {
    {11, 15, blue,  "Answer 2 is right!"},
    {13, 17, blue,  "2     3                           5"},
    {11, 18, blue,  "10  x 10  = 100 x 1000 = 100000 = 10"},
};

// Question 7; the right choice is 2.
const screen_text question_7[] = {
    {13,  5, black, "½     ½"},
    {11,  6, black, "10  x 10  equals"},
    {11,  9, black, "1:  ¼"},
    {11, 11, black, "2: 10"},
    {11, 14, black, "Make your choise"},
};
// The adding rule also holds for fractions: ½ + ½ = 1, so the product is 10^1 = 10. The part in
// brackets checks this with the roots from question 3.
const screen_text question_7_after_1[] = {
    {11, 14, red,   "Answer 1 is wrong!"},
    {13, 16, red,   "½     ½     ½+½     1"},
    {11, 17, red,   "10  x 10  = 10    = 10  = 10 ( = V10 x V10 )"},
};
const screen_text question_7_after_2[] = {
    {11, 14, blue,  "Answer 2 is right!"},
    {13, 16, blue,  "½     ½     ½+½     1"},
    {11, 17, blue,  "10  x 10  = 10    = 10  = 10 ( = V10 x V10 )"},
};

// Question 8; the right choice is 2.
const screen_text question_8[] = {
    {11,  6, black, "If you divide powers of ten, you have to"},
    {11,  9, black, "1:  divide the exponents"},
    {11, 11, black, "2:  subtract the exponents"},
    {11, 14, black, "Make your choise"},
};
const screen_text question_8_after_1[] = {
    {11, 14, red,   "Answer 1 is wrong!"},
    {11, 16, red,   "You divide powers of ten by subtracting the"},
    {11, 17, red,   "exponents."},
};
// The wording matches the table for choice 1, but the line breaks one word earlier, so the two
// tables are not equal row by row.
const screen_text question_8_after_2[] = {
    {11, 14, blue,  "Answer 2 is right!"},
    {11, 16, blue,  "You divide powers of ten by subtracting"},
    {11, 17, blue,  "the exponents."},
};

// Question 9; the right choice is 1.
const screen_text question_9[] = {
    {14,  4, black, "6"},
    {12,  5, black, "10"},
    {11,  6, black, "─────  equals"},
    {14,  7, black, "2"},
    {12,  8, black, "10"},
    {11, 10, black, "1: 10000"},
    {11, 12, black, "2:  1000"},
    {11, 14, black, "Make your choise"},
};
// Worked both ways: 6 - 2 = 4 gives 10^4, and 1000000 / 100 gives the same 10000. Dividing the
// exponents, 6 / 2 = 3, would lead to choice 2, 1000. This is a six-row layout because both parts
// of the left fraction carry an exponent on a row of their own.
const screen_text question_9_after_1[] = {
    {11, 14, blue,  "Answer 1 is correct!"},
    {14, 16, blue,  "6"},
    {12, 17, blue,  "10       6-2    4               1000000"},
    {11, 18, blue,  "───── = 10   = 10  = 10000   ( = ──────── )"},
    {14, 19, blue,  "2                               100"},
    {12, 20, blue,  "10"},
};
// The last two rows share screen rows 19 and 20 with the score panel, whose labels begin at column
// 51. Text on these rows has to end before that column, or it would overwrite the panel, which
// ask() draws before the question.
const screen_text question_9_after_2[] = {
    {11, 14, red,   "Answer 2 is wrong!"},
    {14, 16, red,   "6"},
    {12, 17, red,   "10       6-2    4               1000000"},
    {11, 18, red,   "───── = 10   = 10  = 10000   ( = ──────── )"},
    {14, 19, red,   "2                               100"},
    {12, 20, red,   "10"},
};

// Question 10; the right choice is 2.
const screen_text question_10[] = {
    {11,  6, black, "You raise a power to a power of ten by"},
    {11,  9, black, "1: adding the exponents"},
    {11, 11, black, "2: multiplicating the exponents"},
    {11, 14, black, "Make your choise"},
};
const screen_text question_10_after_1[] = {
    {11, 14, red,   "Answer 1 is wrong!"},
    {11, 16, red,   "You raise a power of ten by"},
    {11, 17, red,   "multiplicating the exponents ."},
};
// The next question applies this rule to numbers, with 2 x 3 = 6 as the exponent.
const screen_text question_10_after_2[] = {
    {11, 14, blue,  "Answer 2 is right!"},
    {11, 16, blue,  "You raise a power of ten by"},
    {11, 17, blue,  "multiplicating the exponents."},
};

// Question 11; the right choice is 1.
const screen_text question_11[] = {
    {11,  4, black, "┌     ┐ 3"},
    {11,  5, black, "│   2 │"},
    {11,  6, black, "│ 10  │   equals"},
    {11,  7, black, "└     ┘"},
    {17,  9, black, "6"},
    {11, 10, black, "1:  10"},
    {17, 11, black, "5"},
    {11, 12, black, "2:  10"},
    {11, 14, black, "Make your choise"},
};
// The outer exponent 3 stands beside the top corner of the bracket and the inner 2 one row lower,
// above its 10. The check in brackets writes the cube out: 100 x 100 x 100 = 1000000, which is
// 10^6.
const screen_text question_11_after_1[] = {
    {11, 14, blue,  "Answer 1 is right!"},
    {11, 16, blue,  "┌     ┐ 3"},
    {11, 17, blue,  "│   2 │       2x3     6"},
    {11, 18, blue,  "│ 10  │  =  10    = 10   ( = 100 x 100 x 100 )"},
    {11, 19, blue,  "└     ┘"},
};
// Choice 2 comes from adding the exponents, 2 + 3 = 5, which is the rule for a product and not for
// a power of a power.
const screen_text question_11_after_2[] = {
    {11, 14, red,   "Answer 2 is wrong!"},
    {11, 16, red,   "┌     ┐ 3"},
    {11, 17, red,   "│   2 │       2x3     6"},
    {11, 18, red,   "│ 10  │  =  10    = 10   ( = 100 x 100 x 100 )"},
    {11, 19, red,   "└     ┘"},
};

// clang-format on

}  // namespace

// The order here is the order of asking, and index + 1 is the number put in the record. ask()
// picks verdict[choice - 1], so the table for choice 1 comes first in each pair. The score and the
// tone follow right_choice while the verdict's colour sits in the tables, so both have to change
// together: for question 2, choice 1 shows the red table and adds to the wrong bar. The last text
// is the question on one line for the record, with ^ for the raised exponents. The score bars have
// 11 cells, one per question, so a longer quiz needs wider bars too.
const std::array<quiz_question, quiz_question_count> quiz_questions{{
    quiz_question{question_1, 1, {question_1_after_1, question_1_after_2}, "The power 10^4 means"},
    quiz_question{question_2, 2, {question_2_after_1, question_2_after_2}, "10^-3 means"},
    quiz_question{question_3, 2, {question_3_after_1, question_3_after_2}, "10^½ means"},
    quiz_question{question_4, 2, {question_4_after_1, question_4_after_2}, "3,7.10^-1 is equal to"},
    quiz_question{question_5, 1, {question_5_after_1, question_5_after_2}, "You multiplicate powers of ten by"},
    quiz_question{question_6, 2, {question_6_after_1, question_6_after_2}, "10^2 x 10^3 equals"},
    quiz_question{question_7, 2, {question_7_after_1, question_7_after_2}, "10^½ x 10^½ equals"},
    quiz_question{question_8, 2, {question_8_after_1, question_8_after_2}, "If you divide powers of ten, you have to"},
    quiz_question{question_9, 1, {question_9_after_1, question_9_after_2}, "10^6 / 10^2 equals"},
    quiz_question{question_10, 2, {question_10_after_1, question_10_after_2}, "You raise a power to a power of ten by"},
    quiz_question{question_11, 1, {question_11_after_1, question_11_after_2}, "(10^2)^3 equals"},
}};
