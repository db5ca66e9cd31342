#include "platform/terminal.h"

#include <signal.h>

#include <cstdio>
#include <exception>

#include "kit/console.h"
#include "platform/real_device.h"
#include "platform/speaker.h"
#include "platform/terminal_screen.h"

using namespace kit;

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Puts the terminal back, then lets the signal end the program as it would
// have (exit status 128 + signal).
void on_ending_signal(int signal_number) {
    restore_terminal_in_signal_handler();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void on_continue(int) { resume_keypad_in_signal_handler(); }

void catch_ending_signals() {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (int s : ending_signals) sigaddset(&action.sa_mask, s);
    for (int s : ending_signals) sigaction(s, &action, nullptr);
    struct sigaction resume {};
    resume.sa_handler = on_continue;
    resume.sa_flags = SA_RESTART;
    sigemptyset(&resume.sa_mask);
    sigaction(SIGCONT, &resume, nullptr);
}

void release_ending_signals() {
    for (int s : ending_signals) signal(s, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
}

// Restores the terminal and the speaker on every way out of run_on_terminal.
struct terminal_guard {
    ~terminal_guard() {
        close_terminal_screen();
        speaker_close();
        release_ending_signals();
        set_device(nullptr);
    }
};

}  // namespace

int run_on_terminal(void (*program)(), const char* program_name) {
    // The handlers are in place before ncurses starts, so that it leaves
    // these signals to us (it still handles resize and suspend).
    catch_ending_signals();
    if (std::string problem = open_terminal_screen(); !problem.empty()) {
        release_ending_signals();
        std::fprintf(stderr, "%s: %s\n", program_name, problem.c_str());
        return 1;
    }
    real_device machine;
    int code = 0;
    std::string report;
    {
        terminal_guard guard;
        set_device(&machine);
        speaker_open();
        try {
            program();
        } catch (const program_end& end) {
            code = end.code;
            if (end.run_time_error) {
                report = "run-time error " + std::to_string(end.code);
                if (!end.detail.empty()) report += ": " + end.detail;
            }
        } catch (const terminal_lost&) {
            code = 1;
            report = "the terminal closed";
        } catch (const std::exception& failure) {
            code = 1;
            report = std::string("internal error: ") + failure.what();
        }
    }
    if (!report.empty()) std::fprintf(stderr, "%s: %s\n", program_name, report.c_str());
    return code;
}
