#include "platform/windows/console_program.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "kit/console.h"
#include "platform/windows/console_device.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/wave_speaker.h"

namespace {

// Ctrl-C, Ctrl-Break, the window's close button, log-off and shut-down
// arrive on a thread of their own: the console is put back there and the
// program ends as the console would have ended it.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            close_console_screen();
            wave_speaker_close();
            ExitProcess(STATUS_CONTROL_C_EXIT);
        default:
            return FALSE;
    }
}

// Restores the console and the speaker on every way out of run_on_console.
struct console_guard {
    ~console_guard() {
        SetConsoleCtrlHandler(on_console_event, FALSE);
        close_console_screen();
        wave_speaker_close();
        set_device(nullptr);
    }
};

void report(const char* program_name, const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program_name, line.c_str());
    std::fflush(stderr);
}

}  // namespace

int run_on_console(void (*program)(), const char* program_name) {
    SetConsoleCtrlHandler(on_console_event, TRUE);
    if (std::string problem = open_console_screen(); !problem.empty()) {
        SetConsoleCtrlHandler(on_console_event, FALSE);
        report(program_name, problem);
        return 1;
    }
    console_device machine;
    int code = 0;
    std::string failure;
    {
        console_guard guard;
        set_device(&machine);
        wave_speaker_open();
        try {
            program();
        } catch (const program_end& end) {
            code = end.code;
            if (end.run_time_error) {
                failure = "run-time error " + std::to_string(end.code);
                if (!end.detail.empty()) failure += ": " + end.detail;
            }
        } catch (const console_lost&) {
            code = 1;
            failure = "the console closed";
        } catch (const std::exception& e) {
            code = 1;
            failure = std::string("internal error: ") + e.what();
        }
    }
    if (!failure.empty()) report(program_name, failure);
    return code;
}
