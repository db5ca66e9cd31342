// The Windows console edition in consoles of other sizes, beside the
// terminal edition in windows of the same sizes: the 80x25 screen centred on
// black in a larger console, the notice in a smaller one with the keys typed
// behind it dropped, a resize answered where play was, and the console's own
// text back at the end. Wine's console keeps its terminal's size, so the
// resizes come from console_resizer.exe (console_resizer.cpp), which changes
// the console's buffer as the console's properties do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/tutor_steps.h"
#include "wine_session.h"

namespace fs = std::filesystem;

namespace {

#define REQUIRE_WINE()                                           \
    if (const std::string why = wine_unusable(); !why.empty()) { \
        FAIL() << why;                                           \
    }

const char notice[] = "The tutor needs 80 x 25.";

// Every glyph of the console's 80x25 screen against the terminal's window
// from (left + 1, top + 1). (The title's letters change colour as it runs.)
void expect_screen_in_window(const console_picture& windows, const screen_capture& terminal, int left, int top) {
    int differences = 0;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const captured_cell& w = windows.cells.at(column, row);
            const captured_cell& t = terminal.at(left + column, top + row);
            if (w.glyph == t.glyph) continue;
            if (++differences <= 5)
                ADD_FAILURE() << "cell (" << column << ", " << row << "): windows '" << w.glyph << "', terminal '"
                              << t.glyph << "'";
        }
    EXPECT_EQ(differences, 0);
}

// The menu's texts at their places in the pane, moved by `left` and `top`
// (its colours are checked in the console's buffer: wine's pane loses backgrounds).
void expect_menu_texts(const screen_capture& s, int left, int top) {
    for (const placed_text& t : menu_texts)
        EXPECT_EQ(s.text_at(t.column + left, t.row + top, static_cast<int>(std::string(t.text).size())), t.text);
}

bool row_starts_with(const screen_capture& s, const std::string& text) {
    for (int row = 1; row <= s.height; ++row)
        if (s.row_text(row).rfind(text, 0) == 0) return true;
    return false;
}

bool same_screen(const console_picture& a, const console_picture& b) {
    return a.cells.text() == b.cells.text() && a.attributes == b.attributes;
}

// The tutor under wine through console_resizer.exe, in a tmux pane of
// `width` x `height`, its console first made `console_width` x
// `console_height` (when they are not 0).
class resizable_tutor {
   public:
    resizable_tutor(int width, int height, int console_width = 0, int console_height = 0) {
        control_ = (fs::path(w.folder()).parent_path() / "console-size").string();
        fs::create_directories(control_);
        if (console_width > 0) request(console_width, console_height);
        started_ = w.start_windows(windows_program("platform/windows/console_resizer.exe"),
                                   shell_quote("Z:" + control_) + " " +
                                       shell_quote("Z:" + windows_program("platform/windows/tutor_testing.exe")),
                                   "", width, height);
    }
    bool started() const { return started_; }

    // Gives the console another size; true once the resizer has done it.
    bool resize(int width, int height) {
        request(width, height);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fs::exists(control_ + "/resize")) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The console's picture once `until` holds for it.
    console_picture picture(const std::function<bool(const console_picture&)>& until, const char* what) {
        auto p = w.wait_for_console(until);
        EXPECT_TRUE(p.has_value()) << what << "\n" << w.console().cells.text() << w.capture().text();
        return p ? *p : console_picture{};
    }

    // The size of the console's window after the tutor ended; empty before.
    std::string size_after() const {
        std::ifstream in(control_ + "/after");
        std::string size;
        std::getline(in, size);
        return size;
    }

    wine_session w;

   private:
    void request(int width, int height) {
        {
            std::ofstream out(control_ + "/resize.part");
            out << width << " " << height << "\n";
        }
        fs::rename(control_ + "/resize.part", control_ + "/resize");
    }
    std::string control_;
    bool started_ = false;
};

bool notice_in_buffer(const console_picture& p, int width, int height) {
    return p.buffer_width == width && p.buffer_height == height && p.cells.contains(notice);
}

}  // namespace

