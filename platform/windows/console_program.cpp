#include "platform/windows/console_program.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kit/console.h"
#include "kit/table_option.h"
#include "kit/utf8.h"
#include "platform/common/read_command_line.h"
#include "platform/common/run_program.h"
#include "platform/windows/console_device.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/machine_settings.h"
#include "platform/windows/wave_speaker.h"
#include "platform/windows/win_table_store.h"
#include "platform/windows/windows_command_line.h"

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
            // ExitProcess unwinds no stack, so console_guard never runs on this path; that is why
            // the screen is closed just before.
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
    }
};

void report(const char* program_name, const std::string& line) {
    write_stream_text(std::string(program_name) + ": " + terminal_safe_text(line) + "\n", true);
}

}  // namespace

void write_stream_text(const std::string& outside_text, bool to_stderr) {
    // Names, paths and messages from outside come here too: no control byte
    // reaches the console (a console with VT processing would act on it).
    const std::string utf8 = terminal_safe_text(outside_text, true);
    HANDLE stream = GetStdHandle(to_stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so it tells a console from a file or pipe;
    // the mode itself is not used.
    if (GetConsoleMode(stream, &mode)) {
        std::wstring text;
        for (wchar_t c : wide_of(utf8)) {
            // "a\nb" goes out as "a\r\nb", so the next line starts at the left edge whatever the
            // console's output mode.
            if (c == L'\n') text += L'\r';
            text += c;
        }
        DWORD written = 0;
        WriteConsoleW(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    FILE* file = to_stderr ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), file);
    std::fflush(file);
}

bool read_windows_command_line(const program_command_line& program, int argc, wchar_t** arguments,
                               table_command_line& line, int& exit_code, std::vector<chosen_option>* chosen) {
    std::vector<std::string> words{program.name};
    for (int i = 1; i < argc; ++i) words.push_back(utf8_of(arguments[i]));
    words = windows_arguments(std::move(words));
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const command_line_outcome outcome = read_command_line(program, static_cast<int>(words.size()), argv.data());
    if (!outcome.out.empty()) write_stream_text(outcome.out, false);
    if (!outcome.err.empty()) write_stream_text(outcome.err, true);
    exit_code = outcome.exit_code;
    if (!outcome.start) return false;
    if (chosen) *chosen = outcome.chosen;
    std::string variable;
    if (const wchar_t* value = _wgetenv(L"TUTOR_TABLE")) variable = utf8_of(value);
    // Else the table folder the installer names, else the current folder.
    if (variable.empty()) variable = utf8_of(machine_table_path(read_machine_settings()));
    line = table_choice(outcome.chosen, variable.empty() ? nullptr : variable.c_str());
    if (const std::string conflict = option_conflict(line); !conflict.empty()) {
        const command_line_outcome refused = refused_command_line(program, conflict);
        write_stream_text(refused.err, true);
        exit_code = refused.exit_code;
        return false;
    }
    return true;
}

namespace {

int run_on_device(console_device& machine, void (*program)(), const char* program_name) {
    // Registered before the screen opens: an event arriving during the opening waits for the
    // screen's lock, then restores the console.
    SetConsoleCtrlHandler(on_console_event, TRUE);
    if (std::string problem = open_console_screen(); !problem.empty()) {
        // No guard exists yet on this path, so the handler is removed by hand.
        SetConsoleCtrlHandler(on_console_event, FALSE);
        report(program_name, problem);
        return 1;
    }
    program_outcome outcome;
    {
        // The inner block ends the guard before the report below, which would otherwise land in
        // the hidden buffer and could be overwritten by the restored text.
        console_guard guard;
        wave_speaker_open();
        outcome = run_program(machine, program);
    }
    if (!outcome.report.empty()) report(program_name, outcome.report);
    return outcome.code;
}

}  // namespace

int run_on_console(void (*program)(), const char* program_name, const std::wstring& table_path) {
    console_device machine(table_path);
    return run_on_device(machine, program, program_name);
}

int run_on_console(void (*program)(), const char* program_name, kit::table_store& store) {
    console_device machine(store);
    return run_on_device(machine, program, program_name);
}
