// Runs a program of ours in the Windows console: the screen and keyboard,
// the speaker, the printer and the clock.
#pragma once

#include <string>

// Sets up the console device with the table at `table_path`, runs `program`, and gives the console back on
// every way out (normal end, end_program, run-time error, Ctrl-C, Ctrl-Break,
// the window closed, log-off). Returns the exit code; a run-time error
// prints its report line on stderr after the console is back. When standard
// input or output is not a console, prints one line on stderr and returns
// non-zero without drawing.
int run_on_console(void (*program)(), const char* program_name, const std::wstring& table_path = L"pfile.dat");

struct program_command_line;

// Reads the command line: --table and TUTOR_TABLE (the option wins) for the
// table's place, the rest as `command_line` says (--help, --version, the
// errors with their usage line and exit code 2). Then runs `program` as
// run_on_console does.
// `argc` and `arguments` are wmain's.
int run_program(void (*program)(), const program_command_line& command_line, int argc, wchar_t** arguments);

// Writes one line on stderr: through the console as UTF-16 when stderr is
// one, as UTF-8 bytes otherwise.
void report_line(const std::string& utf8_line);
