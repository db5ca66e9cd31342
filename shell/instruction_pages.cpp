#include "shell/instruction_pages.h"

#include "shell/maker_texts.h"

using namespace kit;

namespace {

constexpr screen_text working_page_1[] = {
    {69, 3, 8, "-1-"},
    {12, 4, 1, "WORKING OF THE PROGRAM"},
    {10, 5, 1, "═════════════════════════════════"},
    {10, 7, 0, "In a nice way you will learn how to calculate with"},
    {10, 8, 0, "powers of ten. You can choose out of the following"},
    {10, 9, 0, "possibilities:"},
    {10, 11, 1, "Menu choise 2: Theory"},
    {10, 12, 0, "Here you can study and practise the theory."},
    {10, 14, 1, "Menu choise 3: Practise"},
    {10, 15, 0, "In seven exercises you will learn how to multiplicate"},
    {10, 16, 0, "and divide powers of ten, how to write them as decimal"},
    {10, 17, 0, "numbers, how to multiply with the square root and how to"},
    {10, 18, 0, "raise a power of ten. By pressing H you can always"},
    {10, 19, 0, "read the theory and obtain help."},
};

constexpr screen_text working_page_2[] = {
    {69, 3, 8, "-2-"},
    {10, 6, 1, "Menu choise 4: Play"},
    {10, 7, 0, "Here the computer will test your ability to calculate"},
    {10, 8, 0, "with powers of ten. At the end your score is determined,"},
    {10, 9, 0, "depending of the amount of right answers and the time you"},
    {10, 10, 0, "have been playing. If you have played fast and good, then"},
    {10, 11, 0, "your name will be written into the High Scores!"},
    {10, 13, 1, "Menu choise 9: End"},
    {10, 14, 0, "By pressing 9 you will leave the program."},
    {10, 16, 1, "Remark:"},
    {10, 17, 0, "In the program you can always stop and return to the"},
    {10, 18, 0, "main menu by pressing one or more times the [Esc] key."},
    {23, 22, 8, "---- last page ----"},
};

constexpr screen_text information_page_1[] = {
    {70, 3, 8, "-1-"},
    {12, 4, 1, "INFORMATION"},
    {10, 5, 1, "═══════════════════"},
    {10, 7, 0, "Talliveronska is for pupils who practise calculating with"},
    {10, 8, 0, "powers of ten. It comes as it is, without any warranty."},
    {10, 10, 0, "For more information see:"},
    {10, 12, 0, "the README file that comes with Talliveronska"},
    {10, 14, 0, maker_notice},
};

constexpr screen_text information_page_2[] = {
    {70, 3, 8, "-2-"},
    {10, 6, 0, "Our address is:"},
    {10, 8, 1, "The authors of Talliveronska"},
    {10, 9, 1, "(no postal address: please see"},
    {10, 10, 1, "the README file of the program)"},
    {10, 12, 0, "We hope you will enjoy this program."},
    {24, 22, 8, "---- last page ----"},
};

}  // namespace

std::span<const screen_text> instruction_page(instruction_book book, int page) {
    using page_texts = std::span<const screen_text>;
    if (book == instruction_book::working) return page == 1 ? page_texts(working_page_1) : page_texts(working_page_2);
    return page == 1 ? page_texts(information_page_1) : page_texts(information_page_2);
}
