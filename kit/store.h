// The store of the high-score table: where the bytes of pfile.dat are kept.
//
// The record format, the default table and the merge are the game's pure
// code (game/high_score_file); a store only keeps, locks and replaces the
// file's bytes. Each edition has its own (a POSIX file, a Windows file, the
// browser's storage); the tests' fake device keeps the bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

struct store_result {
    file_outcome outcome = file_outcome::ok;
    store_fault fault = store_fault::none;
    std::string reason;  // the system's message ("Permission denied"); empty when ok
    // Whether the line for the record file (update_request::record_line) was
    // appended; a record that could not be written changes nothing else.
    bool record_written = false;
    bool ok() const { return outcome == file_outcome::ok; }
    bool operator==(file_outcome other) const { return outcome == other; }
};

// How one change of the table is made. Every field has the plain meaning as
// its default, so an edition whose store ignores a field still does the right
// thing for the tutor: it only waits, or keeps no record.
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
    // "~" after it (needs read_first; a failure to keep them is a failure of
    // the change).
    bool keep_old = false;
    // One line (with its line end) for the record file beside the table,
    // appended under the same lock whether the table changes or not (empty:
    // no record). A record file that does not exist yet, or is empty, starts
    // with `record_header`.
    std::string record_line;
    std::string record_header;
};

class table_store {
   public:
    virtual ~table_store() = default;

    // The name shown in messages, e.g. "pfile.dat".
    virtual std::string name() const = 0;

    // The file's bytes; `missing` when there is none.
    virtual store_result read(table_bytes& bytes) = 0;

    // Under the table's lock, held against every other program that changes
    // it: reads the file (nullopt when there is none) and calls `change` with
    // it. When `change` returns bytes, they replace the file at once: a reader
    // sees the old bytes or the new, never a mix. With `read_first` false the
    // file is not read (`change` gets nullopt), so that an unreadable file can
    // still be replaced.
    using change_fn = std::function<std::optional<table_bytes>(const std::optional<table_bytes>& current)>;
    virtual store_result update(const change_fn& change, bool read_first = true) = 0;

    // The same with the rules of `request`. A store that has no lock to wait
    // for, no links and no record file can leave this as it is.
    virtual store_result update_table(const change_fn& change, const update_request& request) {
        return update(change, request.read_first);
    }
};

}  // namespace kit
