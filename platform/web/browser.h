// Runs a program of ours in the browser page: the canvas, the keyboard, the
// speaker, the print dialog, the clock and the table in IndexedDB.
#pragma once

namespace web {

// Sets up the web device and the table's folder, runs `program`, and shows
// the page's closing screen on every way out (normal end, end_program,
// run-time error). Returns the exit code; a run-time error is reported on
// the closing screen and the console as "<program_name>: run-time error N".
int run_in_browser(void (*program)(), const char* program_name);

}  // namespace web