TEST(wine_window, a_larger_console_shows_the_screen_centred_on_black_as_the_terminal_does) {
    REQUIRE_WINE();
    wine_session w;
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/tutor_testing.exe"), "", "", 100, 30));
    tmux_session t;
    ASSERT_TRUE(t.start(TUTOR_BINARY, {}, 100, 30));

    // The title, every cell of the window as on the terminal.
    ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout)) << w.capture().text();
    ASSERT_TRUE(t.wait_for_text("press [Enter]")) << t.capture().text();
    const screen_capture terminal_title = t.wait_for_stable();
    const screen_capture windows_title = w.wait_for_stable();
    EXPECT_EQ(windows_title.text(), terminal_title.text());
    EXPECT_EQ(windows_title.text_at(38, 25, 13), "press [Enter]");
    auto title = w.wait_for_console([](const console_picture& p) { return p.cells.contains("press [Enter]"); });
    ASSERT_TRUE(title);
    // The buffer is the console's window, without scroll bars; the screen stands in its middle.
    EXPECT_EQ(title->buffer_width, 100);
    EXPECT_EQ(title->buffer_height, 30);
    EXPECT_EQ(title->window_left, 1);
    EXPECT_EQ(title->window_top, 1);
    EXPECT_EQ(title->window_right, 100);
    EXPECT_EQ(title->window_bottom, 30);
    EXPECT_EQ(title->screen_left, 11);
    EXPECT_EQ(title->screen_top, 3);
    expect_screen_in_window(*title, terminal_title, 10, 2);
    expect_yellow_on_blue(title->cells, {28, 23, "press [Enter]"});

    // The menu, and nothing around the screen.
    title_to_menu(w);
    title_to_menu(t);
    const screen_capture menu = w.wait_for_stable();
    expect_menu_texts(menu, 10, 2);
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 100; ++column) {
            const bool inside = column > 10 && column <= 90 && row > 2 && row <= 27;
            if (inside) continue;
            EXPECT_EQ(menu.at(column, row).glyph, " ") << column << "," << row;
        }
    auto picture = w.wait_for_console([](const console_picture& p) { return p.cells.contains("Make a choise"); });
    ASSERT_TRUE(picture);
    expect_menu(picture->cells);

    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
    EXPECT_TRUE(w.tty_is_sane());
}

