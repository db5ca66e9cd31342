// The theory in the real tutor, in a private tmux server at 80x25: the menu,
// the seven pages paged with Page Down, the quiz left with Esc, and Esc back
// to the theory menu and then to the main menu.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/tutor_steps.h"

namespace {

// From the start to the main menu, without sound.
void reach_main_menu(tmux_session& s) {
    // A failed ASSERT leaves this function only, not the test that called it. The tests therefore
    // ask HasFatalFailure before they go on.
    ASSERT_TRUE(s.start(TUTOR_BINARY));
    title_to_menu(s);
}

// Only the three cells from column 70 of row 2 are compared, so a number elsewhere in the text is
// no match. It holds for pages of one digit.
bool shows_page(tmux_session& s, int page) {
    const std::string number = "-" + std::to_string(page) + "-";
    return s.wait_until([&](const screen_capture& c) { return c.text_at(70, 2, 3) == number; });
}

}  // namespace

TEST(theory_e2e, the_pages_from_first_to_last_and_esc_back_through_the_menus) {
    tmux_session s;
    reach_main_menu(s);
    if (::testing::Test::HasFatalFailure()) return;
    s.type("2");
    // The menu has to be drawn before the capture, since the checks below read that one picture
    // and do not wait.
    ASSERT_TRUE(s.wait_for_text("Choose:"));
    screen_capture menu = s.capture();
    EXPECT_EQ(menu.text_at(24, 11, 22), "1   = Study the theory");
    EXPECT_EQ(menu.text_at(24, 13, 25), "2   = Practise the theory");
    EXPECT_EQ(menu.text_at(22, 15, 29), "[Esc] = Back to the main menu");
    EXPECT_EQ(menu.text_at(15, 6, 1), "╔");
    EXPECT_EQ(menu.at(24, 8).old_foreground(), 14);
    EXPECT_EQ(menu.at(24, 8).old_background(), 1);

    s.type("1");
    ASSERT_TRUE(shows_page(s, 1));
    screen_capture first = s.capture();
    EXPECT_EQ(first.text_at(12, 2, 6), "THEORY");
    EXPECT_EQ(first.at(12, 2).old_foreground(), 1);
    EXPECT_EQ(first.at(12, 2).old_background(), 3);
    // The width is in cells: these 12 glyphs are 34 bytes in UTF-8.
    EXPECT_EQ(first.text_at(35, 12, 12), "└────v─────┘");
    EXPECT_EQ(first.at(35, 12).old_foreground(), 0);
    EXPECT_EQ(first.at(70, 2).old_foreground(), 8);
    EXPECT_EQ(first.text_at(5, 25, 10), "[Esc] back");
    EXPECT_EQ(first.at(5, 25).old_foreground(), 14);
    EXPECT_EQ(first.at(5, 25).old_background(), 1);

    // One Page Down a page, and the next is not sent until the number has changed. A key that is
    // lost or counted twice stops the test at the page where it happened.
    for (int page = 2; page <= 7; ++page) {
        s.send_keys({"PageDown"});
        ASSERT_TRUE(shows_page(s, page)) << "page " << page;
    }
    screen_capture last = s.capture();
    EXPECT_EQ(last.text_at(27, 23, 20), "---- last page  ----");
    EXPECT_EQ(last.at(27, 23).old_foreground(), 8);
    EXPECT_EQ(last.at(27, 23).old_background(), 3);
    EXPECT_EQ(last.text_at(9, 4, 43), "How do you raise a power to a power of ten?");

    // The first Esc leaves the pages for the theory menu, the second leaves that for the main
    // menu, where 9 ends the tutor.
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("Choose:"));
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("2 = Theory"));
    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), std::optional<int>(0));
    EXPECT_TRUE(s.tty_is_sane());
}

TEST(theory_e2e, esc_after_a_quiz_verdict_lands_on_the_theory_menu) {
    tmux_session s;
    reach_main_menu(s);
    if (::testing::Test::HasFatalFailure()) return;
    s.type("2");
    ASSERT_TRUE(s.wait_for_text("Choose:"));
    s.type("2");
    ASSERT_TRUE(s.wait_for_text("Make your choise"));
    // The blanks around the 10 are double on the screen, and the comparison is cell by cell.
    EXPECT_EQ(s.capture().text_at(11, 5, 20), "The power  10  means");
    s.type("1");
    // Texts are matched letter for letter as the tutor shows them. Another spelling here would
    // only let the wait run out.
    ASSERT_TRUE(s.wait_for_text("Asnwer 1 is right!"));
    screen_capture verdict = s.capture();
    EXPECT_EQ(verdict.at(11, 14).old_foreground(), 1);
    EXPECT_EQ(verdict.at(11, 14).old_background(), 3);
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("Choose:"));
    // Esc at the verdict must go to the menu, not to the next question, and the verdict's prompt
    // must not stay behind on the screen.
    EXPECT_FALSE(s.capture().contains("Press a key"));
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("2 = Theory"));
}
