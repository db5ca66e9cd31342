#include "platform/windows/console_program.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "kit/console.h"
#include "platform/command_line.h"
#include "platform/windows/console_device.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/table_option.h"
#include "platform/windows/wave_speaker.h"
#include "platform/windows/win_table_store.h"

using namespace kit;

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
            // The sound device and the timer's period go with the process.
            close_console_screen();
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

void report(const char* program_name, const std::string& line) { report_line(std::string(program_name) + ": " + line); }

}  // namespace

void report_line(const std::string& utf8_line) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(err, &mode)) {
        const std::wstring text = wide_of(utf8_line) + L"\r\n";
        DWORD written = 0;
        WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string text = utf8_line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

int run_program(void (*program)(), const program_command_line& command_line, int argc, wchar_t** arguments) {
    const table_choice choice =
        choose_table(std::vector<std::wstring>(arguments + (argc > 0 ? 1 : 0), arguments + argc), table_variable());
    if (!choice.problem.empty()) {
        std::fputs((std::string(command_line.name) + ": " + choice.problem + "\n" + usage_text(command_line)).c_str(),
                   stderr);
        return exit_bad_command_line;
    }
    std::vector<std::string> words{command_line.name};
    for (const std::wstring& a : choice.other) words.push_back(utf8_of(a));
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const command_line_outcome outcome = read_command_line(command_line, static_cast<int>(words.size()), argv.data());
    print_command_line_texts(outcome);
    if (!outcome.start) return outcome.exit_code;
    return run_on_console(program, command_line.name, choice.path);
}

int run_on_console(void (*program)(), const char* program_name, const std::wstring& table_path) {
    SetConsoleCtrlHandler(on_console_event, TRUE);
    if (std::string problem = open_console_screen(); !problem.empty()) {
        SetConsoleCtrlHandler(on_console_event, FALSE);
        report(program_name, problem);
        return 1;
    }
    console_device machine(table_path);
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
