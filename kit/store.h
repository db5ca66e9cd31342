// The store of the high-score table: where the bytes of pfile.dat are kept.
//
// The record format, the default table and the merge are the game's pure
// code (game/high_score_file); a store only keeps, locks and replaces the
// file's bytes, and appends lines to the record file beside it. Each edition
// has its own (a POSIX file, a Windows file, the browser's storage); the
// tests' fake device keeps the bytes in memory. A store says what it can do
// (capabilities()), so that no screen claims a backup or a record line that
// its store does not keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// The whole file as it is stored.
using table_bytes = std::vector<std::uint8_t>;

enum class file_outcome {
    ok,
    missing,       // no file
    too_short,     // fewer than ten records (decided by the reader of the bytes)
    read_failed,   // could not be opened or read
    write_failed,  // could not be created, written, flushed or put in place
    busy,          // another program holds the table's lock; nothing was read or changed
    refused,       // the name leads to no table file (a device, a FIFO, a folder, a
                   // symbolic link that leads nowhere, or through a link a file that
                   // is not a whole table); nothing was read or written
};

// What the system said, in terms every edition shares.
enum class store_fault { none, not_found, path_not_found, access_denied, no_space, other };

// The table as the store found it.
struct found_table {
    table_bytes bytes;       // its bytes; of a file far larger than any table, only the start
    std::uint64_t size = 0;  // its whole size
};

// What a change decides about the table it is given: new bytes, or none to
// leave the table as it is; or a verdict that what it was given is no table
// (too_short, refused), after which nothing is written, the record line
// neither.
struct table_change {
    std::optional<table_bytes> bytes;
    file_outcome verdict = file_outcome::ok;
    std::string reason;  // with a verdict: why, in words for the screen

    static table_change keep() { return {}; }
    static table_change replace(table_bytes bytes) { return {std::move(bytes), file_outcome::ok, {}}; }
    static table_change reject(file_outcome verdict, std::string reason) {
        return {std::nullopt, verdict, std::move(reason)};
    }
};

// What is in the table's place after an update.
enum class table_state {
    absent,     // there was no table, and none was made
    as_before,  // the table is as it was (nothing written, or a failure before anything was)
    replaced,   // the new bytes are in place
    uncertain,  // a write into the file itself failed, and so did putting the old
                // bytes back: the file may hold the new bytes, or part of them
};

struct store_result {
    store_result() = default;
    store_result(file_outcome outcome_, store_fault fault_ = store_fault::none, std::string reason_ = {})
        : outcome(outcome_), fault(fault_), reason(std::move(reason_)) {}

    file_outcome outcome = file_outcome::ok;
    store_fault fault = store_fault::none;
    std::string reason;  // the system's message ("Permission denied"); empty when ok
    table_state table = table_state::as_before;
    // The old table was kept before it was replaced (update_request::keep_old),
    // under this name (as shown in messages).
    bool kept_old = false;
    std::string kept_as;
    // The record line asked for was appended; when one was asked for and was
    // not, why (a record that could not be written changes nothing else).
    bool record_written = false;
    std::string record_failure;

    bool ok() const { return outcome == file_outcome::ok; }
    bool operator==(file_outcome other) const { return outcome == other; }
};

// How one change of the table is made. Every field has the plain meaning as
// its default; a store that cannot do what a field asks says so in its
// capabilities() and does the rest.
struct update_request {
    // Read the file first (change gets its bytes); false when it is to be
    // replaced whatever it holds.
    bool read_first = true;
    // false: when another program holds the lock, give `busy` at once; the
    // caller waits on its own clock and tries again.
    bool wait_for_lock = true;
    // Through a symbolic link, only a file of exactly this many bytes is
    // changed (anything else is `refused`); 0 lets any regular file be.
    std::size_t linked_size = 0;
    // Before the file is replaced, keep its old bytes under its name with a
    // "~" after it (needs read_first). With `backup_stamp` (such as
    // "2026-12-25-104922") they are also kept as <name>.<stamp>~, of which the
    // newest `backups_kept` stay; where the "~" copy cannot be replaced (it
    // belongs to another account in a sticky folder), the dated one is enough.
    // A failure to keep them is a failure of the change.
    bool keep_old = false;
    std::string backup_stamp;
    int backups_kept = 7;
    // One line (with its line end) for the record file beside the table,
    // appended under the same lock when the change was made or left the table
    // as it is; not after a failure or a verdict (empty: no record). A record
    // file that does not exist yet, or is empty, starts with `record_header`.
    std::string record_line;
    std::string record_header;
    // A finished game of a game the store issued (issue_game()): its id and
    // the answers as typed, one list of fields a problem, in order; they go
    // with its record line, so that the class server can count them itself.
    std::string game_id;
    std::vector<std::vector<std::string>> game_answers;
};

// A game a class server issued when it began: its id, used once, and the
// seed its problems are drawn from (kit/random_draw.h).
struct issued_game {
    std::string id;
    std::uint32_t seed = 0;
};

// What a store can do.
struct store_capabilities {
    bool lock = false;         // held against other programs: an update may hear `busy`
    bool keeps_old = false;    // update_request::keep_old keeps the old table
    bool record_file = false;  // record lines are kept
    // A game that the table refused (busy, unwritable or unreadable) still
    // leaves its line in the record beside it (Windows).
    bool records_refused_games = false;
};

class table_store {
   public:
    virtual ~table_store() = default;

    // The name shown in messages, e.g. "pfile.dat".
    virtual std::string name() const = 0;
    virtual store_capabilities capabilities() const = 0;

    // Under the table's lock, held against every other program that changes
    // it: reads the table (nullopt when there is none, or with `read_first`
    // false) and calls `change` with it. When `change` gives bytes, they
    // replace the table at once: a reader sees the old bytes or the new,
    // never a mix.
    //
    // `change` may be called more than once: when the table turns out to
    // have changed between the read and the write (another program replaced
    // the file, a server's copy has a newer version), the store reads again
    // and asks again, and only the last answer counts. So `change` depends on
    // what it is given, and on nothing it changed itself.
    using change_fn = std::function<table_change(const std::optional<found_table>& current)>;
    virtual store_result update(const change_fn& change, const update_request& request = {}) = 0;

    // One line for the record file, the table left alone (not even locked):
    // under the record file's own lock, beside the table, which need not
    // exist; never beside a name that leads to no table. A store without a
    // record file gives ok and record_written false.
    virtual store_result append_record(const std::string& line, const std::string& header) {
        (void)line;
        (void)header;
        return {};
    }

    // A game begun: a store that checks results (the class server's) issues
    // it, with the seed of its problems; nothing from any other store, or
    // when the server cannot be asked (the game is then played away from it).
    virtual std::optional<issued_game> issue_game() { return std::nullopt; }
};

}  // namespace kit
