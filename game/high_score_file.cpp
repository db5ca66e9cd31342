// The high-score file's bytes and its read-merge-write over the table store.
#include "game/high_score_file.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "kit/activity_record.h"
#include "kit/console.h"
#include "kit/cp437.h"

using namespace kit;

// Finds its place by the count: with 2580 bytes for ten records, the third starts at 516 and needs
// 774 bytes to be there. When they are not, neither the record nor the count changes, so asking
// again gives too_short again.
file_outcome read_score_record(high_score_reader& reader, score_record& record) {
    const std::size_t at = static_cast<std::size_t>(reader.records_read) * score_record_size;
    if (reader.bytes.size() < at + score_record_size) return file_outcome::too_short;
    record_bytes bytes{};
    // The check above vouches for score_record_size bytes, so record_bytes must not be larger than
    // that.
    std::memcpy(bytes.data(), reader.bytes.data() + at, bytes.size());
    record = decode_score_record(bytes);
    ++reader.records_read;
    return file_outcome::ok;
}

store_result open_high_score_file(high_score_reader& reader, const std::function<void()>& on_busy) {
    reader.records_read = 0;
    reader.bytes.clear();
    // Read under the table's lock, as a change would, so that a save written
    // in place is never seen half done.
    std::optional<found_table> found;
    store_result result = change_table_waiting(
        [&](const std::optional<found_table>& current) {
            found = current;
            return table_change::keep();
        },
        update_request{}, on_busy);
    // Keeping a table that is not there still ends in ok, so its absence is turned into missing
    // here.
    if (result.ok() && !found) result = {file_outcome::missing, store_fault::not_found, "No such file or directory"};
    if (found) reader.bytes = std::move(found->bytes);
    return result;
}

store_result load_high_score_table(high_score_table& table, const std::function<void()>& on_busy) {
    high_score_reader reader;
    store_result result = open_high_score_file(reader, on_busy);
    // Whether the bytes suffice is left to the decoder; the exact size that the changes below
    // insist on is not asked for here.
    if (result.ok() && !decode_high_score_table(reader.bytes, table)) result.outcome = file_outcome::too_short;
    return result;
}

store_result change_table_waiting(const table_store::change_fn& change, update_request request,
                                  const std::function<void()>& on_busy) {
    // The store must answer busy at once instead of waiting itself, or on_busy could not be called
    // in time and the limit would not hold. The request is a copy, so the caller's own stays as it
    // was.
    request.wait_for_lock = false;
    const std::int64_t start = steady_ms();
    bool told = false;
    for (;;) {
        store_result result = current_device().store().update(change, request);
        if (result.outcome != file_outcome::busy) return result;
        const std::int64_t waited = steady_ms() - start;
        // Looked at only after a failed try, so the change is tried at least once, and a late try
        // that gets the lock still counts.
        if (waited >= table_busy_limit_ms) return result;
        if (!told && waited >= table_busy_notice_ms) {
            told = true;
            // An empty function, which is the header's default for the callers, would throw when
            // called.
            if (on_busy) on_busy();
        }
        delay(table_busy_retry_ms);
    }
}

namespace {

// A change that keeps the old table first, also under the date and time
// (the last seven of those).
update_request keeping_old_table() {
    update_request request;
    request.read_first = true;
    request.keep_old = true;
    const clock_reading t = current_device().now();
    // Zero-padded fields from year down to second make the stamps sort by time. One such as
    // 2031-02-03-040506 has 17 characters, well within the buffer.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    request.backup_stamp = stamp;
    return request;
}

}  // namespace

store_result remove_high_score_entry(int place, score_record& removed, const std::function<void()>& on_busy) {
    update_request request = keeping_old_table();
    request.linked_size = high_score_file_size;
    return change_table_waiting(
        [&](const std::optional<found_table>& current) {
            if (!current) return table_change::reject(file_outcome::missing, "there is no table");
            // A table of 2579 bytes is too_short, one of 2581 is refused, and both stay untouched.
            // With the size settled here, the decoder's answer is not looked at below.
            if (current->size != static_cast<std::uint64_t>(high_score_file_size))
                return table_change::reject(current->size < static_cast<std::uint64_t>(high_score_file_size)
                                                ? file_outcome::too_short
                                                : file_outcome::refused,
                                            "it has " + std::to_string(current->size) + " bytes, a table has " +
                                                std::to_string(high_score_file_size));
            high_score_table table;
            decode_high_score_table(current->bytes, table);
            const high_score_table before = table;
            // The removal judges the place before it serves as an index: place 1 is element 0,
            // while place 0 would wrap to a huge index. The entry is then taken from the copy,
            // since the table itself has already lost it.
            if (!remove_score_record(table, place)) return table_change::reject(file_outcome::refused, "no such place");
            // Set before the store has written the new table, so the caller may rely on it only
            // when the result is ok.
            removed = before[static_cast<std::size_t>(place - 1)];
            return table_change::replace(encode_high_score_table(table));
        },
        request, on_busy);
}

