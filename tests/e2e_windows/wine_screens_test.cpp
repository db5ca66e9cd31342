// The Windows console edition's screens under wine: the title, the welcome
// screen, the main menu and a theory page, cell for cell as the terminal
// edition shows them; and the console device itself through the terminal
// layer's probe: all 256 glyphs, every attribute, blinking drawn by the
// device, the keys, the cursor and the ways out.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kit/cp437.h"
#include "tests/e2e/tutor_steps.h"
#include "wine_session.h"

namespace {

#define REQUIRE_WINE()                                           \
    if (const std::string why = wine_unusable(); !why.empty()) { \
        FAIL() << why;                                           \
    }

struct area {
    int x1, y1, x2, y2;
};
constexpr area whole_screen{1, 1, 80, 25};

// Every cell of the two screens in `a`: the same glyph, foreground and background.
void expect_same_cells(const screen_capture& windows, const screen_capture& terminal, const char* what,
                       area a = whole_screen) {
    SCOPED_TRACE(what);
    int differences = 0;
    for (int row = a.y1; row <= a.y2; ++row)
        for (int column = a.x1; column <= a.x2; ++column) {
            const captured_cell& w = windows.at(column, row);
            const captured_cell& t = terminal.at(column, row);
            if (w.glyph == t.glyph && w.old_foreground() == t.old_foreground() &&
                w.old_background() == t.old_background())
                continue;
            if (++differences <= 5)
                ADD_FAILURE() << "cell (" << column << ", " << row << "): windows '" << w.glyph << "' "
                              << w.old_foreground() << " on " << w.old_background() << ", terminal '" << t.glyph << "' "
                              << t.old_foreground() << " on " << t.old_background();
        }
    EXPECT_EQ(differences, 0);
}

// No cell of the buffer has the bright background bit: blinking is the device's.
bool no_bright_background(const console_picture& p) {
    for (unsigned a : p.attributes)
        if (a & 0x80) return false;
    return true;
}

// The same screen on the terminal edition, reached with the same keys.
screen_capture terminal_screen(tmux_session& s, const std::string& text) {
    EXPECT_TRUE(s.wait_for_text(text)) << s.capture().text();
    return s.wait_for_stable();
}

// The console's picture once the pane shows `text` and the picture holds it too.
console_picture console_showing(wine_session& w, const std::string& text) {
    EXPECT_TRUE(w.wait_for_text(text, std::chrono::seconds(15))) << w.capture().text();
    w.wait_for_stable();
    auto p = w.wait_for_console([&](const console_picture& c) { return c.cells.contains(text); });
    EXPECT_TRUE(p.has_value()) << text;
    return p ? *p : console_picture{};
}

}  // namespace

