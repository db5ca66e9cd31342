// The high-score file pfile.dat as the game reads and changes it: the
// read-merge-write expressed over the device's table store, which keeps,
// locks and replaces the file itself. Its bytes, the merge and the check of
// a table are the record layer's (record/score_table.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/device.h"
#include "kit/store.h"
#include "record/score_table.h"

// Reads the ten records of the file.
kit::store_result load_high_score_table(high_score_table& table, const std::function<void()>& on_busy = {});

// While another program holds the table's lock, a change tries again every
// twentieth of a second on the device's steady clock; after a second it calls its
// `on_busy` once (a notice on the screen), after fifteen it gives up with
// `busy`, the table untouched.
constexpr int table_busy_notice_ms = 1000;
constexpr int table_busy_limit_ms = 15000;
constexpr int table_busy_retry_ms = 50;
kit::store_result change_table_waiting(const kit::table_store::change_fn& change, kit::update_request request,
                                       const std::function<void()>& on_busy);

// Replaces the file with the ten entries, under the lock: a regular file of
// any content, but through a symbolic link only a whole table. With
// `keep_old` the old file is kept first as <name>~ and as <name>.YYYY-MM-DD-HHMMSS~
// (the device's date and time), of which the last seven stay. The record
// file is left alone.
kit::store_result save_high_score_table(const high_score_table& table, const std::function<void()>& on_busy = {},
                                        bool keep_old = false);

// Takes the entry at `place` out of the table (remove_score_record), under
// the lock, keeping the old table first as save_high_score_table does; only
// a whole table is changed (too_short or refused otherwise). `removed` gets
// the entry taken out.
kit::store_result remove_high_score_entry(int place, score_record& removed, const std::function<void()>& on_busy = {});

// Read-merge-write under the lock: reads the table (the defaults when the
// file is missing, and `file_was_missing` is then true), lets `merge` change
// it and say whether to save, and saves when it says so; `record_line` goes
// to the record file beside the table under the same lock. Returns the first
// failure, or ok. Only a whole table (exactly 2580 bytes) is merged: a
// shorter file is too_short, a longer one refused, and either is left as it is.
// Where the store records refused games (store_capabilities), a game kept out
// by a busy, unwritable or unreadable table still gets its record line.
// A finished game of an issued game gives its id and answers too
// (kit::update_request).
kit::store_result update_high_score_table(
    const std::function<bool(high_score_table& table, bool file_was_missing)>& merge,
    const std::function<void()>& on_busy = {}, const std::string& record_line = {}, const std::string& game_id = {},
    const std::vector<std::vector<std::string>>& game_answers = {});

// A finished game's line in the record file (kit/activity_record.h): date,
// time, the name quoted in UTF-8, right answers, score, seconds played, then
// the game's kind, the 14 problems asked and the account. A name that begins
// as a spreadsheet formula does (= + - @) starts with an apostrophe there.
std::string game_record_line(const kit::clock_reading& when, const std::string& name, int right_answers, int score,
                             long seconds_played, const std::string& account);

// Record-by-record reading of the file, as the game's merge and scoreclean's
// list read it: read once, then records 1 to 10 in sequence.
struct high_score_reader {
    kit::table_bytes bytes;
    int records_read = 0;
};
kit::store_result open_high_score_file(high_score_reader& reader, const std::function<void()>& on_busy = {});
// The next record; too_short when the file ends before it is whole.
kit::file_outcome read_score_record(high_score_reader& reader, score_record& record);

// The run-time error number for a failed outcome: 2 file not found, 3 path
// not found, 5 access denied, 100 disk read error, 101 disk write error.
int file_error_number(const kit::store_result& result);
// One line for the run-time error report, such as "pfile.dat: cannot write: No space left on device";
// `reading` when the failure stopped a read (a busy table could not be read).
std::string describe_file_failure(const kit::store_result& result, bool reading = false);

// The table's name for a screen, in code page 437: empty for pfile.dat in the
// current folder, which the screens name in their own words; otherwise the
// name it was given (a path such as /srv/class/pfile.dat), its start left out
// for "..." where it is longer than `width`.
std::string shown_table_path(std::size_t width);
