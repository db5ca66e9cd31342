// Runs a program of ours in the browser page: the canvas, the keyboard, the
// speaker, the print dialog, the clock and the table in IndexedDB.
#pragma once

#include "kit/console.h"

namespace web {

// Sets up the web device and the table's folder, runs `program`, and shows
// the page's closing screen on every way out (normal end, end_program,
// run-time error). Returns the exit code; a run-time error is reported on
// the closing screen and the console as "<program_name>: run-time error N".
int run_in_browser(void (*program)(), const char* program_name);

// Ends the program from deep inside (the web device's `end`): shows the
// closing screen with the report line and leaves the program waiting for
// nothing, without unwinding it; never returns.
[[noreturn]] void end_in_browser(const kit::program_end& end);

}  // namespace web
