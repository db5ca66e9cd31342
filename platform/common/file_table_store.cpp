// The table's save, once for every system: see file_table_store.h.
#include "platform/common/file_table_store.h"

#include <algorithm>
#include <vector>

#include "platform/common/dated_copies.h"

using kit::file_outcome;
using kit::found_table;
using kit::store_fault;
using kit::store_result;
using kit::table_bytes;
using kit::table_change;
using kit::table_state;
using kit::update_request;
using namespace table_files;

namespace {

// How often a change starts again while the name keeps changing under it.
constexpr int most_attempts = 100;

store_result failed(file_outcome outcome, const failure& why, table_state table = table_state::as_before) {
    store_result result{outcome, why.fault, why.reason};
    result.table = table;
    return result;
}

store_result refused(const std::string& reason) { return {file_outcome::refused, store_fault::access_denied, reason}; }

store_result judged(const table_change& decided, table_state table) {
    store_result result{decided.verdict, store_fault::none, decided.reason};
    result.table = table;
    return result;
}

// An open file, closed when the step that opened it ends.
struct held_file {
    os_calls& os;
    file_ref ref;
    held_file(os_calls& calls, file_ref file) : os(calls), ref(file) {}
    held_file(const held_file&) = delete;
    held_file& operator=(const held_file&) = delete;
    ~held_file() {
        if (ref != no_file) os.close(ref);
    }
};

// A temporary file not yet put in place, dropped unless it is.
struct held_temporary {
    os_calls& os;
    file_ref ref;
    held_temporary(os_calls& calls, file_ref file) : os(calls), ref(file) {}
    held_temporary(const held_temporary&) = delete;
    held_temporary& operator=(const held_temporary&) = delete;
    ~held_temporary() {
        if (ref != no_file) os.discard(ref);
    }
    file_ref release() {
        const file_ref taken = ref;
        ref = no_file;
        return taken;
    }
};

// `bytes` in a new temporary beside `where` (with the mode of `like`, and its
// owner and group when `same_owner`), flushed to the disk before it goes under `path` by `place_it`;
// then the folder is flushed.
template <typename Place>
put through_temporary(os_calls& os, const place& where, file_ref like, bool same_owner, const table_bytes& bytes,
                      Place place_it) {
    file_ref made = no_file;
    put created = os.create_temporary(where, like, same_owner, made);
    if (created.kind != put::done) return created;
    held_temporary temporary{os, made};
    if (maybe_failure why = os.write(made, bytes)) return {put::failed, *why};
    if (maybe_failure why = os.flush(made)) return {put::failed, *why};
    put placed = place_it(temporary.release());
    if (placed.kind == put::done) os.flush_folder(where);
    return placed;
}

// Puts the old bytes back into the table after a write into it failed.
table_state put_back(os_calls& os, file_ref file, const found_table& old) {
    if (old.bytes.size() != old.size) return table_state::uncertain;  // only the start was read
    if (os.write_at_start(file, old.bytes) || os.cut(file, old.size) || os.flush(file)) return table_state::uncertain;
    return table_state::as_before;
}

// Writes `bytes` into the open table itself, whose bytes were `old`.
store_result write_into(os_calls& os, file_ref file, const table_bytes& bytes, const found_table& old) {
    const std::uint64_t size = bytes.size();
    if (maybe_failure why = os.reserve(file, size)) return failed(file_outcome::write_failed, *why);
    // A longer file is cut first: cut, it still holds the old table's ten
    // records (the rest was never part of the table); written, the new ten.
    if (old.size > size)
        if (maybe_failure why = os.cut(file, size)) return failed(file_outcome::write_failed, *why);
    maybe_failure why = os.write_at_start(file, bytes);
    if (!why) why = os.flush(file);
    if (why) return failed(file_outcome::write_failed, *why, put_back(os, file, old));
    store_result done;
    done.table = table_state::replaced;
    return done;
}

// Why a change gives up while another program holds the table: with that
// program's account where the system tells it.
std::string busy_reason(const failure& holder) {
    return "the table is in use by another program" +
           (holder.reason.empty() ? std::string() : " (account " + holder.reason + ")");
}

// Whether the table's bytes are still `old`.
bool unchanged_since(os_calls& os, file_ref file, const found_table& old) {
    found_table now;
    return !os.read_all(file, now) && now.size == old.size && now.bytes == old.bytes;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the old table before it is replaced: as <name>~, and with a stamp
// also as a dated copy under a name of its own (kit/table_copies.h): the
// first of that second's names that is free, taken only where no file is,
// so that no copy ever replaces another. Then only the newest
// `backups_kept` of the copies dated up to now stay; a copy dated after now
// (the clock was ahead, or someone put it there) is left as it is and
// counts for nothing. Either copy is enough (`kept_as` names the dated one
// when it was kept); when neither can be kept, the change fails.
store_result keep_old(os_calls& os, const place& where, file_ref table, const found_table& old,
                      const update_request& request, std::string& kept_as) {
    const auto keep_as = [&](const std::string& path, bool only_where_free) {
        return through_temporary(os, where, table, false, old.bytes, [&](file_ref temporary) {
            return only_where_free ? os.put_first(temporary, {path, false}) : os.replace(temporary, path);
        });
    };
    put dated{put::failed, {}};
    if (!request.backup_stamp.empty()) {
        // After the last copy of this second that is there: a name freed by
        // the pruning is never taken again, so the names keep their order.
        int sequence = 1;
        for (const kit::dated_copy& copy : find_dated_copies(os, where.path))
            if (copy.stamp == request.backup_stamp) sequence = std::max(sequence, copy.sequence + 1);
        for (; sequence <= kit::most_copies_a_second && dated.kind != put::done; ++sequence) {
            const std::string path = kit::dated_copy_path(where.path, request.backup_stamp, sequence);
            dated = keep_as(path, true);
            if (dated.kind == put::done) {
                kept_as = path;
            } else if (dated.kind != put::taken) {
                break;
            }
        }
        if (dated.kind == put::done)
            for (const std::string& path : kit::dated_copies_beyond(find_dated_copies(os, where.path),
                                                                    request.backup_stamp, request.backups_kept))
                os.remove(path);
    }
    const put tilde = keep_as(where.path + "~", false);
    if (tilde.kind == put::done) {
        if (kept_as.empty()) kept_as = where.path + "~";
        return {};
    }
    if (dated.kind == put::done) return {};
    store_result result = failed(file_outcome::write_failed, tilde.why);
    result.reason = "cannot keep the old table as " + base_name(where.path) + "~: " + result.reason;
    return result;
}

// Appends the record line beside the table at `where`, under the record
// file's own lock: the record is also written where the table's lock could not
// be had (a game that made the first table), and two appenders must not both
// see an empty file and write its header twice.
void append_line(os_calls& os, const place& where, file_ref like, const std::string& line, const std::string& header,
                 store_result& result) {
    if (line.empty()) return;
    failure why;
    held_file record{os, os.open_record(where, like, why)};
    if (record.ref == no_file) {
        result.record_failure = why.reason;
        return;
    }
    lock_kind locked = lock_kind::busy;
    for (int attempt = 0; attempt < record_lock_attempts && locked == lock_kind::busy; ++attempt) {
        if (attempt > 0) os.pause(record_lock_retry_ms);
        locked = os.lock(record.ref, true, false, why);
    }
    // A stopped holder is left behind: each line goes in one appending write.
    if (locked != lock_kind::locked && locked != lock_kind::stalled) {
        result.record_failure = locked == lock_kind::busy ? "the record is in use by another program" : why.reason;
        return;
    }
    // A line cut short (a full disk, a program killed inside its write) is
    // ended first, so that it never swallows this one; a new record starts
    // with its header, and its folder is flushed with it.
    const std::uint64_t size_before = os.size_of(record.ref);
    std::string text = size_before == 0 ? header : os.last_byte(record.ref) != '\n' ? "\n" : "";
    text += line;
    maybe_failure failed_write = os.write(record.ref, table_bytes(text.begin(), text.end()));
    if (!failed_write) failed_write = os.flush(record.ref);
    if (failed_write) {
        // What the write left of the lines goes, where the system lets it:
        // they are kept to be written whole with the next line.
        (void)os.cut(record.ref, size_before);
        result.record_failure = failed_write->reason;
        return;
    }
    if (size_before == 0) os.flush_folder(where);
    result.record_written = true;
}

}  // namespace

void file_table_store::record_line(const place& where, file_ref like, const std::string& line,
                                   const std::string& header, store_result& result) {
    if (line.empty() || !keeps_record_) return;  // a table without a record keeps no lines for one
    // The lines waiting beside the record go first, held under their file's
    // lock until the record has them.
    failure why;
    held_file waiting{os_, os_.open_waiting_lines(where, false, why)};
    std::string waited;
    const auto take_lock = [&] {
        if (waiting.ref == no_file) return;
        const lock_kind locked = os_.lock(waiting.ref, true, true, why);
        if (locked == lock_kind::locked || locked == lock_kind::stalled) return;
        os_.close(waiting.ref);
        waiting.ref = no_file;
    };
    take_lock();
    if (waiting.ref != no_file) {
        found_table found;
        if (!os_.read_all(waiting.ref, found)) waited.assign(found.bytes.begin(), found.bytes.end());
    }
    append_line(os_, where, like, waited + unwritten_ + line, header, result);
    if (result.record_written) {
        unwritten_.clear();
        if (!waited.empty() && !os_.cut(waiting.ref, 0)) (void)os_.flush(waiting.ref);
        return;
    }
    const std::string pending = unwritten_ + line;
    if (waiting.ref == no_file) {
        waiting.ref = os_.open_waiting_lines(where, true, why);
        take_lock();
    }
    if (waiting.ref != no_file && !os_.write(waiting.ref, table_bytes(pending.begin(), pending.end())) &&
        !os_.flush(waiting.ref)) {
        unwritten_.clear();
        return;
    }
    unwritten_ = pending;
}

store_result file_table_store::update(const change_fn& change, const update_request& request) {
    const bool read_first = request.read_first || request.keep_old;
    const file_outcome open_failure = read_first ? file_outcome::read_failed : file_outcome::write_failed;
    for (int attempt = 1;; ++attempt) {
        const place where = os_.locate(name_);
        const opened found = os_.open_table(where, read_first);
        if (found.kind == opened::again && attempt < most_attempts) continue;
        if (found.kind == opened::refused) return refused(found.why.reason);
        if (found.kind == opened::stale) return failed(file_outcome::write_failed, found.why);
        if (found.kind == opened::busy) return {file_outcome::busy, store_fault::access_denied, busy_reason({})};
        if (found.kind == opened::failed || found.kind == opened::again) return failed(open_failure, found.why);

        if (found.kind == opened::missing) {
            // A link that leads nowhere is never followed to create a file.
            if (where.linked) return refused("the symbolic link leads nowhere (" + where.path + ")");
            const table_change decided = change(std::nullopt);
            if (decided.verdict != file_outcome::ok) return judged(decided, table_state::absent);
            store_result result;
            result.table = table_state::absent;
            if (decided.bytes) {
                const put made = through_temporary(os_, where, no_file, true, *decided.bytes,
                                                   [&](file_ref temporary) { return os_.put_first(temporary, where); });
                if (made.kind == put::taken) continue;  // another program made it: merge with that one
                if (made.kind != put::done) return failed(file_outcome::write_failed, made.why, table_state::absent);
                result.table = table_state::replaced;
            }
            record_line(where, no_file, request.record_line, request.record_header, result);
            return result;
        }

        held_file table{os_, found.ref};  // closing it releases the lock, after the replacement
        failure why;
        const lock_kind locked = os_.lock(found.ref, found.writable, request.wait_for_lock, why);
        switch (locked) {
            case lock_kind::locked:
            case lock_kind::stalled:
                break;
            case lock_kind::busy:
                return {file_outcome::busy, store_fault::access_denied, busy_reason(why)};
            case lock_kind::failed:
                return failed(open_failure, why);
        }
        // A replacement between the open and the lock put another file under
        // the name: the one locked is no longer the table.
        if (!os_.same_file(where, found.ref)) continue;
        found_table old;
        if (maybe_failure failed_read = os_.read_all(found.ref, old))
            return failed(file_outcome::read_failed, *failed_read);
        if (where.linked && request.linked_size != 0 && old.size != request.linked_size)
            return refused("the symbolic link leads to a file of " + std::to_string(old.size) + " bytes, not a table");
        const table_change decided = change(read_first ? std::optional<found_table>(old) : std::nullopt);
        if (decided.verdict != file_outcome::ok) return judged(decided, table_state::as_before);
        store_result result;
        if (decided.bytes) {
            if (!found.writable) return failed(file_outcome::write_failed, found.why);
            // The table must still be as it was read, else the change starts
            // again on what is there: without the lock (its holder is stopped),
            // and also with it, for a writer that was itself stopped while it
            // held the lock and that others went past meanwhile.
            if (!unchanged_since(os_, found.ref, old)) continue;
            os_.tidy(where);
            std::string kept_as;
            if (request.keep_old) {
                store_result kept = keep_old(os_, where, found.ref, old, request, kept_as);
                if (!kept.ok()) return kept;
            }
            const put replaced =
                through_temporary(os_, where, found.ref, true, *decided.bytes,
                                  [&](file_ref temporary) { return os_.replace(temporary, where.path); });
            if (replaced.kind == put::in_place) {
                result = write_into(os_, found.ref, *decided.bytes, old);
            } else if (replaced.kind != put::done) {
                result = failed(file_outcome::write_failed, replaced.why);
            } else {
                result.table = table_state::replaced;
            }
            result.kept_old = !kept_as.empty();
            result.kept_as = kept_as;
            if (!result.ok()) return result;
        }
        record_line(where, found.ref, request.record_line, request.record_header, result);
        return result;
    }
}

store_result file_table_store::append_record(const std::string& line, const std::string& header) {
    store_result result;
    for (int attempt = 1;; ++attempt) {
        const place where = os_.locate(name_);
        const opened found = os_.open_table(where, true);
        if (found.kind == opened::again && attempt < most_attempts) continue;
        if (found.kind == opened::missing && where.linked) {
            result.record_failure = "the symbolic link leads nowhere (" + where.path + ")";
        } else if (found.kind == opened::missing || found.kind == opened::file || found.kind == opened::busy) {
            // A table another program holds open (Windows) is a table all the same.
            held_file table{os_, found.ref};
            record_line(where, found.ref, line, header, result);
        } else {
            result.record_failure = found.why.reason;
            unwritten_ += line;  // for the next line that gets in
        }
        return result;
    }
}