TEST(wine_screens, title_welcome_menu_and_theory_page_as_on_the_terminal) {
    REQUIRE_WINE();
    wine_session w;
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/tutor_testing.exe")));
    tmux_session t;
    ASSERT_TRUE(t.start(TUTOR_BINARY));

    ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout)) << w.capture().text();
    console_picture title = console_showing(w, "press [Enter]");
    expect_yellow_on_blue(title.cells, {28, 23, "press [Enter]"});
    EXPECT_FALSE(title.cursor_visible);
    EXPECT_TRUE(no_bright_background(title));

    // The welcome screen's box (the stars around it are random): text and
    // colours as on the terminal.
    w.send_keys({"Enter"});
    t.wait_for_text("press [Enter]");
    t.send_keys({"Enter"});
    const console_picture welcome = console_showing(w, "Welcome in this program!");
    const screen_capture terminal_welcome = terminal_screen(t, "Welcome in this program!");
    expect_same_cells(welcome.cells, terminal_welcome, "welcome", {12, 3, 70, 21});
    for (int row = 3; row <= 21; ++row)
        EXPECT_EQ(w.capture().text_at(12, row, 59), terminal_welcome.text_at(12, row, 59));

    // The main menu (its stars are random: the panels are compared).
    w.send_keys({"Enter"});
    t.send_keys({"Enter"});
    const console_picture menu = console_showing(w, "Make a choise");
    expect_menu(menu.cells);
    EXPECT_TRUE(no_bright_background(menu));

    // The first theory page, every cell.
    w.type("2");
    t.wait_for_text("Make a choise");
    t.type("2");
    console_showing(w, "Choose:");
    t.wait_for_text("Choose:");
    w.type("1");
    t.type("1");
    const console_picture page = console_showing(w, "THEORY");
    const screen_capture terminal_page = terminal_screen(t, "THEORY");
    EXPECT_EQ(w.capture().text(), terminal_page.text());
    expect_same_cells(page.cells, terminal_page, "theory page 1");
    EXPECT_EQ(page.cells.text_at(70, 2, 3), "-1-");

    // Page Down turns the page.
    w.send_keys({"PageDown"});
    ASSERT_TRUE(w.wait_until([](const screen_capture& c) { return c.text_at(70, 2, 3) == "-2-"; }));

    w.send_keys({"Escape"});
    ASSERT_TRUE(w.wait_for_text("Choose:"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a quick Esc after Esc is Alt+Esc
    w.send_keys({"Escape"});
    ASSERT_TRUE(w.wait_for_text("Make a choise"));
    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
    EXPECT_TRUE(w.tty_is_sane());
}

namespace {

// The terminal layer's probe on the console (tests/e2e/probe/term_probe.cpp).
void start_probe(wine_session& w) {
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/term_probe.exe")));
    ASSERT_TRUE(w.wait_for_text("probe ready", wine_start_timeout)) << w.capture().text();
}

std::string key_log(const screen_capture& s) {
    std::string log;
    for (int row = 3; row <= 12; ++row) log += s.row_text(row);
    while (!log.empty() && log.back() == ' ') log.pop_back();
    return log;
}

}  // namespace

TEST(wine_probe, glyphs_attributes_and_blinking_in_the_console_buffer) {
    REQUIRE_WINE();
    wine_session w;
    start_probe(w);
    if (HasFatalFailure()) return;
    auto shown = w.wait_for_console([](const console_picture& p) { return p.cells.contains("probe ready"); });
    ASSERT_TRUE(shown);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const int column = 1 + code % 64;
        EXPECT_EQ(shown->cells.at(column, 13 + code / 64).glyph,
                  kit::cp437_to_utf8(std::string(1, static_cast<char>(code))));
        // The attribute byte without its blink bit, which is a bright background on Windows.
        EXPECT_EQ(shown->attribute(column, 17 + code / 64), static_cast<unsigned>(code & 0x7F));
    }
    EXPECT_EQ(shown->cells.at(80, 25).glyph, "Z");

    // The cells whose attribute blinks show their X and then a blank, in turn;
    // the others keep their X.
    auto blank = w.wait_for_console([](const console_picture& p) { return p.cells.at(1, 19).glyph == " "; });
    ASSERT_TRUE(blank) << "attribute 128 never blinked off";
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(blank->cells.at(1 + code % 64, 17 + code / 64).glyph, code >= 128 ? " " : "X") << code;
    auto back = w.wait_for_console([](const console_picture& p) { return p.cells.at(1, 19).glyph == "X"; });
    ASSERT_TRUE(back) << "attribute 128 never blinked on";
    EXPECT_GT(back->picture, blank->picture);
    EXPECT_TRUE(no_bright_background(*back));
    EXPECT_FALSE(back->cursor_visible);

    w.send_keys({"C-d"});
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
}

TEST(wine_probe, the_screen_is_a_buffer_of_its_own_as_large_as_a_larger_console) {
    REQUIRE_WINE();
    // Wine's console takes the pane's size, 100x30: the screen's buffer is
    // as large, its window over all of it, the 80x25 screen in its middle.
    wine_session w;
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/term_probe.exe"), "", "", 100, 30));
    ASSERT_TRUE(w.wait_for_text("probe ready", wine_start_timeout)) << w.capture().text();
    auto shown = w.wait_for_console([](const console_picture& p) { return p.cells.contains("probe ready"); });
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->buffer_width, 100);
    EXPECT_EQ(shown->buffer_height, 30);
    EXPECT_EQ(shown->window_left, 1);
    EXPECT_EQ(shown->window_top, 1);
    EXPECT_EQ(shown->window_right, 100);
    EXPECT_EQ(shown->window_bottom, 30);
    EXPECT_EQ(shown->screen_left, 11);
    EXPECT_EQ(shown->screen_top, 3);
    // The screen's last cell, which the console must not scroll away.
    EXPECT_EQ(shown->cells.at(80, 25).glyph, "Z");
    EXPECT_EQ(w.capture().at(90, 27).glyph, "Z");
    w.send_keys({"C-d"});
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
    EXPECT_TRUE(w.tty_is_sane());
}

