// Exercises 5, 4 and 2 in the real tutor under tmux at 80x25: the pupil opens
// each from the practice menu, reads every problem off the screen, answers
// all right, and finds the three exercise lines light grey afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/game/game_solver.h"
#include "tutor_steps.h"

namespace {

using game_solver::trimmed;

// Waits until `text` stands at (column, row).
bool wait_for_at(tmux_session& s, const std::string& text, int column, int row) {
    const int length = static_cast<int>(text.size());
    return s.wait_until([&](const screen_capture& c) { return c.text_at(column, row, length) == text; });
}

// Answers the Enter prompt of the right box.
void acknowledge(tmux_session& s) {
    ASSERT_TRUE(s.wait_for_text("press  [Enter]")) << s.capture().text();
    s.send_keys({"Enter"});
}

void open_exercise(tmux_session& s, const std::string& key) {
    ASSERT_TRUE(s.wait_for_text("Choose an exercise:")) << s.capture().text();
    s.type(key);
}

// The exponent of V10 x 10^n, n + 0,5, as the pupil writes it.
std::string root_answer(const std::string& ordinary_exponent) {
    const int tenths = 10 * std::stoi(trimmed(ordinary_exponent)) + 5;
    const std::string digits = std::to_string(std::abs(tenths) / 10) + "," + std::to_string(std::abs(tenths) % 10);
    return (tenths < 0 ? "-" : "") + digits;
}

// The product of two factors written with a comma, in tenths: 35 -> "3,5", 120 -> "12".
std::string tenths_factor(long d) {
    const std::string sign = d < 0 ? "-" : "";
    d = std::labs(d);
    if (d % 10 == 0) return sign + std::to_string(d / 10);
    return sign + std::to_string(d / 10) + "," + std::to_string(d % 10);
}

double real_of(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    return std::stod(trimmed(text));
}

}  // namespace

TEST(exercises2_e2e, one_run_of_each_answered_right_turns_their_menu_lines_light_grey) {
    tmux_session s;
    ASSERT_TRUE(s.start(TUTOR_BINARY));
    title_to_menu(s);
    s.type("3");

    // Exercise 5: the problem window (12, 3)-(68, 19), window-relative (x, y) at (11 + x, 2 + y).
    open_exercise(s, "5");
    const int root_c[] = {0, 0, 0, 25, 25, 25}, root_r[] = {7, 10, 13, 7, 10, 13};
    for (int i = 0; i < 6; ++i) {
        const int x = 11 + root_c[i], y = 2 + root_r[i];
        ASSERT_TRUE(wait_for_at(s, "?", x + 25, y)) << "question " << i + 1 << "\n" << s.capture().text();
        const screen_capture screen = s.capture();
        const std::string e1 = screen.text_at(x + 10, y, 4), e2 = screen.text_at(x + 17, y, 4);
        const bool root_first = screen.text_at(x + 7, y + 1, 1) == "V";
        EXPECT_EQ(screen.text_at(x + 14, y + 1, 1), root_first ? " " : "V");
        s.type(root_answer(root_first ? e2 : e1));
        s.send_keys({"Enter"});
        acknowledge(s);
    }
    ASSERT_TRUE(s.wait_for_text("All right!")) << s.capture().text();
    {
        const screen_capture screen = s.capture();
        EXPECT_TRUE(screen.at(48, 4).blink);
        EXPECT_EQ(screen.at(48, 4).old_foreground(), 15);
        EXPECT_EQ(screen.at(48, 4).old_background(), 1);
    }
    s.type("n");

    // Exercise 4: the problem window (10, 3)-(62, 20), window-relative (x, y) at (9 + x, 2 + y); c = 12.
    open_exercise(s, "4");
    for (int i = 1; i <= 4; ++i) {
        const int r = 3 * i + 2, y = 2 + r;
        ASSERT_TRUE(wait_for_at(s, "?   .10", 9 + 34, y + 1)) << "question " << i << "\n" << s.capture().text();
        const screen_capture screen = s.capture();
        const std::string f1 = screen.text_at(17, y + 1, 4), f2 = screen.text_at(29, y + 1, 4);
        const std::string e1 = screen.text_at(23, y, 4), e2 = screen.text_at(35, y, 4);
        const long d = std::lround(real_of(f1) * real_of(f2) * 10.0);
        const int sum = std::stoi(trimmed(e1)) + std::stoi(trimmed(e2));
        s.type(tenths_factor(d));
        s.send_keys({"Enter"});
        s.type(std::to_string(sum));
        s.send_keys({"Enter"});
        acknowledge(s);
    }
    ASSERT_TRUE(s.wait_for_text("All right!")) << s.capture().text();
    s.type("n");

    // Exercise 2: the problem window (10, 3)-(70, 19), window-relative (x, y) at (9 + x, 2 + y).
    open_exercise(s, "2");
    const int decimal_c[] = {0, 0, 0, 28, 28, 28}, decimal_r[] = {7, 10, 13, 7, 10, 13};
    for (int i = 0; i < 6; ++i) {
        const int x = 9 + decimal_c[i], y = 2 + decimal_r[i];
        ASSERT_TRUE(wait_for_at(s, "= ?", x + 20, y + 1)) << "question " << i + 1 << "\n" << s.capture().text();
        const screen_capture screen = s.capture();
        const std::string factor = trimmed(screen.text_at(x + 7, y + 1, 3));
        const int n = std::stoi(trimmed(screen.text_at(x + 16, y, 2)));
        const bool tenths = factor.find(',') != std::string::npos;
        const long digits = std::stol(tenths ? factor.substr(0, 1) + factor.substr(2) : factor);
        s.type(game_solver::decimal_of(digits, tenths ? n - 1 : n));
        s.send_keys({"Enter"});
        acknowledge(s);
    }
    ASSERT_TRUE(s.wait_for_text("All right!")) << s.capture().text();
    s.type("n");

    // The practice menu: lines 2, 4 and 5 light grey, the others yellow.
    ASSERT_TRUE(s.wait_for_text("Choose an exercise:")) << s.capture().text();
    const screen_capture menu = s.wait_for_stable();
    for (int k = 1; k <= 7; ++k) {
        const int row = 5 + 2 * k;
        EXPECT_EQ(menu.text_at(14, row, 1), std::to_string(k)) << menu.text();
        EXPECT_EQ(menu.at(14, row).old_foreground(), k == 2 || k == 4 || k == 5 ? 7 : 14) << "line " << k;
    }
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("Make a choise"));
    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_TRUE(s.tty_is_sane());
}
