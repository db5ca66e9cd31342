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

// Reads the table's place from the command line and TUTOR_TABLE (the option
// wins), then runs `program` as run_on_console does; wrong arguments print a
// usage line and return 2.
int run_program_with_table_option(void (*program)(), const char* program_name);

// Writes one line on stderr: through the console as UTF-16 when stderr is
// one, as UTF-8 bytes otherwise.
void report_line(const std::string& utf8_line);
