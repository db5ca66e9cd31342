// The tutor wherever a pupil may start it: other window sizes, suspend and
// resume, a plain C locale, 8-colour terminals, and no usable terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tutor_steps.h"

namespace {

// Drives the tutor in real tmux windows and judges it by what the pane shows, what the tty
// settings are and which bytes were sent. Most tests start it, walk from the title to the menu,
// disturb it with a resize, a suspend or a signal, and compare the screen with one captured
// before. Waits poll for a visible state before the next key goes out, because keys sent too early
// could reach the wrong program or screen. This line of the notice serves as its marker, since it
// does not change with the window's size.
const char notice[] = "The tutor needs 80 x 25.";

// Gives an empty string when the file cannot be opened, so a caller can poll for a file that does
// not exist yet.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// No visible glyph stands black on black (8-colour terminals show dark grey as bold black).
void expect_nothing_black_on_black(const screen_capture& s) {
    for (int row = 1; row <= s.height; ++row)
        for (int column = 1; column <= s.width; ++column) {
            const captured_cell& c = s.at(column, row);
            if (c.glyph == " ") continue;
            // A cell in the terminal's default colours reads as -1, not 0, and so passes.
            EXPECT_FALSE(c.old_foreground() == 0 && c.old_background() == 0) << column << "," << row;
        }
}

}  // namespace

TEST(terminal, a_small_window_shows_a_notice_until_it_is_big_enough) {
    tmux_session s;
    ASSERT_TRUE(s.start(TUTOR_BINARY));
    title_to_menu(s);
    // Taken once the screen has settled, as the reference for the comparison after the window is
    // back at its old size.
    const screen_capture before = s.wait_for_stable();

    s.resize(60, 20);
    ASSERT_TRUE(s.wait_for_text(notice)) << s.capture().text();
    EXPECT_FALSE(menu_shown(s.capture()));

    s.resize(80, 25);
    // Both conditions are needed: the notice must be gone and the menu drawn again, since a
    // capture may catch the redraw halfway.
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return !c.contains(notice) && menu_shown(c); }))
        << s.capture().text();
    const screen_capture after = s.wait_for_stable();
    expect_menu(after);
    EXPECT_EQ(after.text(), before.text());  // the whole screen, stars included
}

TEST(terminal, an_80x24_window_is_asked_for_80x25_and_keys_behind_the_notice_are_dropped) {
    tmux_session s;
    // The start waits a little, so that every byte the tutor sends is logged.
    ASSERT_TRUE(s.start("sh -c " + shell_quote(std::string("sleep 0.5; exec ") + TUTOR_BINARY), {}, 80, 24));
    const std::string log = s.folder() + "/../sent";
    // The pane's output is copied to the log only from this moment on, which is why the start
    // above sleeps first: the size request goes out early in the run.
    s.tmux("pipe-pane -O -t e2e " + shell_quote("cat >> " + shell_quote(log)));

    // tmux does not honour the request: the notice shows, as in every such terminal.
    ASSERT_TRUE(s.wait_for_text(notice, std::chrono::seconds(5))) << s.capture().text();
    EXPECT_TRUE(s.capture().contains("This window is 80 x 24."));
    // The sequence is ESC [ 8 ; rows ; columns t, the xterm request for a window size, so 25
    // stands before 80.
    EXPECT_NE(read_file(log).find("\x1b[8;25;80t"), std::string::npos);

    // Enter, S and Enter would go on past the title and the welcome to the menu.
    s.send_keys({"Enter"});
    s.type("s");
    s.send_keys({"Enter"});
    // That nothing happens cannot be waited for, so the keys get a fixed time to take effect
    // before the notice is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(s.capture().contains(notice));

    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for_text("press [Enter]")) << s.capture().text();
    // Keys that had been kept rather than dropped would act now, after the notice is gone; this
    // pause gives them the time to do so.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const screen_capture title = s.capture();
    EXPECT_FALSE(title.contains("Welcome in this program!")) << title.text();
    EXPECT_FALSE(menu_shown(title)) << title.text();

    // The usual walk from the title still works, so dropping the earlier keys left the tutor ready
    // for new ones.
    title_to_menu(s);
    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_TRUE(s.tty_is_sane());
    // The window is asked for its old size at the end, after the request.
    const std::string sent = read_file(log);
    const auto asked = sent.find("\x1b[8;25;80t");
    // The first request and the last restore are compared by their place in the log, which proves
    // the order.
    const auto back = sent.rfind("\x1b[8;24;80t");
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(asked, back);
    // Searching from one past the first match skips that match, so a hit here would be a second
    // request.
    EXPECT_EQ(sent.find("\x1b[8;25;80t", asked + 1), std::string::npos);  // asked once
}

