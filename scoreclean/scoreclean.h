// scoreclean: after a yes-or-no question, replaces pfile.dat in the current
// directory with the ten default entries and lists them as read back.
#pragma once

void scoreclean_main();

// The list of the ten entries as read from pfile.dat, drawn into the current
// (yellow on blue) window; a file that cannot be read stops the program with
// the run-time error report.
void list_high_score_file();
