// scoreclean --restore: brings back one of the tables that resets kept
// beside the table (<name>.YYYY-MM-DD-HHMMSS~, kit/table_copies.h, newest
// first; those dated after now last), after it has been shown and the
// teacher has said yes, and only when it is a table a game could have
// written. It goes back through the normal
// save, so the table it replaces is kept as a backup in turn, under the
// same lock and in-place rules as a reset.
//
// The dialogue is line by line on standard input and output, so that it
// works in any terminal, over ssh, and from a script:
//
//   Backups of pfile.dat, newest first:
//     1  2026-12-25 10:49:22  pfile.dat.2026-12-25-104922~
//   Which one to bring back? (1-1, N for none)
//   ... its ten entries ...
//   Bring it back as pfile.dat? (Y/N)
//
// With --yes the newest dated up to now is brought back without a question.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/store.h"

// The time a dated backup's name carries, as "2026-12-25 10:49:22" (with
// " (2)" for the second of its second); empty when the name is no dated backup.
std::string backup_time_shown(const std::string& path);

// How a backup that could not be read was reported: the line's reason and
// the exit status (a run-time error number).
struct backup_failure {
    std::string reason;
    int code = 0;
};

// What the dialogue uses from outside: the lines typed (nothing at the end
// of the input), standard output and error, and the reading of a backup
// (its bytes and size; nothing, with why, when it cannot be read).
struct restore_io {
    std::function<std::optional<std::string>()> read_line;
    std::function<void(const std::string&)> out;
    std::function<void(const std::string&)> err;
    std::function<std::optional<kit::found_table>(const std::string& path, backup_failure& why)> read_backup;
};

// Exit statuses besides 0 (brought back, or nothing done on the teacher's
// no): 2 there is no backup (or --yes finds only ones dated after now), 100
// the backup is no table a game could have written; the error
// number of a failed read or save (5 for a table that stayed busy).
constexpr int restore_no_backup = 2;
constexpr int restore_damaged_backup = 100;

// The whole dialogue for the table named `table_name` and its `backups`
// (their paths, in any order), run on the current device (the save waits for a busy
// table on its clock); returns the exit status.
int restore_dialogue(const std::string& table_name, const std::vector<std::string>& backups, bool yes,
                     const restore_io& io);