TEST(wine_probe, keys_arrive_as_the_terminals_codes) {
    REQUIRE_WINE();
    wine_session w;
    start_probe(w);
    if (HasFatalFailure()) return;
    // Home and End go as ESC [H and ESC [F: tmux's own sequences reach wine as no key.
    struct sent {
        std::string keys;  // tmux key names, or a literal after "="
        const char* logged;
    };
    const sent keys[] = {
        {"Up", "0:72 "},       {"Down", "0:80 "},    {"Left", "0:75 "},    {"Right", "0:77 "}, {"PageUp", "0:73 "},
        {"PageDown", "0:81 "}, {"=\033[H", "0:71 "}, {"=\033[F", "0:79 "}, {"IC", "0:82 "},    {"DC", "0:83 "},
        {"F1", "0:59 "},       {"F10", "0:68 "},     {"Escape", "27 "},    {"Enter", "13 "},   {"BSpace", "8 "},
        {"=a", "97 "},         {"=é", "130 "},       {"=ë", "137 "},       {"=7", "55 "},      {"C-a", "1 "},
    };
    std::string expected;
    for (const sent& k : keys) {
        if (k.keys[0] == '=')
            w.type(k.keys.substr(1));
        else
            w.send_keys({k.keys});
        expected += k.logged;
        const std::string want = expected.substr(0, expected.size() - 1);
        ASSERT_TRUE(w.wait_until([&](const screen_capture& s) { return key_log(s) == want; })) << k.keys << "\n"
                                                                                               << key_log(w.capture());
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // no key right after Esc
    }

    // Ctrl-T shows the cursor at the start of row 21.
    w.send_keys({"C-t"});
    auto cursor = w.wait_for_console([](const console_picture& p) { return p.cursor_visible; });
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->cursor_column, 1);
    EXPECT_EQ(cursor->cursor_row, 21);

    // A run-time error: the console back, then its report line.
    w.send_keys({"C-e"});
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 2);
    EXPECT_TRUE(w.capture().contains("term_probe: run-time error 2: pfile.dat: No such file or directory"))
        << w.capture().text();
    EXPECT_TRUE(w.tty_is_sane());
}

TEST(wine_probe, ctrl_c_and_end_program_end_it_with_the_console_restored) {
    REQUIRE_WINE();
    {
        wine_session w;
        ASSERT_TRUE(w.start_windows_from_shell(windows_program("platform/windows/term_probe.exe")));
        ASSERT_TRUE(w.wait_for_text("probe ready", wine_start_timeout)) << w.capture().text();
        w.send_keys({"C-c"});
        // The console's own exit status for Ctrl-C, 0xC000013A, as the shell sees it.
        EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0x3A) << w.capture().text();
        EXPECT_TRUE(w.tty_is_sane());
    }
    {
        wine_session w;
        start_probe(w);
        if (HasFatalFailure()) return;
        w.send_keys({"C-x"});
        EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 3);
        EXPECT_TRUE(w.tty_is_sane());
    }
}

TEST(wine_probe, without_a_console_it_says_so_and_draws_nothing) {
    REQUIRE_WINE();
    const std::string environment = "env -u DISPLAY WINEPREFIX=" + shell_quote(std::getenv("TUTOR_WINEPREFIX")) +
                                    " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= ";
    const command_result run = run_without_terminal(environment + "wine " +
                                                    shell_quote(windows_program("platform/windows/tutor_testing.exe")));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("tutor: standard input and output must be a console"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}