TEST(terminal, an_ending_signal_gives_the_window_its_old_size_back_too) {
    tmux_session s;
    ASSERT_TRUE(s.start("sh -c " + shell_quote(std::string("sleep 0.5; exec ") + TUTOR_BINARY), {}, 80, 24));
    const std::string log = s.folder() + "/../sent";
    s.tmux("pipe-pane -O -t e2e " + shell_quote("cat >> " + shell_quote(log)));
    ASSERT_TRUE(s.wait_for_text(notice)) << s.capture().text();
    ASSERT_TRUE(s.send_signal(SIGTERM));
    // The shell's convention for a signal: 128 + 15 = 143 for SIGTERM.
    EXPECT_EQ(s.wait_for_exit(), 128 + SIGTERM);
    EXPECT_TRUE(s.tty_is_sane());
    const std::string sent = read_file(log);
    const auto asked = sent.find("\x1b[8;25;80t");
    ASSERT_NE(asked, std::string::npos);
    // The search begins at the request, so only a restore sent after it counts.
    EXPECT_NE(sent.find("\x1b[8;24;80t", asked), std::string::npos);
}

TEST(terminal, a_window_of_80x25_or_more_is_not_asked_to_change) {
    tmux_session s;
    // The height fits exactly and the width has one column to spare, the edge at which no request
    // may be sent.
    ASSERT_TRUE(s.start("sh -c " + shell_quote(std::string("sleep 0.5; exec ") + TUTOR_BINARY), {}, 81, 25));
    const std::string log = s.folder() + "/../sent";
    s.tmux("pipe-pane -O -t e2e " + shell_quote("cat >> " + shell_quote(log)));
    title_to_menu(s);
    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // Matches a request for any size, so it would catch the restore at the end as well as the
    // request at the start.
    const std::regex size_request("\x1b\\[8;[0-9]+;[0-9]+t");
    EXPECT_FALSE(std::regex_search(read_file(log), size_request));
}

TEST(terminal, a_larger_window_shows_the_screen_centred_on_black) {
    tmux_session s;
    ASSERT_TRUE(s.start(TUTOR_BINARY, {}, 100, 31));
    title_to_menu(s);
    const screen_capture menu = s.wait_for_stable();
    // Half of what is left over on each axis: (100 - 80) / 2 = 10 columns and (31 - 25) / 2 = 3
    // rows.
    const int left = 10, top = 3;
    expect_menu(menu, left, top);
    for (int row = 1; row <= 31; ++row)
        for (int column = 1; column <= 100; ++column) {
            // Captured cells count from 1, so the screen covers columns 11 to 90 and rows 4 to 28;
            // the rest is margin.
            const bool inside = column > left && column <= left + 80 && row > top && row <= top + 25;
            if (inside) continue;
            const captured_cell& c = menu.at(column, row);
            EXPECT_EQ(c.glyph, " ") << column << "," << row;
            EXPECT_EQ(c.old_background(), 0) << column << "," << row;  // black, not the terminal's default
        }

    // Growing further while the menu waits moves it to the new centre.
    s.resize(90, 27);
    // The new margins are (90 - 80) / 2 = 5 and (27 - 25) / 2 = 1, which moves the text from
    // column 27, row 17 to column 32, row 18.
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return c.text_at(32, 18, 13) == "Make a choise"; }))
        << s.capture().text();
    expect_menu(s.wait_for_stable(), 5, 1);
}

