// Exercise 7 in the real tutor, in a private tmux server at 80x25: each
// problem read from the screen and answered right, "Right!" after each, "All
// right!" at the end, N back to the practice menu with line 7 in light grey.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/tutor_steps.h"

namespace {

// The grid places of exercise 7's questions, window-relative to the problem
// window, whose (1, 1) is the screen's (12, 3).
struct grid_place {
    int c, r;
};
constexpr grid_place raise_grid[] = {{3, 6}, {3, 12}, {28, 6}, {28, 12}};

int digit_value(char ch) { return ch - '0'; }

// (10^a)^b as the screen shows it: a right of the bracketed 10, b after the bracket.
int expected_exponent(const screen_capture& s, grid_place g) {
    const std::string a_text = s.text_at(g.c + 21, g.r + 2, 2);  // first visible character of a, and the next
    const int a = a_text[0] == '-' ? -digit_value(a_text[1]) : digit_value(a_text[0]);
    const std::string b_text = s.text_at(g.c + 25, g.r + 1, 2);  // sign character and digit of b
    const int b = b_text[0] == '-' ? -digit_value(b_text[1]) : digit_value(b_text[1]);
    return a * b;
}

}  // namespace

TEST(exercises_e2e, exercise_7_answered_all_right_turns_its_menu_line_light_grey) {
    tmux_session s;
    ASSERT_TRUE(s.start(TUTOR_BINARY));
    title_to_menu(s);
    if (::testing::Test::HasFatalFailure()) return;

    s.type("3");
    ASSERT_TRUE(s.wait_for_text("Choose an exercise:")) << s.capture().text();
    EXPECT_EQ(s.capture().at(14, 19).old_foreground(), 14);
    s.type("7");
    ASSERT_TRUE(s.wait_for_text("Calculate:")) << s.capture().text();

    for (const grid_place& g : raise_grid) {
        const int x = g.c + 32, y = g.r + 2;  // the answer position
        ASSERT_TRUE(s.wait_until([&](const screen_capture& c) { return c.text_at(x, y, 1) == "?"; }))
            << s.capture().text();
        const std::string answer = std::to_string(expected_exponent(s.capture(), g));
        s.type(answer);
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text("Right!")) << s.capture().text();
        ASSERT_TRUE(s.wait_for_text("press  [Enter]")) << s.capture().text();
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_until([&](const screen_capture& c) {
            return !c.contains("Right!") && c.text_at(x, y, static_cast<int>(answer.size())) == answer;
        })) << s.capture().text();
        const screen_capture result = s.capture();
        EXPECT_EQ(result.at(x, y).old_foreground(), 14);
        EXPECT_EQ(result.at(x, y).old_background(), 1);
    }

    ASSERT_TRUE(s.wait_for_text("All right!")) << s.capture().text();
    const screen_capture results = s.capture();
    EXPECT_EQ(results.text_at(47, 2, 10), "All right!");
    EXPECT_EQ(results.at(47, 2).old_foreground(), 15);
    EXPECT_EQ(results.at(47, 2).old_background(), 1);
    EXPECT_TRUE(results.contains("Do again this exercise? (Y/N)"));

    s.type("n");
    ASSERT_TRUE(s.wait_for_text("Choose an exercise:")) << s.capture().text();
    const screen_capture menu = s.capture();
    EXPECT_EQ(menu.text_at(14, 19, 26), "7  =  Raise a power of ten");
    EXPECT_EQ(menu.at(14, 19).old_foreground(), 7);
    EXPECT_EQ(menu.at(14, 17).old_foreground(), 14);

    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("Make a choise")) << s.capture().text();
    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), 0);
}
