// Figures of the terminal's work, for the benchmarks in bench/. Off unless
// the environment variable TUTOR_STATS names a file; then every present and
// every delay is logged with its time, and the log is written to that file
// when the program ends:
//
//   P <monotonic ns> <cells changed>     a present, after its refresh
//   D <monotonic ns> <milliseconds>      a delay, before it waits
//
// TUTOR_FULL_REDRAW=1 makes every present redraw the whole screen, to
// compare what sending only the changed cells saves.
#pragma once

// Whether TUTOR_STATS is set; read once.
bool stats_on();
// Whether each present is to redraw the whole screen; read once.
bool full_redraw_wanted();
void stats_note_present(int changed_cells);
void stats_note_delay(int ms);
