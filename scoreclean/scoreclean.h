// scoreclean: after a yes-or-no question, replaces pfile.dat in the current
// directory with the ten default entries and lists them as read back.
#pragma once

#include <functional>
#include <string>

#include "game/high_score_file.h"
#include "kit/store.h"

void scoreclean_main();

// Without a terminal (--list, --yes): the table as UTF-8 text, one line an
// entry (rank, name, score), as read from the file; and the reset, which
// keeps the old table as <name>~ first. Both wait for a busy table as the
// screen does, without a notice.
std::string high_score_table_text(const high_score_table& table);
kit::store_result list_high_score_text(std::string& text, const std::function<void()>& on_busy = {});
// Keeps the old table as <name>~ and as a dated <name>.<stamp>~ (the newest
// seven stay); either is enough.
kit::store_result reset_high_score_file_keeping_old(const std::function<void()>& on_busy = {});

// What a run without a screen prints, and its exit status.
struct screenless_run {
    std::string out;  // for standard output
    std::string err;  // for standard error: the report line of a failure
    int exit_code = 0;
};
// --yes and --list on the installed device: the reset (keeping the old table
// as <name>~ and dated), then the list; `table_name` is how the table is named
// in the confirmation, which says where the old table was kept. A failure
// gives the report line of the screen's run, and its error number is the exit
// status. While the table is busy, `say_now` gets a line for standard error
// at once (after a second, as the screen says it).
screenless_run run_scoreclean_without_screen(bool reset, bool list, const std::string& table_name,
                                             const std::function<void(const std::string&)>& say_now = {});

// --remove N on the installed device: the entry at place N taken out (the
// old table kept first, as by the reset), said with where the old table
// went, then the list when `list`; a failure as the reset's.
screenless_run remove_entry_without_screen(int place, bool list, const std::string& table_name,
                                           const std::function<void(const std::string&)>& say_now = {});

// The list of the ten entries as read from pfile.dat, drawn into the current
// (yellow on blue) window; a file that cannot be read stops the program with
// the run-time error report.
void list_high_score_file();
