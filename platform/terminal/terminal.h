// Runs a program of ours on the real machine: the terminal through ncursesw,
// the keyboard, the speaker, the printer and the clock.
#pragma once

#include <string>

#include "kit/store.h"

// Sets up the real device, runs `program`, and restores the terminal on every
// way out (normal end, end_program, run-time error, signals). Returns the exit
// code; a run-time error prints its report line on stderr after the restore.
// When stdin or stdout is not a terminal, or TERM is unusable, prints one
// line on stderr and returns non-zero without drawing.
// The table is kept in the file `table_path`.
int run_on_terminal(void (*program)(), const char* program_name, const std::string& table_path = "pfile.dat");
// The same with the table kept in `store`.
int run_on_terminal(void (*program)(), const char* program_name, kit::table_store& store);
