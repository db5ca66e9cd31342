// Runs a program of ours in the Windows console: the screen and keyboard,
// the speaker, the printer and the clock.
#pragma once

// Sets up the console device, runs `program`, and gives the console back on
// every way out (normal end, end_program, run-time error, Ctrl-C, Ctrl-Break,
// the window closed, log-off). Returns the exit code; a run-time error
// prints its report line on stderr after the console is back. When standard
// input or output is not a console, prints one line on stderr and returns
// non-zero without drawing.
int run_on_console(void (*program)(), const char* program_name);
