// The calls of an operating system that the table's save stands on.
//
// The save itself (lock, re-check, read, merge, temporary file, flush,
// replace, flush the folder, the record line, the old table kept, the write
// in place) is written once, in file_table_store; each system gives only
// these calls, each a thin wrapper of its own. A call that fails says so
// with the system's words (a `failure`); none of them decides what the save
// does next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/store.h"

namespace table_files {

// An open file of the system (a descriptor, a handle), or none.
using file_ref = std::intptr_t;
inline constexpr file_ref no_file = -1;

// What the system said when a call failed.
struct failure {
    kit::store_fault fault = kit::store_fault::other;
    std::string reason;  // its message, such as "Permission denied"
};
using maybe_failure = std::optional<failure>;

// Where the table is: the name itself, or the end of the symbolic links it
// starts (where the system follows them itself, always the name).
struct place {
    std::string path;     // as the system's calls take it (UTF-8 on Windows)
    bool linked = false;  // reached through a symbolic link
};

// What opening the table found. `stale`: a table held open from the start
// is no longer the file its name leads to (it was replaced meanwhile), and
// a change fails as a write would.
struct opened {
    // busy: another program holds the file open without sharing it (Windows),
    // which is waited out as a held lock is.
    enum kind_of { file, missing, again, refused, stale, busy, failed } kind = failed;
    file_ref ref = no_file;
    bool writable = true;  // open for writing too; else for reading only
    failure why;           // with refused (why.reason says what the name leads to), stale and failed
};

// stalled: the lock is held by a program that is stopped (a pupil may stop
// their own tutor inside its save, for ever), which holds up nobody: the
// change goes on without the lock, and checks just before it writes that the
// table is still as it read it.
enum class lock_kind { locked, busy, stalled, failed };

// What putting a prepared file under a name did.
struct put {
    enum kind_of {
        done,
        in_place,  // a replacement would lose the table's owner, group, mode or
                   // access list, or the folder forbids it: write into the file itself
        taken,     // the name was taken meanwhile (only where no file was to be replaced)
        failed,
    } kind = failed;
    failure why;
};

class os_calls {
   public:
    virtual ~os_calls() = default;

    // Where the table named `name` is now.
    virtual place locate(const std::string& name) = 0;
    // Opens the regular file at `where`, for reading and writing, or (when it
    // is write-protected and `may_read_only`) for reading only; never follows
    // a link put at `where` meanwhile and never blocks on a FIFO. `again`: the
    // name changed between the look and the open (a replacement going on).
    virtual opened open_table(const place& where, bool may_read_only) = 0;
    // The table's lock, held until the file is closed: exclusive for a writer.
    // Without `wait`, `busy` while another program holds it (and `why.reason`
    // then names that program's account where the system tells it), or
    // `stalled`.
    virtual lock_kind lock(file_ref file, bool exclusive, bool wait, failure& why) = 0;
    // Whether `where` still leads to the very file `file` is open on.
    virtual bool same_file(const place& where, file_ref file) = 0;
    // The file's bytes from its start (of a file far larger than a table, only
    // the start) and its whole size.
    virtual maybe_failure read_all(file_ref file, kit::found_table& found) = 0;
    // The file's bytes from its start to its end, however many (a record's).
    virtual maybe_failure read_whole(file_ref file, std::string& text) = 0;

    // A new, empty temporary file beside `where` for its replacement: with
    // the mode of `like` and, with `same_owner`, its owner and group too (or,
    // with no_file, as a new file in that folder is made); `in_place` when
    // they cannot be given.
    virtual put create_temporary(const place& where, file_ref like, bool same_owner, file_ref& temporary) = 0;
    // Writes `bytes` at the file's end (a temporary's, a record's); checks the
    // file-size limit first, so that a write never stops part-way at it.
    virtual maybe_failure write(file_ref file, const kit::table_bytes& bytes) = 0;
    // Flushes the file's bytes to the disk.
    virtual maybe_failure flush(file_ref file) = 0;
    // Puts the temporary under `path` in one step, replacing what is there,
    // and closes it.
    virtual put replace(file_ref temporary, const std::string& path) = 0;
    // Puts the temporary under the free name `where` (`taken` when another
    // program made a file there meanwhile), and closes it.
    virtual put put_first(file_ref temporary, const place& where) = 0;
    // Flushes the folder of `where`, so that a rename in it stays after a crash.
    virtual void flush_folder(const place& where) = 0;
    // Drops a temporary that was not used.
    virtual void discard(file_ref temporary) = 0;
    virtual void close(file_ref file) = 0;

    // Writing into the open table itself: space reserved for `size` bytes (a
    // full disk fails here, before anything is written), the file cut to
    // `size`, `bytes` written at its start.
    virtual maybe_failure reserve(file_ref file, std::uint64_t size) = 0;
    virtual maybe_failure cut(file_ref file, std::uint64_t size) = 0;
    virtual maybe_failure write_at_start(file_ref file, const kit::table_bytes& bytes) = 0;

    // The record file beside the table at `where`, open for appending: made
    // when missing, with the owner, group and mode of `like` where it can be
    // (no_file: those of a new file there); never through a link, only a
    // regular file.
    virtual file_ref open_record(const place& where, file_ref like, failure& why) = 0;
    // The file beside the record where this system keeps the record lines
    // that the record did not take (a spreadsheet held it), until it takes
    // them: open for reading and appending, made when missing only with
    // `make`; no_file where it is missing or the system keeps such lines in
    // the program's memory alone.
    virtual file_ref open_waiting_lines(const place& where, bool make, failure& why) {
        (void)where;
        (void)make;
        (void)why;
        return no_file;
    }
    virtual std::uint64_t size_of(file_ref file) = 0;
    // The file's last byte (of an open record: whether its last line is
    // whole), or -1 when it is empty or cannot be read.
    virtual int last_byte(file_ref file) = 0;

    // Files beside `where` whose names start with <its name><between>: their
    // whole paths, in any order; and removing one.
    virtual std::vector<std::string> names_beside(const place& where, const std::string& between) = 0;
    // Whether the system takes names that differ only in case for one name.
    virtual bool names_are_case_free() const { return false; }
    virtual void remove(const std::string& path) = 0;
    // Under the lock: clears what saves that stopped on the way left behind.
    virtual void tidy(const place& where) = 0;
    // Waits a moment (between tries at the record file's lock).
    virtual void pause(int ms) = 0;
};

}  // namespace table_files
