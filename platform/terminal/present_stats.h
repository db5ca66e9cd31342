// The log of the terminal's work for the benchmarks in bench/, kept by the
// test variant tutor_testing (figures_device.h), never by the installed
// programs. Off unless the environment variable TUTOR_STATS names a file;
// then every present and every delay is logged with its time, and the log
// is written to that file when the program ends:
//
//   P <monotonic ns> <cells changed>     a present, after its refresh
//   D <monotonic ns> <milliseconds>      a delay, before it waits
#pragma once

// Whether TUTOR_STATS is set; read once.
bool stats_on();
void stats_note_present(int changed_cells);
void stats_note_delay(int ms);
