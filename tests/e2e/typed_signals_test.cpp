// Ctrl-C and Ctrl-\ typed at the terminal: the tty driver sends the signal
// (not kill), and either program ends at once with 128 + its number, the tty
// as it was before, the main screen back and no process left behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "tutor_steps.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(typed_signals, ctrl_c_and_ctrl_backslash_end_either_program_with_128_and_the_signal) {
    struct typed_case {
        const char* what;
        const char* program;
        std::function<void(tmux_session&)> reach;  // to the moment the key is typed
        const char* key;                           // tmux's name
        int signal_number;
    };
    auto during_title = [](tmux_session& s) { ASSERT_TRUE(s.wait_for_text("press [Enter]")); };
    auto at_menu = [](tmux_session& s) { title_to_menu(s); };
    auto at_question = [](tmux_session& s) { ASSERT_TRUE(s.wait_for_text("Are you sure to clean it? (Y/N)")); };
    const typed_case cases[] = {
        {"tutor, title", TUTOR_BINARY, during_title, "C-c", SIGINT},
        {"tutor, menu", TUTOR_BINARY, at_menu, "C-c", SIGINT},
        {"tutor, menu", TUTOR_BINARY, at_menu, "C-\\", SIGQUIT},
        {"scoreclean, question", SCORECLEAN_BINARY, at_question, "C-c", SIGINT},
        {"scoreclean, question", SCORECLEAN_BINARY, at_question, "C-\\", SIGQUIT},
    };
    for (const typed_case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + c.key);
        tmux_session s;
        const std::string before = s.folder() + "/../stty.before";
        ASSERT_TRUE(s.start("sh -c " + shell_quote("stty -a >" + shell_quote(before) + "; exec " + c.program)));
        c.reach(s);
        if (HasFatalFailure()) return;
        ASSERT_GT(s.program_pid(), 0);
        s.send_keys({c.key});
        const std::optional<int> code = s.wait_for_exit();
        ASSERT_TRUE(code.has_value()) << "still running after the key:\n" << s.capture().text();
        EXPECT_EQ(*code, 128 + c.signal_number);
        EXPECT_EQ(s.program_pid(), -1) << "a process is left";
        EXPECT_FALSE(read_file(before).empty());
        EXPECT_EQ(s.tty_state(), read_file(before));
        EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();
        EXPECT_EQ(s.tmux("display-message -p -t e2e '#{alternate_on}'"), "0\n") << "back on the main screen";
    }
}

// A signal that the starter ignores (nohup, a job a script sends to the
// background) stays ignored: the tutor goes on with its screen, not unseen
// in a terminal given back.
TEST(typed_signals, a_signal_ignored_at_the_start_leaves_the_screen_and_the_keys_as_they_were) {
    tmux_session s;
    ASSERT_TRUE(s.start("sh -c " + shell_quote(std::string("trap '' INT HUP; exec ") + TUTOR_BINARY)));
    title_to_menu(s);
    if (HasFatalFailure()) return;
    s.send_keys({"C-c"});
    ASSERT_TRUE(s.send_signal(SIGHUP));
    s.type("2");  // the theory menu
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return !menu_shown(c); })) << s.capture().text();
    EXPECT_EQ(s.tmux("display-message -p -t e2e '#{alternate_on}'"), "1\n");
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_until(menu_shown)) << s.capture().text();
    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();
}

namespace {

// Whether `pid` still runs (a process that ended but is not yet reaped does not).
bool still_running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

}  // namespace

// The terminal goes away (its window closed): the system sends HUP, and the
// program ends instead of sleeping on a terminal that is no more.
TEST(typed_signals, closing_the_terminal_leaves_no_program_behind) {
    for (const char* program : {TUTOR_BINARY, SCORECLEAN_BINARY}) {
        SCOPED_TRACE(program);
        tmux_session s;
        ASSERT_TRUE(s.start(program));
        ASSERT_TRUE(s.wait_for_text(program == std::string(TUTOR_BINARY) ? "press [Enter]" : "(Y/N)"));
        const pid_t pid = s.program_pid();
        ASSERT_GT(pid, 0);
        s.tmux("kill-server");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (still_running(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(still_running(pid));
    }
}