store_result save_high_score_table(const high_score_table& table, const std::function<void()>& on_busy, bool keep_old) {
    update_request request;
    if (keep_old) request = keeping_old_table();
    request.linked_size = high_score_file_size;
    // The table found is ignored, so its content plays no part in what is written; a caller that
    // wants to build on it needs update_high_score_table.
    return change_table_waiting(
        [&](const std::optional<found_table>&) { return table_change::replace(encode_high_score_table(table)); },
        request, on_busy);
}

store_result update_high_score_table(const std::function<bool(high_score_table& table, bool file_was_missing)>& merge,
                                     const std::function<void()>& on_busy, const std::string& record_line,
                                     const std::string& game_id,
                                     const std::vector<std::vector<std::string>>& game_answers) {
    update_request request;
    request.record_line = record_line;
    request.game_id = game_id;
    request.game_answers = game_answers;
    request.record_header = activity_record_header;
    store_result result = change_table_waiting(
        [&](const std::optional<found_table>& current) {
            high_score_table table = default_high_score_table();
            if (current) {
                if (current->size != static_cast<std::uint64_t>(high_score_file_size))
                    return table_change::reject(current->size < static_cast<std::uint64_t>(high_score_file_size)
                                                    ? file_outcome::too_short
                                                    : file_outcome::refused,
                                                "it has " + std::to_string(current->size) + " bytes, a table has " +
                                                    std::to_string(high_score_file_size));
                decode_high_score_table(current->bytes, table);
            }
            // The merge works on the table as found under the lock, so entries that another
            // program saved since the game began are kept in view.
            if (!merge(table, !current)) return table_change::keep();
            return table_change::replace(encode_high_score_table(table));
        },
        request, on_busy);
    // A game the table kept out is still a game played, where the store records those.
    const bool kept_out = result.outcome == file_outcome::busy || result.outcome == file_outcome::write_failed ||
                          result.outcome == file_outcome::read_failed;
    table_store& store = current_device().store();
    // A table of the wrong size does not count as kept out, so too_short and refused add no line
    // here.
    if (kept_out && !record_line.empty() && store.capabilities().records_refused_games) {
        // Only the record's two fields are taken over. The outcome stays the table's failure, so
        // the caller still learns that the score was not saved.
        const store_result recorded = store.append_record(record_line, activity_record_header);
        result.record_written = recorded.record_written;
        result.record_failure = recorded.record_failure;
    }
    return result;
}

std::string game_record_line(const clock_reading& when, const std::string& name, int right_answers, int score,
                             long seconds_played, const std::string& account) {
    // Time and account come from the caller here, whereas note_activity asks the device for them.
    // The field left keeps its default, so the line says finished.
    activity_record record;
    record.when = when;
    record.name = name;
    record.right = right_answers;
    record.score = score;
    record.seconds = seconds_played;
    record.kind = activity_kind::game;
    record.asked = 14;
    record.account = account;
    return activity_record_line(record);
}

// Denied access outranks the other causes. A read tells a missing file (2) from a missing path
// (3), while a failed write gives 3 for both; busy and refused share 5 with denied access.
int file_error_number(const store_result& result) {
    const bool denied = result.fault == store_fault::access_denied;
    switch (result.outcome) {
        case file_outcome::ok:
            return 0;
        case file_outcome::missing:
            return error_file_not_found;
        case file_outcome::too_short:
            return error_disk_read;
        case file_outcome::read_failed:
            if (denied) return error_access_denied;
            if (result.fault == store_fault::not_found) return error_file_not_found;
            if (result.fault == store_fault::path_not_found) return error_path_not_found;
            return error_disk_read;
        case file_outcome::write_failed:
            if (denied) return error_access_denied;
            if (result.fault == store_fault::not_found || result.fault == store_fault::path_not_found)
                return error_path_not_found;
            return error_disk_write;
        case file_outcome::busy:
        case file_outcome::refused:
            return error_access_denied;
    }
    return error_disk_read;
}

std::string describe_file_failure(const store_result& result, bool reading) {
    std::string name = current_device().store().name() + ": ";
    switch (result.outcome) {
        case file_outcome::ok:
            return name + "ok";
        case file_outcome::missing:
            return name + "not found";
        case file_outcome::too_short:
            return name + "fewer than ten records";
        case file_outcome::read_failed:
            return name + "cannot read: " + result.reason;
        case file_outcome::write_failed:
            return name + "cannot write: " + result.reason;
        case file_outcome::busy:
            // The lock may have stopped a read or a write, and the outcome does not say which, so
            // the caller's flag decides the wording.
            return name + (reading ? "cannot read: " : "cannot write: ") + result.reason;
        case file_outcome::refused:
            return name + "not changed: " + result.reason;
    }
    return name;
}

std::string shown_table_path(std::size_t width) {
    const std::string name = current_device().store().name();
    if (name == high_score_file_name) return {};
    // Converted before it is measured, since code page 437 has one byte per screen cell where
    // UTF-8 may need several.
    std::string shown = cp437(name);
    const std::string cut = "...";
    // Keeps the end, where the file's own name stands: at width 10, a path of 25 characters
    // becomes the three dots and its last 7. A width of 3 or less leaves the path uncut.
    if (shown.size() > width && width > cut.size()) shown = cut + shown.substr(shown.size() - (width - cut.size()));
    return shown;
}
