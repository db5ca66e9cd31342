// The screen in words for a screen reader: the exercises' questions, the
// game's problems, the theory's powers and fractions, the title's block
// letters, each as the tutor draws it.
#include "platform/web/screen_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/cp437.h"

namespace {

// One row of a picture of the screen. `row` goes to `frame.at` unchanged, so it counts the way the
// frame does. Rows that a test does not list stay blank, and the order in which they are listed
// has no effect on the frame.
struct screen_row {
    int row;
    const char* text;  // UTF-8, from column 1
};

// Turns pictured rows into the frame that `web::spoken_lines` takes. The whole frame gets one
// attribute, by default 0x1F, bright white on blue, so in the table's cases colour gives the
// reader no help and the wording must come from characters and their positions.
screen_frame frame_of_rows(const std::vector<screen_row>& texts, std::uint8_t attr = 0x1F) {
    screen_frame frame;
    // Cells outside the listed rows are filled as well, so an unlisted row is a row of spaces in
    // the text's own colour and not whatever a new frame holds.
    for (frame_cell& cell : frame.cells) cell = {' ', attr};
    for (const screen_row& r : texts) {
        // The conversion comes before the columns are counted. In UTF-8 the ║ takes three bytes,
        // so counting bytes there would push the rest of the row two columns to the right and part
        // the exponents from their bases; in code page 437 one byte is one column.
        const std::string bytes = kit::cp437(r.text);
        // Index 0 is column 1: a ║ after eleven spaces has index 11 and lands in column 12. A row
        // shorter than 80 characters keeps its blanks at the end, and what goes beyond column 80
        // is dropped. Just `ch` is written, so the attribute from the fill stays.
        for (std::size_t i = 0; i < bytes.size() && i < 80; ++i)
            frame.at(static_cast<int>(i) + 1, r.row).ch = static_cast<std::uint8_t>(bytes[i]);
    }
    return frame;
}

// A pictured screen with the lines expected from it. The columns are part of the test: in the
// first case the 10 ends in column 20 of row 10 and the -3 starts in column 21 of row 9, and this
// position makes it an exponent. Adding or taking away a space in one of the two rows gives
// another case.
struct reading_case {
    const char* name;
    // A formula is spread over neighbouring rows, which have to be listed with their true numbers:
    // rows 9 and 10 of the first case become one spoken line, while the blank rows 11 to 21 give
    // none.
    std::vector<screen_row> rows;
    // The complete result in reading order, so a line too many or in the wrong place fails as well
    // as a wrong word. Frame sides are left out and a run of spaces becomes one: the two spaces
    // before "(H=help)" are expected as one.
    std::vector<std::string> said;
};

// clang-format off
const reading_case cases[] = {
    {"exercise 1: a power as a decimal number",
     {{5,  "           ║    Write as a decimal number:                         ║"},
      {9,  "           ║        -3                                             ║"},
      {10, "           ║      10     =  ?                                      ║"},
      {22, "            ║   Please answer and press [Enter]  (H=help)         ║"}},
     {"Write as a decimal number:", "10 to the power minus 3 = ?", "Please answer and press [Enter] (H=help)"}},
    {"the game: a one-digit exponent in a field of two",
     {{9,  "               ║                 0                             ║"},
      {10, "               ║              10     =  ?                      ║"}},
     {"10 to the power 0 = ?"}},
    {"exercise 2: a factor, and an exponent with its sign",
     {{9,  "           ║              +1                                           ║"},
      {10, "           ║     1,0  x 10    = ?                                      ║"}},
     {"1,0 times 10 to the power plus 1 = ?"}},
    {"exercise 3 with the answer being typed",
     {{9,  "           ║        5      4       -12                              ║"},
      {10, "           ║      10  x  10   =  10                                ║"}},
     {"10 to the power 5 times 10 to the power 4 = 10 to the power minus 12"}},
    {"exercise 4 and the game: the product dot and two fields",
     {{9,  "               ║           -3          -4            ?         ║"},
      {10, "               ║       2.10   x    3.10    =  ?   .10          ║"}},
     {"2 times 10 to the power minus 3 times 3 times 10 to the power minus 4 = ? times 10 to the power ?"}},
    {"an exponent of a half",
     {{6,  "   ║            ½                                                          ║"},
      {7,  "   ║    V10 = 10  (V=square root). Then you add the exponents.             ║"}},
     {"the square root of 10 = 10 to the power ½ (V=square root). Then you add the exponents."}},
    {"exercise 5: the square root",
     {{9,  "           ║               0       ?                               ║"},
      {10, "           ║     V10  x  10   =  10                                ║"}},
     {"the square root of 10 times 10 to the power 0 = 10 to the power ?"}},
    {"exercise 6: a fraction of powers",
     {{4,  "           ║      Calculate:                                       ║"},
      {6,  "           ║          0                                            ║"},
      {7,  "           ║        10           ?                                 ║"},
      {8,  "           ║      ───────   =  10                                  ║"},
      {9,  "           ║          -2                                           ║"},
      {10, "           ║        10                                             ║"}},
     {"Calculate:", "the fraction 10 to the power 0, over 10 to the power minus 2, end of fraction = 10 to the power ?"}},
    {"the game: a power of a bracket, its answer being typed",
     {{8,  "               ║           ┌      ┐ 4                          ║"},
      {9,  "               ║           │   5  │       20                   ║"},
      {10, "               ║           │ 10   │  =  10                     ║"},
      {11, "               ║           └      ┘                            ║"}},
     {"( 10 to the power 5 ) to the power 4 = 10 to the power 20"}},
    {"exercise 7: a bracket's negative exponent touches its corner",
     {{7,  "           ║       ┌      ┐-3                                      ║"},
      {8,  "           ║       │   -1 │       ?                                ║"},
      {9,  "           ║       │ 10   │  =  10                                 ║"},
      {10, "           ║       └      ┘                                        ║"}},
     {"( 10 to the power minus 1 ) to the power minus 3 = 10 to the power ?"}},
    {"exercise 7: a power of a bracket",
     {{7,  "           ║       ┌      ┐ 0                                      ║"},
      {8,  "           ║       │   -5 │       ?                                ║"},
      {9,  "           ║       │ 10   │  =  10                                 ║"},
      {10, "           ║       └      ┘                                        ║"}},
     {"( 10 to the power minus 5 ) to the power 0 = 10 to the power ?"}},
    {"theory: powers and simple fractions on one row",
     {{6,  "   ║      1            0          -1   1             -2    1               ║"},
      {7,  "   ║    10  = 10 ;   10  = 1;   10  = ─── = 0,1 ;  10  = ───── = 0,01 .    ║"},
      {8,  "   ║                                  10                 10.10             ║"}},
     {"10 to the power 1 = 10 ; 10 to the power 0 = 1; 10 to the power minus 1 = 1 over 10 = 0,1 ; "
      "10 to the power minus 2 = the fraction 1, over 10 times 10, end of fraction = 0,01 ."}},
    {"theory: compound exponents and a fraction in a fraction",
     {{17, "   ║       -2                             1                                ║"},
      {18, "   ║     10        -2-1     -3          ─────         1       1            ║"},
      {19, "   ║    ───── =  10     = 10      ( =    100      = ─────  = ──── ) .      ║"},
      {20, "   ║       1                           ────────     100x10   1000          ║"},
      {21, "   ║     10                               10                               ║"}},
     {"the fraction 10 to the power minus 2, over 10 to the power 1, end of fraction = "
      "10 to the power (minus 2 minus 1) = 10 to the power minus 3 ( = "
      "the fraction 1 over 100, over 10, end of fraction = 1 over 100x10 = 1 over 1000 ) ."}},
    {"theory: an exponent of words apart, a letter exponent and a brace",
     {{10, "   ║             n                                                         ║"},
      {11, "   ║           10  means         10.10.10...10 .                           ║"},
      {12, "   ║                              └────v─────┘                             ║"},
      {13, "   ║                                n factors                              ║"},
      {16, "   ║    ┌     ┐ 3                                                          ║"},
      {17, "   ║    │   2 │        2 x 3      6                                        ║"},
      {18, "   ║    │ 10  │    = 10       = 10    ( = 100 x 100 x 100 = 1000000 ) ;    ║"},
      {19, "   ║    └     ┘                                                            ║"}},
     {"10 to the power n means 10 times 10 times 10 ... 10 .", "n factors",
      "( 10 to the power 2 ) to the power 3 = 10 to the power (2 times 3) = 10 to the power 6 "
      "( = 100 times 100 times 100 = 1000000 ) ;"}},
    {"the title: block letters over two bands are one word",
     {{2,  "   -2                                                                           "},
      {3,  " 10  =                                                                          "},
      {7,  "                   ▀▀█▀▀ ▄▀▀▀▄ █    █    ▀█▀ █   █ █▀▀▀                         "},
      {8,  "                     █   █   █ █    █     █  █   █ █▄▄                          "},
      {9,  "                     █   █▀▀▀█ █    █     █  ▀▄ ▄▀ █                            "},
      {10, "                     █   █   █ █▄▄▄ █▄▄▄ ▄█▄   █   █▄▄▄                         "},
      {13, "                     █▀▀▀▄ ▄▀▀▀▄ █▄  █ ▄▀▀▀ █  █ ▄▀▀▀▄                          "},
      {14, "                     █▄▄▄▀ █   █ █▀▄ █ ▀▄▄  █▄▀  █   █                          "},
      {15, "                     █ ▀▄  █   █ █ ▀▄█    █ █▀▄  █▀▀▀█                          "},
      {16, "                     █   █ ▀▄▄▄▀ █  ▀█ ▄▄▄▀ █  █ █   █                          "},
      {23, "                           press [Enter]                                        "}},
     {"10 to the power minus 2 =", "TALLIVERONSKA", "press [Enter]"}},
    {"a filled box and a bar of shading say only their text",
     {{4,  "           ║███████████████████████████████████████████████████████║"},
      {5,  "           ║██████████████1 = Instructions█████████████████████████║"},
      {6,  "           ║███████████████████████████████████████████████████████║"},
      {15, "               ║       140  points      ██▒▒▒▒▒▒▒▒▒▒▒▒         ║"}},
     {"1 = Instructions", "140 points"}},
    {"a table's rows are no exponents of each other",
     {{11, "             ║  1  Eva                         970  points     ║"},
      {12, "             ║  2  Newton                      900  points     ║"}},
     {"1 Eva 970 points", "2 Newton 900 points"}},
};
// clang-format on

TEST(ScreenReading, EachScreenIsSaidInWordsInReadingOrder) {
    // EXPECT lets the loop go on after a failed case, so one run shows the full list of cases that
    // a change to the reading has broken. The name tells them apart, as the line number is the
    // same for them.
    for (const reading_case& c : cases) EXPECT_EQ(web::spoken_lines(frame_of_rows(c.rows)), c.said) << c.name;
}

// Here the attribute decides. Text and stars share a row, and one of the stars is the same
// character as a full stop of the text, so a reader that looked at characters alone could not
// pass.
TEST(ScreenReading, TheStarsOfTheBackgroundAreNotSaid) {
    // Five spaces and 24 characters: the sentence fills columns 6 to 29, which leaves column 30 as
    // the first cell after the exclamation mark.
    screen_frame frame = frame_of_rows({{3, "     Welcome in this program!"}}, 0x07);
    // Stars on both sides of the sentence, two of them side by side in each place, so that neither
    // the start nor the end of the line may pick them up. `cp437` gives a string, of which the dot
    // is the first byte.
    for (int column : {1, 2, 40, 41}) frame.at(column, 3) = {static_cast<std::uint8_t>(kit::cp437("·")[0]), 0x01};
    // A star drawn as a full stop, right against the sentence. It differs from the next cell in
    // its attribute alone, 0x01 against 0x07.
    frame.at(30, 3) = {'.', 0x01};
    frame.at(31, 3) = {'.', 0x07};  // a full stop of the text
    // One full stop is said, that of column 31. The star in column 30 counts as a blank, hence the
    // space between "!" and ".".
    EXPECT_EQ(web::spoken_lines(frame), std::vector<std::string>{"Welcome in this program! ."});
    // A frame as constructed, without the helper's fill, gives an empty list and not a list of
    // empty lines.
    EXPECT_TRUE(web::spoken_lines(screen_frame{}).empty());
}

}  // namespace
