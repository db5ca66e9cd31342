// The seven theory pages. Each exponent stands on the row above its base 10,
// from the column right after it; a fraction is a numerator row, a rule and a
// denominator row, so the inner blanks of the texts are part of the layout.
#include <algorithm>

#include "theory/theory_tables.h"

using namespace kit;

namespace {

// The tables keep their screen-like layout.
// clang-format off
const screen_text page_1[] = {
    {70,  2, dark_grey, "-1-"},
    {12,  2, blue,      "THEORY"},
    { 9,  3, blue,      "═════════════"},
    { 9,  5, blue,      "What are powers of ten?"},
    { 9,  7, black,     "With powers of ten you can write in an easy"},
    { 9,  8, black,     "way large and small numbers:"},
    {18, 10, black,     "n"},
    {16, 11, black,     "10  means         10.10.10...10 ."},
    {35, 12, black,     "└────v─────┘"},
    {37, 13, black,     "n factors"},
    {18, 15, black,     "-n                     1"},
    {16, 16, black,     "10  means           ─────────────  ."},
    {36, 17, black,     "10.10.10...10"},
    {37, 18, black,     "└────v─────┘"},
    {39, 19, black,     "n factors"},
    { 9, 21, black,     "The base is here 10; the exponents are n y -n."},
};

// The braces must match the digits above them: the one on row 17 spans the five zeros of 100000 at
// columns 32-36, and the one on row 21 is six wide because 0,0000 holds five zeros and the comma.
const screen_text page_2[] = {
    {70,  2, dark_grey, "-2-"},
    {26,  3, black,     "3                         2"},
    // The row goes down whole in black, then "For example:" again in blue over its start.
    { 9,  4, black,     "For example:   10  = 10.10.10 = 1000 ;   10 = 10.10 = 100 ;"},
    { 9,  4, blue,      "For example:"},
    {11,  6, black,     "1            0          -1   1             -2    1"},
    { 9,  7, black,     "10  = 10 ;   10  = 1;   10  = ─── = 0,1 ;  10  = ───── = 0,01 ."},
    {39,  8, black,     "10                 10.10"},
    {25, 10, black,     "0"},
    { 9, 11, black,     "By agreement  10  = 1 ."},
    {56, 13, black,     "5"},
    { 9, 14, black,     "It is also handy to know that, for example,  10  is an 1 followed"},
    {27, 15, black,     "5"},
    { 9, 16, black,     "by 5 zero∩s:    10  = 100000 ;      and that, for example,"},
    {32, 17, black,     "└─v─┘"},
    {31, 18, black,     "5 zero∩s"},
    {11, 19, black,     "-5                                     -5"},
    { 9, 20, black,     "10   is an 1 with 5 zero∩s ahead:      10  =  0,00001 ."},
    {55, 21, black,     "└─v──┘"},
    {55, 22, black,     "5 zero∩s"},
};

// A dot multiplies and a comma is the decimal mark, so 3.10 is 3 times 10. The exponent's column
// depends on the width before it: 13 after "3.10", 15 after "4,8.10". Worked through, 4,8 x 100000
// = 480000 and 4,8 / 1000 = 0,0048.
const screen_text page_3[] = {
    {70,  2, dark_grey, "-3-"},
    { 9,  4, blue,      "How much is a number multiplicated by a power of ten?"},
    { 9,  6, blue,      "For example:"},
    {13,  8, black,     "1"},
    { 9,  9, black,     "3.10    =  3 x 10 = 30"},
    {13, 10, black,     "3"},
    { 9, 11, black,     "3.10    =  3 x 1000 = 3000"},
    {15, 12, black,     "5"},
    { 9, 13, black,     "4,8.10  =  4,8 x 100000 = 480000"},
    {13, 15, black,     "-1          1"},
    { 9, 16, black,     "3.10    =  3 x ─── = 3 x 0,1 = 0,3"},
    {24, 17, black,     "10"},
    {15, 18, black,     "-3          1"},
    { 9, 19, black,     "4,8.10  =  4,8 x ────  = 0,0048"},
    {26, 20, black,     "1000"},
};

// In the last two examples the plain numbers and the powers are multiplied apart: 0,3 x 4 = 1,2
// and -2+3 = 1, which makes 12. Each exponent row is a single string spanning the whole formula,
// so a change in the row below shifts all the blanks after it.
const screen_text page_4[] = {
    {70,  2, dark_grey, "-4-"},
    { 9,  4, blue,      "How do you multiplicate powers of ten?"},
    { 9,  6, black,     "You multiplicate them by adding their"},
    { 9,  7, black,     "exponents."},
    { 9,  9, blue,      "For example:"},
    {11, 11, black,     "3     2      3+2      5                                5"},
    { 9, 12, black,     "10  x 10  =  10    =  10     ( = 1000 x 100 = 100000 = 10  ) ;"},
    {11, 14, black,     "3     -2     3-2      1"},
    { 9, 15, black,     "10  x 10  =  10    =  10     ( = 1000 x 0,01 = 10 ) ;"},
    {13, 17, black,     "3       2             3    2       3+2       5"},
    { 9, 18, black,     "3.10  x 2.10  = 3 x 2 x 10 x 10  = 6.10    = 6.10 ;"},
    {15, 20, black,     "-2      3               -2    3         -2+3        1"},
    { 9, 21, black,     "0,3.10  x 4.10  = 0,3 x 4 x 10  x 10  = 1,2.10    = 1,2.10 ."},
};

// Row 12 does double duty: it holds the 10 of the numerator and also the exponents of the results
// on row 13. In the second example 1/100 is itself divided by 10, hence the two rules one above
// the other: -2-1 = -3, or 1/1000.
const screen_text page_5[] = {
    {70,  2, dark_grey, "-5-"},
    { 9,  4, blue,      "How do you divide powers of ten?"},
    { 9,  6, black,     "You divide powers of ten by subtracting their"},
    { 9,  7, black,     "exponents."},
    { 9,  9, blue,      "For example:"},
    {12, 11, black,     "3"},
    {10, 12, black,     "10        3-2      1          1000           1"},
    { 9, 13, black,     "───── =  10     = 10      ( = ────── = 10 = 10  ) ;"},
    {12, 14, black,     "2                            100"},
    {10, 15, black,     "10"},
    {12, 17, black,     "-2                             1"},
    {10, 18, black,     "10        -2-1     -3          ─────         1       1"},
    { 9, 19, black,     "───── =  10     = 10      ( =    100      = ─────  = ──── ) ."},
    {12, 20, black,     "1                           ────────     100x10   1000"},
    {10, 21, black,     "10                               10"},
};

// Once the root is written as exponent ½, the adding rule of page 4 applies unchanged: ½+1 = 1,5.
// In the last example 0,5-1 = -0,5, and the minus sign turns the root into 1/V10, about 0,316.
const screen_text page_6[] = {
    {70,  2, dark_grey, "-6-"},
    { 9,  4, blue,      "How do you multiplicate with the square root of ten?"},
    { 9,  6, black,     "First it is handy to write:"},
    {17,  7, black,     "½"},
    { 9,  8, black,     "V10 = 10  (V=square root). Then you add the exponents."},
    { 9, 11, blue,      "For example:"},
    {23, 13, black,     "½     1     1,5"},
    { 9, 14, black,     "V10 x 10  = 10  x 10  = 10    ;"},
    {23, 16, black,     "½     ½     ½+½     1"},
    { 9, 17, black,     "V10 x V10 = 10  x 10  = 10    = 10  = 10 ;"},
    {17, 19, black,     "-1    ½     -1    0,5-1     -0,5      1"},
    { 9, 20, black,     "V10 x 10  = 10  x 10  = 10      = 10      (= ──── ) ."},
    {54, 21, black,     "V10"},
};

// The second bracket is one column wider than the first to make room for the minus sign of -2. Its
// exponent is -2 x 3 = -6, matching three factors of 1/100. The closing note on row 23 is the last
// row inside the frame, whose bottom edge is row 24.
const screen_text page_7[] = {
    {70,  2, dark_grey, "-7-"},
    { 9,  4, blue,      "How do you raise a power to a power of ten?"},
    { 9,  6, black,     "You multiplicate the exponents."},
    { 9,  9, blue,      "For example:"},
    { 9, 11, black,     "┌     ┐ 3"},
    { 9, 12, black,     "│   2 │        2 x 3      6"},
    { 9, 13, black,     "│ 10  │    = 10       = 10    ( = 100 x 100 x 100 = 1000000 ) ;"},
    { 9, 14, black,     "└     ┘"},
    {10, 16, black,     "┌      ┐ 3"},
    {10, 17, black,     "│   -2 │       -2 x 3     -6       1     1     1      1"},
    {10, 18, black,     "│ 10   │   = 10       = 10    ( = ─── x ─── x ─── = ────── )  ."},
    {10, 19, black,     "└      ┘                          100   100   100   1000000"},
    {27, 23, dark_grey, "---- last page  ----"},
};
// clang-format on

const std::span<const screen_text> pages[theory_page_count] = {page_1, page_2, page_3, page_4, page_5, page_6, page_7};

// Without the up keys the reader cannot go back past page 1. Esc is in all three sets, so the
// viewer can be left from any page.
const allowed_keys first_page_keys{key_escape, key_down, key_page_down};
// Both directions are open here, since pages 2 to 6 have a neighbour on each side.
const allowed_keys middle_page_keys{key_escape, key_up, key_page_up, key_down, key_page_down};
// The down keys are missing, so nothing leads on from page 7.
const allowed_keys last_page_keys{key_escape, key_up, key_page_up};

}  // namespace

// The returned span refers to a constant table that lives as long as the program, so the caller
// may keep it.
std::span<const screen_text> theory_page_texts(int page) {
    // Clamping comes before the subtraction and the cast: page 0 becomes 1 and index 0, page 9
    // becomes 7 and index 6. Without it, page 0 would turn into a huge unsigned index.
    return pages[static_cast<std::size_t>(std::clamp(page, 1, theory_page_count) - 1)];
}

// The limits treat numbers outside 1..7 just as theory_page_texts does, so the keys fit the page
// that is drawn. The result is a reference to one of the constant sets above, not a copy.
const allowed_keys& theory_page_keys(int page) {
    // Zero and negative numbers count as page 1.
    if (page <= 1) return first_page_keys;
    // The test uses the page count, but the sets do not grow with it: a new page needs its table
    // added to the pages array as well.
    if (page >= theory_page_count) return last_page_keys;
    // Just pages 2 to 6 get this far.
    return middle_page_keys;
}
