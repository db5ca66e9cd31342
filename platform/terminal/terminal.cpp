#include "platform/terminal/terminal.h"

#include <signal.h>

#include <cstdio>

#include "kit/utf8.h"
#include "platform/common/machine_program.h"
#include "platform/common/run_program.h"
#include "platform/terminal/real_device.h"
#include "platform/terminal/speaker.h"
#include "platform/terminal/terminal_screen.h"

using kit::terminal_safe_text;

namespace {

// Every signal whose default action ends the program (SIGKILL and SIGSTOP
// cannot be caught; ncurses keeps SIGTSTP and SIGWINCH), and the real-time
// signals, which end it too.
constexpr int ending_signals[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                  SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// What each signal did before, to hand it back (the sanitizers' reports of
// a fault keep working).
struct sigaction previous_actions[NSIG];

template <typename F>
void for_each_ending_signal(F f) {
    for (int s : ending_signals) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

// Whether the signal is a fault of the program's own instruction (a bad
// address, a bad instruction, a division by zero): the kernel raised it for
// that instruction, which runs again when the handler returns. The same
// signal sent with kill, and every signal the terminal's driver sends for a
// typed Ctrl-C or Ctrl-\ (si_code SI_KERNEL), is no fault.
bool is_fault(int signal_number, const siginfo_t* info) {
    const bool fault_signal =
        signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL || signal_number == SIGFPE;
    return fault_signal && info != nullptr && info->si_code > 0;
}

// Puts the terminal back, then lets the signal do what it did before: every
// signal but a fault ends the program as it would have (exit status 128 +
// signal); a fault happens again when the handler returns, and meets the
// handler it had before (the sanitizers' report, or the core dump).
void on_ending_signal(int signal_number, siginfo_t* info, void*) {
    restore_terminal_in_signal_handler();
    sigaction(signal_number, &previous_actions[signal_number], nullptr);
    if (!is_fault(signal_number, info)) raise(signal_number);
}

void on_continue(int) { resume_keypad_in_signal_handler(); }

void catch_ending_signals() {
    struct sigaction action {};
    action.sa_sigaction = on_ending_signal;
    action.sa_flags = SA_SIGINFO;
    sigfillset(&action.sa_mask);
    // A signal ignored by whoever started the program (nohup, a job started
    // in the background by a script) stays ignored: caught, it would put the
    // terminal back and then do nothing, and the program would run on unseen.
    for_each_ending_signal([&](int s) {
        sigaction(s, nullptr, &previous_actions[s]);
        if (previous_actions[s].sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
    });
    struct sigaction resume {};
    resume.sa_handler = on_continue;
    resume.sa_flags = SA_RESTART;
    sigemptyset(&resume.sa_mask);
    sigaction(SIGCONT, &resume, nullptr);
    // A file-size limit (ulimit -f) makes a write fail instead of ending the
    // program: a save then fails as on a full disk, and says so.
    signal(SIGXFSZ, SIG_IGN);
}

void release_ending_signals() {
    for_each_ending_signal([](int s) { sigaction(s, &previous_actions[s], nullptr); });
    signal(SIGCONT, SIG_DFL);
}

// Restores the terminal and the speaker on every way out of run_on_terminal.
struct terminal_guard {
    ~terminal_guard() {
        close_terminal_screen();
        speaker_close();
        release_ending_signals();
    }
};

// Runs `program` on `machine` in the terminal.
int run_with_device(void (*program)(), const char* program_name, real_device& machine) {
    // The handlers are in place before ncurses starts, so that it leaves
    // these signals to us (it still handles resize and suspend).
    catch_ending_signals();
    if (std::string problem = open_terminal_screen(); !problem.empty()) {
        release_ending_signals();
        std::fprintf(stderr, "%s: %s\n", program_name, terminal_safe_text(problem).c_str());
        return 1;
    }
    program_outcome outcome;
    {
        terminal_guard guard;
        speaker_open();
        outcome = run_program(machine, program);
    }
    if (!outcome.report.empty())
        std::fprintf(stderr, "%s: %s\n", program_name, terminal_safe_text(outcome.report).c_str());
    return outcome.code;
}

}  // namespace

int run_on_terminal(void (*program)(), const char* program_name, const std::string& table_path) {
    real_device machine(table_path);
    return run_with_device(program, program_name, machine);
}

int run_on_terminal(void (*program)(), const char* program_name, kit::table_store& store) {
    real_device machine(store);
    return run_with_device(program, program_name, machine);
}

int run_on_machine(void (*program)(), const char* program_name, const std::string& table_path) {
    return run_on_terminal(program, program_name, table_path);
}