TEST(terminal, suspend_gives_the_shell_a_sane_tty_and_fg_redraws) {
    tmux_session s;
    ASSERT_TRUE(s.start_shell());
    ASSERT_TRUE(s.wait_for_text("$"));
    s.type(TUTOR_BINARY);
    s.send_keys({"Enter"});
    title_to_menu(s);
    const screen_capture before = s.wait_for_stable();

    s.send_keys({"C-z"});
    // The menu must be gone before anything is typed, or the command would go to the tutor instead
    // of the shell.
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return !menu_shown(c); })) << s.capture().text();
    s.type("stty -a > stty.txt");
    s.send_keys({"Enter"});
    // The shell creates the file empty before stty writes to it, so the wait is for content, not
    // for existence.
    ASSERT_TRUE(s.wait_until([&](const screen_capture&) { return !read_file(s.folder() + "/stty.txt").empty(); }));
    const std::string tty = read_file(s.folder() + "/stty.txt");
    // The leading space keeps this from matching "-icanon", where a minus stands before the word.
    EXPECT_NE(tty.find(" icanon"), std::string::npos) << tty;
    EXPECT_EQ(tty.find("-icanon"), std::string::npos) << tty;
    // The space after the word limits the match to echo itself; settings such as -echonl and
    // -echoprt may be off in a sane tty.
    EXPECT_EQ(tty.find("-echo "), std::string::npos) << tty;

    s.type("fg");
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("Make a choise")) << s.capture().text();
    const screen_capture after = s.wait_for_stable();
    expect_menu(after);
    EXPECT_EQ(after.text(), before.text());

    // Keys work as before after the resume, and the end is a normal one.
    s.type("9");
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return !menu_shown(c); })) << s.capture().text();
    // The typed command shows "$?" on the screen, so the text waited for below can come only from
    // its output, with the exit code filled in.
    s.type("echo tutor ended $?");
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("tutor ended 0")) << s.capture().text();
}

TEST(terminal, a_window_resized_while_the_tutor_was_stopped_is_measured_again_at_fg) {
    tmux_session s;
    ASSERT_TRUE(s.start_shell());
    ASSERT_TRUE(s.wait_for_text("$"));
    s.type(TUTOR_BINARY);
    s.send_keys({"Enter"});
    title_to_menu(s);
    const screen_capture before = s.wait_for_stable();

    // The resize reaches the shell in the foreground, not the stopped tutor.
    const auto stop_resize_and_resume = [&](int width, int height) {
        s.send_keys({"C-z"});
        // The shell reports the stop, so from here on the tutor no longer runs and the resize
        // happens wholly behind its back.
        ASSERT_TRUE(s.wait_for_text("Stopped")) << s.capture().text();
        s.resize(width, height);
        s.type("fg");
        s.send_keys({"Enter"});
    };
    stop_resize_and_resume(100, 31);
    // Margins of 10 and 3 put the text at column 27 + 10 = 37, row 17 + 3 = 20.
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return c.text_at(37, 20, 13) == "Make a choise"; }))
        << s.capture().text();
    expect_menu(s.wait_for_stable(), 10, 3);

    // Too small in both directions, so the resumed tutor must switch from a centred menu to the
    // notice.
    stop_resize_and_resume(70, 20);
    ASSERT_TRUE(s.wait_for_text(notice)) << s.capture().text();

    // Back at 80 x 25 the pupil finds the menu, not a notice to make the window larger.
    stop_resize_and_resume(80, 25);
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return !c.contains(notice) && menu_shown(c); }))
        << s.capture().text();
    const screen_capture after = s.wait_for_stable();
    expect_menu(after);
    EXPECT_EQ(after.text(), before.text());
}

TEST(terminal, a_plain_c_locale_still_shows_frames_and_blocks) {
    // LC_ALL overrides LANG, and POSIX is another name for the C locale, so both rows ask for a
    // locale without UTF-8.
    for (const char* environment : {"LC_ALL=C", "LANG=C LC_ALL=POSIX"}) {
        SCOPED_TRACE(environment);
        tmux_session s;
        ASSERT_TRUE(s.start(TUTOR_BINARY, environment));
        title_to_menu(s);
        const screen_capture menu = s.wait_for_stable();
        expect_menu(menu);
        EXPECT_EQ(menu.at(20, 5).glyph, "\u2588");   // the panel's full blocks
        EXPECT_EQ(menu.at(15, 23).glyph, "\u2554");  // the bottom bar's frame
        EXPECT_EQ(menu.at(40, 25).glyph, "\u2550");
    }
}

