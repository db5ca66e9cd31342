// The store of the high-score table: where the bytes of pfile.dat are kept.
//
// The record format, the default table and the merge are the game's pure
// code (game/high_score_file); a store only keeps, locks and replaces the
// file's bytes. Each edition has its own (a POSIX file, a Windows file, the
// browser's storage); the tests' fake device keeps the bytes in memory.
#pragma once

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
};

// What the system said, in terms every edition shares.
enum class store_fault { none, not_found, path_not_found, access_denied, no_space, other };

struct store_result {
    file_outcome outcome = file_outcome::ok;
    store_fault fault = store_fault::none;
    std::string reason;  // the system's message ("Permission denied"); empty when ok
    bool ok() const { return outcome == file_outcome::ok; }
    bool operator==(file_outcome other) const { return outcome == other; }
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
};

}  // namespace kit
