// The title and the instructions in the real tutor, in a private tmux server
// at 80x25: the title's prompt, its letters changing colour, Enter to the
// welcome screen; then the instructions menu, both books, and Esc back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/tutor_steps.h"

namespace {

// A letter of the title is built from full blocks and lower and upper half blocks. Other glyphs in
// its area are ground.
bool is_letter_cell(const captured_cell& c) { return c.glyph == "█" || c.glyph == "▄" || c.glyph == "▀"; }

// The colours of the title's letter cells, in reading order.
std::string letter_colours(const screen_capture& s) {
    // Each cell becomes one character, 'A' plus its colour number, so colour 14 is 'O'. Two
    // captures can then be compared as plain strings. The area is 10 rows of 41 cells.
    std::string out;
    for (int row = 7; row <= 16; ++row)
        for (int column = 17; column <= 57; ++column)
            if (is_letter_cell(s.at(column, row))) out += static_cast<char>('A' + s.at(column, row).old_foreground());
    return out;
}

// The width asked for is the text's size in bytes, while the screen counts cells. The two agree
// for ASCII only, so a text with line-drawing glyphs must not be given here.
bool shows(tmux_session& s, const placed_text& t) {
    return s.wait_until([&](const screen_capture& c) {
        return c.text_at(t.column, t.row, static_cast<int>(std::string(t.text).size())) == t.text;
    });
}

}  // namespace

TEST(shell_e2e, the_title_animates_until_enter_and_the_instructions_page_back_and_forth) {
    tmux_session s;
    ASSERT_TRUE(s.start(TUTOR_BINARY));
    ASSERT_TRUE(s.wait_for_text("press [Enter]")) << s.capture().text();
    screen_capture first = s.capture();
    expect_yellow_on_blue(first, {28, 23, "press [Enter]"});
    const std::string colours_before = letter_colours(first);
    EXPECT_GT(colours_before.size(), 100u);
    // The letters keep changing colour while no key is pressed.
    bool changed = false;
    // Up to 20 looks, 250 ms apart, make five seconds at most, and the first change ends the wait.
    for (int attempt = 0; attempt < 20 && !changed; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::string now = letter_colours(s.capture());
        // Another number of letter cells means another picture, for instance one caught half
        // drawn, and does not count as a change of colour.
        changed = now.size() == colours_before.size() && now != colours_before;
    }
    EXPECT_TRUE(changed);
    // 'A' + 1 is colour 1, the blue of the ground, on which a letter would vanish.
    EXPECT_EQ(colours_before.find('A' + 1), std::string::npos) << "a letter in blue";

    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("Welcome in this program!")) << s.capture().text();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_until(menu_shown)) << s.capture().text();

    // The same key means something else on each level: here it opens the instructions menu, and
    // there the first book. The wait between keeps the second press from arriving too early.
    s.type("1");
    ASSERT_TRUE(shows(s, {24, 11, "1   = Working of the program"})) << s.capture().text();
    screen_capture submenu = s.capture();
    expect_yellow_on_blue(submenu, {24, 8, "Choose:"});
    expect_yellow_on_blue(submenu, {24, 13, "2   = Information"});
    expect_yellow_on_blue(submenu, {22, 15, "[Esc] = Back to the main menu"});

    s.type("1");
    // The page number tells that the page is up, so the capture after it is not of the menu.
    ASSERT_TRUE(shows(s, {69, 3, "-1-"})) << s.capture().text();
    screen_capture page1 = s.capture();
    EXPECT_EQ(page1.text_at(12, 4, 22), "WORKING OF THE PROGRAM");
    EXPECT_EQ(page1.at(12, 4).old_foreground(), 1);
    EXPECT_EQ(page1.at(12, 4).old_background(), 3);
    EXPECT_EQ(page1.text_at(10, 5, 3), "═══");
    EXPECT_EQ(page1.at(69, 3).old_foreground(), 8);
    EXPECT_EQ(page1.text_at(5, 25, 10), "[Esc] back");

    s.send_keys({"PageDown"});
    ASSERT_TRUE(shows(s, {69, 3, "-2-"})) << s.capture().text();
    screen_capture page2 = s.capture();
    EXPECT_EQ(page2.text_at(10, 6, 19), "Menu choise 4: Play");
    EXPECT_EQ(page2.text_at(23, 22, 19), "---- last page ----");

    s.send_keys({"Escape"});
    ASSERT_TRUE(shows(s, {24, 13, "2   = Information"}));
    s.type("2");
    // This book has its page number in column 70, the first one in column 69.
    ASSERT_TRUE(shows(s, {70, 3, "-1-"})) << s.capture().text();
    EXPECT_EQ(s.capture().text_at(12, 4, 11), "INFORMATION");

    // Each Esc goes up one level, from page to instructions menu to main menu, and the next is
    // sent when that level is seen.
    s.send_keys({"Escape"});
    ASSERT_TRUE(shows(s, {24, 8, "Choose:"}));
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_until(menu_shown)) << s.capture().text();
    expect_menu(s.capture());

    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), std::optional<int>(0));
    EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();
}
