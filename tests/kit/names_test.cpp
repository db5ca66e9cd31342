// Names in any letter case, by the one rule of the server, the console
// tutors and the page (this test runs in each edition's build: natively,
// under node and under wine), and the pupil a name typed at sign-in means.
#include "kit/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kit::folded_letter;
using kit::folded_name;
using kit::pupil_meant;
using kit::same_name;

TEST(names, every_letter_is_compared_in_any_case_by_unicodes_simple_folding) {
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Ada Lovelace", "ada lovelace", true},
        {"Zo\u00eb \u00c7ava", "zo\u00eb \u00e7ava", true},                            // Latin-1
        {"\u0141ukasz \u017b\u00f3\u0142w", "\u0142ukasz \u017c\u00d3\u0141W", true},  // Latin Extended-A
        {"\u018fli", "\u0259li", true},  // Azerbaijani schwa, Latin Extended-B
        {"\u1e9e", "\u00df", true},      // capital sharp s
        {"\u1ec6n", "\u1ec7N", true},    // Vietnamese, Latin Extended Additional
        {"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u0391\u03a3", "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03b1\u03c2",
         true},                                                          // final sigma
        {"\u0401\u043b\u043a\u0430", "\u0451\u041b\u041a\u0410", true},  // Cyrillic
        {"\u0531\u0580\u0561", "\u0561\u0580\u0561", true},              // Armenian
        {"\u10a0", "\u2d00", true},                                      // Georgian
        {"\u13a0", "\uab70", true},                                      // Cherokee folds to the capitals
        {"\uff21\uff24\uff21", "\uff41\uff44\uff41", true},              // fullwidth
        {"\U00010400", "\U00010428", true},                              // Deseret, beyond the first plane
        {"  Bo \t Li\r", "bo li", true},                                 // blanks at the ends and within
        {"Ada", "Adam", false},
        {"Zo\u00eb", "Zoe", false},            // a letter with an accent is another letter
        {"\u0130stanbul", "istanbul", false},  // dotted capital I has no simple folding
        {"ss", "\u00df", false},               // nor does sharp s fold to two letters
        {"Ada\xff", "ada\xff", true},          // bytes that are no UTF-8 stay as they are
        {"Ada\xff", "Ada\xfe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(same_name(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(folded_name("  Zo\u00eb   \u00c7AVA "), "zo\u00eb \u00e7ava");
    EXPECT_EQ(folded_letter(U'A'), U'a');
    EXPECT_EQ(folded_letter(U'1'), U'1');
    EXPECT_EQ(folded_letter(0x10FFFF), char32_t{0x10FFFF});
    EXPECT_EQ(folded_letter(0x0101), char32_t{0x0101}) << "a small letter between the capitals of a run";
}

TEST(names, a_pupil_signs_in_with_the_whole_name_or_a_first_name_no_other_pupil_has) {
    const std::vector<std::string> names = {"Ada Lovelace",       "Chris Ng",        "Chris Wu",
                                            "Zo\u00eb \u00c7ava", "\u00c9mile Zola", "Bo"};
    struct {
        const char* typed;
        int meant;
    } cases[] = {
        {"Ada Lovelace", 0},
        {"ada", 0},
        {"  ADA  LOVELACE ", 0},
        {"chris", -1},
        {"Chris Wu", 2},
        {"CHRIS NG", 1},  // two pupils named Chris: the whole name
        {"zo\u00eb", 3},
        {"ZO\u00cb \u00c7AVA", 3},
        {"zo\u00eb \u00e7ava", 3},
        {"\u00e9mile", 4},
        {"emile", -1},
        {"bo", 5},
        {"Lovelace", -1},
        {"Ada L", -1},
        {"", -1},
        {"   ", -1},
        {"Dan", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(pupil_meant(names, c.typed), c.meant) << c.typed;
}
