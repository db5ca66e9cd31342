/*
 * Keeps the wording of the instruction pages in constant tables and picks one table by book and
 * page number. Each entry holds a column, a row, a colour and a text, placed in absolute screen
 * cells. The viewer in shell/instructions.cpp passes the chosen table to draw_screen_texts after
 * clearing the page box. The tables last for the whole run, so the returned span stays valid and
 * no text is copied.
 */
#include "shell/instruction_pages.h"

#include "kit/palette.h"
#include "shell/maker_texts.h"

using namespace kit;

namespace {

// The tables keep their screen-like layout.
// clang-format off
constexpr screen_text working_page_1[] = {
    {69,  3, dark_grey, "-1-"},
    {12,  4, blue,      "WORKING OF THE PROGRAM"},
    {10,  5, blue,      "═════════════════════════════════"},
    {10,  7, black,     "In a nice way you will learn how to calculate with"},
    {10,  8, black,     "powers of ten. You can choose out of the following"},
    {10,  9, black,     "possibilities:"},
    {10, 11, blue,      "Menu choise 2: Theory"},
    {10, 12, black,     "Here you can study and practise the theory."},
    {10, 14, blue,      "Menu choise 3: Practise"},
    {10, 15, black,     "In seven exercises you will learn how to multiplicate"},
    {10, 16, black,     "and divide powers of ten, how to write them as decimal"},
    {10, 17, black,     "numbers, how to multiply with the square root and how to"},
    {10, 18, black,     "raise a power of ten. By pressing H you can always"},
    {10, 19, black,     "read the theory and obtain help."},
};

// The "last page" line belongs with the viewer's last_page_keys, which have no Page Down. A third
// page would need both changed, as well as the choice at the end.
constexpr screen_text working_page_2[] = {
    {69,  3, dark_grey, "-2-"},
    {10,  6, blue,      "Menu choise 4: Play"},
    {10,  7, black,     "Here the computer will test your ability to calculate"},
    {10,  8, black,     "with powers of ten. At the end your score is determined,"},
    {10,  9, black,     "depending of the amount of right answers and the time you"},
    {10, 10, black,     "have been playing. If you have played fast and good, then"},
    {10, 11, black,     "your name will be written into the High Scores!"},
    {10, 13, blue,      "Menu choise 9: End"},
    {10, 14, black,     "By pressing 9 you will leave the program."},
    {10, 16, blue,      "Remark:"},
    {10, 17, black,     "In the program you can always stop and return to the"},
    {10, 18, black,     "main menu by pressing one or more times the [Esc] key."},
    {23, 22, dark_grey, "---- last page ----"},
};

// maker_notice has at most 38 characters, so from column 10 it ends by column 47, inside the frame
// at column 75.
constexpr screen_text information_page_1[] = {
    {70,  3, dark_grey, "-1-"},
    {12,  4, blue,      "INFORMATION"},
    {10,  5, blue,      "═══════════════════"},
    {10,  7, black,     "Talliveronska is for pupils who practise calculating with"},
    {10,  8, black,     "powers of ten. It comes as it is, without any warranty."},
    {10, 10, black,     "For more information see:"},
    {10, 12, black,     "the README file that comes with Talliveronska"},
    {10, 14, black,     maker_notice},
};

constexpr screen_text information_page_2[] = {
    {70,  3, dark_grey, "-2-"},
    {10,  6, black,     "Our address is:"},
    {10,  8, blue,      "The authors of Talliveronska"},
    {10,  9, blue,      "(no postal address: please see"},
    {10, 10, blue,      "the README file of the program)"},
    {10, 12, black,     "We hope you will enjoy this program."},
    {24, 22, dark_grey, "---- last page ----"},
};
// clang-format on

}  // namespace

// Page 1 gives the first table and every other number the second; there is no range check, so the
// caller must keep to 1 and 2.
std::span<const screen_text> instruction_page(instruction_book book, int page) {
    using page_texts = std::span<const screen_text>;
    // The tables differ in length, 14 and 13 entries here, and so in type. Converting both to a
    // span gives the conditional one common type.
    if (book == instruction_book::working) return page == 1 ? page_texts(working_page_1) : page_texts(working_page_2);
    return page == 1 ? page_texts(information_page_1) : page_texts(information_page_2);
}