TEST(terminal, eight_colour_terminals_show_bright_colours_as_bold) {
    for (const char* term : {"xterm", "screen", "linux"}) {
        SCOPED_TRACE(term);
        tmux_session s;
        ASSERT_TRUE(s.start(TUTOR_BINARY, std::string("TERM=") + term));
        title_to_menu(s);
        const screen_capture menu = s.wait_for_stable();
        expect_menu(menu);  // yellow: bold brown on these terminals
        EXPECT_TRUE(menu.at(27, 7).bold);
        // Colour 3 with bold is how eight colours express yellow, number 14 of the sixteen;
        // expect_menu sees the combined colour, these two checks its parts.
        EXPECT_EQ(menu.at(27, 7).foreground, 3);
        expect_nothing_black_on_black(menu);
        s.type("9");
        ASSERT_EQ(s.wait_for_exit(), 0);
        EXPECT_TRUE(s.tty_is_sane());
    }
}

TEST(terminal, a_terminal_without_colours_shows_the_panels_in_reverse) {
    tmux_session s;
    ASSERT_TRUE(s.start(TUTOR_BINARY, "TERM=vt100"));
    title_to_menu(s);
    const screen_capture menu = s.wait_for_stable();
    for (const placed_text& t : menu_texts) {
        SCOPED_TRACE(t.text);
        // The byte count serves as the number of cells to read, which holds for texts of one-byte
        // characters.
        EXPECT_EQ(menu.text_at(t.column, t.row, static_cast<int>(std::string(t.text).size())), t.text);
        // Without colours, reverse video is what sets the panel apart from the background.
        EXPECT_TRUE(menu.at(t.column, t.row).reverse);
    }
    EXPECT_EQ(menu.at(20, 5).glyph, " ");  // the panel's blocks: blue on blue
    EXPECT_TRUE(menu.at(20, 5).reverse);
    EXPECT_EQ(menu.at(12, 3).glyph, "\u2554");
    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_TRUE(s.tty_is_sane());
}

TEST(terminal, an_unusable_terminal_gives_one_clear_line_and_a_failure) {
    struct case_ {
        const char* environment;
        const char* says;  // all of stderr
    };
    // The second row removes TERM from the environment instead of giving it a value, so it has a
    // message of its own.
    for (const case_ c :
         {case_{"TERM=dumb", "tutor: the terminal type 'dumb' cannot draw a full screen\n"},
          case_{"-u TERM", "tutor: TERM is not set, so the screen cannot be drawn\n"},
          case_{"TERM=no-such-terminal", "tutor: the terminal type 'no-such-terminal' is unknown here\n"}}) {
        SCOPED_TRACE(c.environment);
        tmux_session s;
        ASSERT_TRUE(s.start(std::string(TUTOR_BINARY) + " 2>err.txt", c.environment));
        const std::optional<int> code = s.wait_for_exit();
        ASSERT_TRUE(code.has_value());
        EXPECT_NE(*code, 0);
        // The whole of stderr is compared, so an extra line or a stray escape sequence would fail
        // the test too.
        EXPECT_EQ(read_file(s.folder() + "/err.txt"), c.says);
        EXPECT_TRUE(s.tty_is_sane());
    }
}

TEST(terminal, without_a_terminal_it_says_so_in_one_line) {
    for (const std::string& command : {std::string(TUTOR_BINARY), std::string(SCORECLEAN_BINARY)}) {
        SCOPED_TRACE(command);
        const command_result r = run_without_terminal(command);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        // Searched from the colon on, because the two programs put different names before it.
        EXPECT_NE(r.err.find(": standard input and output must be a terminal\n"), std::string::npos) << r.err;
        // The first newline must also be the last character, which makes it exactly one line. For
        // empty text both sides would be npos and agree; the check above rules that case out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }

    // Output or input redirected in a terminal: nothing is drawn, not even into the file.
    for (const char* redirection : {" >out.txt 2>err.txt", " </dev/null >out.txt 2>err.txt"}) {
        SCOPED_TRACE(redirection);
        tmux_session s;
        // The redirections are part of the command, so the tutor runs inside a real terminal while
        // its own standard streams point elsewhere.
        ASSERT_TRUE(s.start(std::string(TUTOR_BINARY) + redirection));
        const std::optional<int> code = s.wait_for_exit();
        ASSERT_TRUE(code.has_value());
        EXPECT_NE(*code, 0);
        EXPECT_EQ(read_file(s.folder() + "/out.txt"), "");
        EXPECT_EQ(read_file(s.folder() + "/err.txt"), "tutor: standard input and output must be a terminal\n");
        EXPECT_TRUE(s.tty_is_sane());
    }
}
