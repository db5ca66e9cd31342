/*
 * Joins the shared class-server run to a plain terminal. The link, the console and the state files
 * are built first and handed to class_server::run_on_class_server, together with a callback that
 * starts the program on the full screen with the table store it is given. Questions are asked line
 * by line on stderr and read from standard input. One file-wide copy of the terminal settings
 * links the hidden question to its signal handler.
 */
#include "platform/terminal/class_server_run.h"

#include <pwd.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/common/class_sign_in.h"
#include "platform/terminal/httplib_link.h"
#include "platform/terminal/terminal.h"

namespace {

namespace fs = std::filesystem;

// A relative path counts as unset: with XDG_STATE_HOME=state and HOME=/home/pupil the result is
// /home/pupil/.local/state/talliveronska. Without an absolute HOME the password database is asked,
// and the current folder is the last resort.
fs::path state_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return fs::path(state) / "talliveronska";
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
        const passwd* account = ::getpwuid(::getuid());
        home = account ? account->pw_dir : nullptr;
    }
    return fs::path(home ? home : ".") / ".local" / "state" / "talliveronska";
}

// The terminal's settings while the code is typed unseen, put back when an
// interrupt ends the program there.
termios settings_before{};
// Needs settings_before filled, so ask() installs it only after tcgetattr has succeeded.
void put_back_and_end(int signal_number) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings_before);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

class terminal_console : public class_server::plain_console {
   public:
    void say(const std::string& line) override {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }

    std::optional<std::string> ask(const std::string& prompt, bool shown) override {
        std::fprintf(stderr, "%s", prompt.c_str());
        std::fflush(stderr);
        // Piped input fails isatty, so neither settings nor handlers are touched then.
        const bool hide = !shown && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &settings_before) == 0;
        struct sigaction before_interrupt {
        }, before_quit{}, before_hangup{}, before_term{};
        if (hide) {
            // The handlers go in before echo is turned off, so an interrupt in between cannot
            // leave the shell without echo.
            struct sigaction put_back {};
            put_back.sa_handler = put_back_and_end;
            ::sigaction(SIGINT, &put_back, &before_interrupt);
            ::sigaction(SIGQUIT, &put_back, &before_quit);
            ::sigaction(SIGHUP, &put_back, &before_hangup);
            ::sigaction(SIGTERM, &put_back, &before_term);
            termios unseen = settings_before;
            unseen.c_lflag &= static_cast<tcflag_t>(~ECHO);
            // The Enter key still shows as a line break, so later output starts on a new line.
            unseen.c_lflag |= ECHONL;
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &unseen);
        }
        std::string typed;
        const bool read = static_cast<bool>(std::getline(std::cin, typed));
        if (hide) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &settings_before);
            ::sigaction(SIGINT, &before_interrupt, nullptr);
            ::sigaction(SIGQUIT, &before_quit, nullptr);
            ::sigaction(SIGHUP, &before_hangup, nullptr);
            ::sigaction(SIGTERM, &before_term, nullptr);
        }
        // End of input with nothing read gives nullopt, while a bare Enter gives an empty string.
        if (!read) {
            std::fprintf(stderr, "\n");
            return std::nullopt;
        }
        if (!typed.empty() && typed.back() == '\r') typed.pop_back();
        return typed;
    }
};

}  // namespace

int run_on_class_server_in_terminal(const kit::server_command_line& line, void (*program)(), const char* program_name) {
    const std::unique_ptr<class_server::link> server = make_httplib_link(line.address, line.ca_file);
    terminal_console console;
    const class_server::state_files files(state_folder(), line.address, line.class_title);
    return class_server::run_on_class_server(line, *server, console, files, program_name, [&](kit::table_store& store) {
        return run_on_terminal(program, program_name, store);
    });
}