TEST(wine_window, a_smaller_console_shows_the_notice_drops_the_keys_and_play_resumes_after_a_resize) {
    REQUIRE_WINE();
    // An 80x24 pane: wine's console cannot grow beyond its terminal.
    resizable_tutor r(80, 24);
    ASSERT_TRUE(r.started());
    wine_session& w = r.w;
    tmux_session t;
    ASSERT_TRUE(t.start(TUTOR_BINARY, {}, 80, 24));

    // The notice where the terminal shows it in a window of that size.
    ASSERT_TRUE(w.wait_for_text(notice, wine_start_timeout)) << w.capture().text();
    ASSERT_TRUE(t.wait_for_text(notice)) << t.capture().text();
    const screen_capture terminal_notice = t.wait_for_stable();
    const screen_capture windows_notice = w.wait_for_stable();
    EXPECT_EQ(windows_notice.text(), terminal_notice.text());
    EXPECT_EQ(windows_notice.text_at(29, 11, 23), "This window is 80 x 24.");
    const console_picture shown = r.picture([](const console_picture& p) { return notice_in_buffer(p, 80, 24); },
                                            "the notice in an 80x24 buffer");
    EXPECT_FALSE(shown.cursor_visible);

    // Enter, S and Enter would go on past the title and the welcome to the menu.
    w.send_keys({"Enter"});
    w.type("s");
    w.send_keys({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(w.capture().contains(notice));

    // Pane and console made 100x30: the title where play was, centred.
    w.resize(100, 30);
    ASSERT_TRUE(r.resize(100, 30));
    const console_picture title =
        r.picture([](const console_picture& p) { return p.buffer_width == 100 && p.cells.contains("press [Enter]"); },
                  "the title in a 100x30 buffer");
    EXPECT_EQ(title.screen_left, 11);
    EXPECT_EQ(title.screen_top, 3);
    // The pane shows the title where the console put it once wine has drawn
    // it there: wait for it at that place, not just anywhere.
    ASSERT_TRUE(w.wait_until([](const screen_capture& c) { return c.text_at(38, 25, 13) == "press [Enter]"; }))
        << w.capture().text();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(w.capture().contains("Welcome in this program!")) << w.capture().text();
    EXPECT_FALSE(w.capture().contains(notice)) << w.capture().text();

    // Made smaller at the menu, then 80x25: the same menu, the key typed
    // behind the notice dropped.
    title_to_menu(w);
    const console_picture menu =
        r.picture([](const console_picture& p) { return p.cells.contains("Make a choise"); }, "the menu");
    ASSERT_TRUE(r.resize(80, 24));
    r.picture([](const console_picture& p) { return notice_in_buffer(p, 80, 24); }, "the notice at the menu");
    w.type("1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(r.resize(80, 25));
    const console_picture again =
        r.picture([](const console_picture& p) { return p.buffer_height == 25 && p.cells.contains("Make a choise"); },
                  "the menu in an 80x25 buffer");
    EXPECT_EQ(again.screen_left, 1);
    EXPECT_EQ(again.screen_top, 1);
    EXPECT_TRUE(same_screen(again, menu)) << again.cells.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(w.capture().contains("INSTRUCTIONS")) << w.capture().text();

    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
}

TEST(wine_window, a_smaller_console_with_room_to_grow_is_made_80x25_and_given_its_size_back) {
    REQUIRE_WINE();
    // The console 80x24 in a 100x30 pane, where a window of 80x25 fits.
    resizable_tutor r(100, 30, 80, 24);
    ASSERT_TRUE(r.started());
    wine_session& w = r.w;
    const console_picture title =
        r.picture([](const console_picture& p) { return p.cells.contains("press [Enter]"); }, "the title");
    EXPECT_EQ(title.buffer_width, 80);
    EXPECT_EQ(title.buffer_height, 25);
    EXPECT_EQ(title.window_bottom, 25);
    EXPECT_EQ(title.screen_left, 1);
    EXPECT_EQ(title.screen_top, 1);
    ASSERT_TRUE(w.wait_until([](const screen_capture& c) { return c.text_at(28, 23, 13) == "press [Enter]"; }))
        << w.capture().text();
    EXPECT_FALSE(w.capture().contains(notice));
    title_to_menu(w);
    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
    EXPECT_EQ(r.size_after(), "80 24");
}

TEST(wine_window, the_console_s_own_text_comes_back_at_the_end_in_a_larger_console) {
    REQUIRE_WINE();
    // The tutor started from wine's command prompt, in the prompt's console.
    wine_session w;
    ASSERT_TRUE(w.start_windows("cmd", "", "", 100, 30));
    ASSERT_TRUE(w.wait_for_text(">", wine_start_timeout)) << w.capture().text();
    w.type("echo before the tutor");
    w.send_keys({"Enter"});
    ASSERT_TRUE(w.wait_until([](const screen_capture& c) { return row_starts_with(c, "before the tutor"); }))
        << w.capture().text();
    const screen_capture before = w.wait_for_stable();
    w.type("Z:" + windows_program("platform/windows/tutor_testing.exe"));
    w.send_keys({"Enter"});
    title_to_menu(w);
    expect_menu_texts(w.wait_for_stable(), 10, 2);
    w.type("9");

    // The prompt's text as it was, and a new prompt under it.
    ASSERT_TRUE(w.wait_until([](const screen_capture& c) { return !menu_shown(c) && c.contains("before the tutor"); },
                             std::chrono::seconds(15)))
        << w.capture().text();
    const screen_capture after = w.wait_for_stable();
    int last_row = 1;
    for (int row = 1; row <= 30; ++row)
        if (before.row_text(row).find_first_not_of(' ') != std::string::npos) last_row = row;
    // The last row was the prompt, where the tutor's name was typed.
    for (int row = 1; row < last_row; ++row) EXPECT_EQ(after.row_text(row), before.row_text(row)) << "row " << row;
    const std::string prompt = before.row_text(last_row).substr(0, before.row_text(last_row).find_last_not_of(' ') + 1);
    EXPECT_EQ(after.row_text(last_row).rfind(prompt + "Z:", 0), 0u) << after.text();
    EXPECT_NE(after.row_text(last_row).find("tutor_testing.exe"), std::string::npos) << after.text();
    EXPECT_EQ(after.row_text(last_row + 2).rfind(prompt, 0), 0u) << after.text();
    w.type("exit");
    w.send_keys({"Enter"});
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
}
