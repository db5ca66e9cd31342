// Runs a program of ours in the Windows console: the screen and keyboard,
// the speaker, the printer and the clock.
#pragma once

#include <string>
#include <vector>

#include "kit/command_line.h"
#include "kit/store.h"
#include "kit/table_option.h"

// Sets up the console device with the table at `table_path`, runs `program`,
// and gives the console back on every way out (normal end, end_program,
// run-time error, Ctrl-C, Ctrl-Break, the window closed, log-off). Returns
// the exit code; a run-time error prints its report line on stderr after the
// console is back. When standard input or output is not a console, prints
// one line on stderr and returns non-zero without drawing.
int run_on_console(void (*program)(), const char* program_name, const std::wstring& table_path = L"pfile.dat");
// The same with the table kept in `store`.
int run_on_console(void (*program)(), const char* program_name, kit::table_store& store);

// Reads wmain's arguments as the terminal's programs read theirs
// (kit/command_line.h: --help, --version, --table and the errors, with
// TUTOR_TABLE, else the installer's table folder (machine_settings.h); /? is
// --help) and prints what they answer. False when the
// program is not to start; `exit_code` then says how it ends.
// `chosen`, when given, gets the options as given.
bool read_windows_command_line(const kit::program_command_line& program, int argc, wchar_t** arguments,
                               kit::table_command_line& line, int& exit_code,
                               std::vector<kit::chosen_option>* chosen = nullptr);

// Writes a UTF-8 text on standard output or standard error: through the
// console as UTF-16 when the stream is one, as UTF-8 bytes otherwise.
void write_stream_text(const std::string& utf8, bool to_stderr);
