#include "platform/web/web_store.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/high_score_file.h"

namespace web {

namespace {

// Each returns null when it worked, else the reason (freed by the caller).
EM_ASYNC_JS(char*, page_mount_table, (), { return Module.page.reason(await Module.page.mountTable()); });
EM_ASYNC_JS(void, page_lock_table, (), { await Module.page.lockTable(); });
EM_JS(void, page_unlock_table, (), { Module.page.unlockTable(); });
EM_ASYNC_JS(char*, page_sync_table, (int from_store),
            { return Module.page.reason(await Module.page.syncTable(!!from_store)); });

// The page's reason as a text; empty when there is none.
std::string take_reason(char* reason) {
    if (!reason) return {};
    std::string text = reason;
    std::free(reason);
    return text;
}

kit::store_fault fault_of(int error) {
    switch (error) {
        case ENOENT:
            return kit::store_fault::not_found;
        case ENOTDIR:
            return kit::store_fault::path_not_found;
        case EACCES:
        case EPERM:
        case EROFS:
            return kit::store_fault::access_denied;
        case ENOSPC:
            return kit::store_fault::no_space;
        default:
            return kit::store_fault::other;
    }
}

kit::store_result failure(kit::file_outcome outcome, int error) {
    return {outcome, fault_of(error), std::strerror(error)};
}

kit::store_result sync_failure(kit::file_outcome outcome, std::string reason) {
    return {outcome, kit::store_fault::other, std::move(reason)};
}

kit::store_result read_file(kit::table_bytes& bytes) {
    std::FILE* file = std::fopen(table_path, "rb");
    if (!file) {
        if (errno == ENOENT) return {kit::file_outcome::missing, kit::store_fault::not_found, {}};
        return failure(kit::file_outcome::read_failed, errno);
    }
    bytes.clear();
    std::uint8_t buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    if (failed) return failure(kit::file_outcome::read_failed, error);
    return {};
}

kit::store_result write_file(const kit::table_bytes& bytes) {
    std::FILE* file = std::fopen(table_path, "wb");
    if (!file) return failure(kit::file_outcome::write_failed, errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    if (std::fclose(file) != 0 && written)
        error = errno;
    else if (written)
        return {};
    return failure(kit::file_outcome::write_failed, error);
}

// Appends `line` to the record, a new or empty record starting with `header`.
bool append_to_record(const std::string& line, const std::string& header) {
    struct stat status {};
    const bool empty = ::stat(record_path, &status) != 0 || status.st_size == 0;
    std::FILE* file = std::fopen(record_path, "ab");
    if (!file) return false;
    const std::string text = (empty ? header : std::string()) + line;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// The request's record line after a change that was made or left the table as it was.
void note_record(const kit::update_request& request, kit::store_result& result) {
    if (request.record_line.empty()) return;
    result.record_written = append_to_record(request.record_line, request.record_header);
    if (!result.record_written) result.record_failure = "not written";
}

// The page comes with the table of the best players: where the browser
// keeps none yet, the first use of the table stores the default one, as
// scoreclean writes it, and reads that. (Not before the program's first
// screen, which would then wait for IndexedDB to open.) Where the browser
// refuses to keep it, the default is read all the same, and the next save
// meets the refusal.
void deliver_default_table(kit::table_bytes& bytes) {
    bytes = encode_high_score_table(default_high_score_table());
    if (write_file(bytes).ok()) take_reason(page_sync_table(0));
}

}  // namespace

std::string open_table_folder() { return take_reason(page_mount_table()); }

folder_lock::folder_lock() { page_lock_table(); }
folder_lock::~folder_lock() { page_unlock_table(); }

std::string sync_table_folder(bool from_store) { return take_reason(page_sync_table(from_store ? 1 : 0)); }

kit::store_result web_store::update(const change_fn& change, const kit::update_request& request) {
    folder_lock lock;
    std::optional<kit::found_table> current;
    kit::store_result result;
    // The folder as IndexedDB has it now, also for a record line that
    // another tab's lines may have come before.
    if (request.read_first || !request.record_line.empty()) {
        if (std::string reason = take_reason(page_sync_table(1)); !reason.empty())
            return sync_failure(kit::file_outcome::read_failed, reason);
    }
    if (request.read_first) {
        kit::table_bytes bytes;
        kit::store_result got = read_file(bytes);
        if (got.outcome == kit::file_outcome::missing) {
            deliver_default_table(bytes);
            got = {};
        }
        if (!got.ok()) return got;
        current = kit::found_table{bytes, bytes.size()};
    }
    const kit::table_change decided = change(current);
    if (decided.verdict != kit::file_outcome::ok) {
        result.outcome = decided.verdict;
        result.reason = decided.reason;
        return result;
    }
    if (!decided.bytes) {
        // The table stays; the record line alone goes to IndexedDB.
        note_record(request, result);
        if (!result.record_written) return result;
        if (std::string reason = take_reason(page_sync_table(0)); !reason.empty()) {
            result.record_written = false;
            result.record_failure = reason;
        }
        return result;
    }
    // Every read loads the folder from IndexedDB again, so after a failure
    // here the table (and the record) are still the ones stored before.
    if (kit::store_result written = write_file(*decided.bytes); !written.ok()) return written;
    note_record(request, result);
    if (std::string reason = take_reason(page_sync_table(0)); !reason.empty())
        return sync_failure(kit::file_outcome::write_failed, reason);
    result.table = kit::table_state::replaced;
    return result;
}

kit::store_result web_store::append_record(const std::string& line, const std::string& header) {
    folder_lock lock;
    kit::store_result result;
    std::string reason = take_reason(page_sync_table(1));
    if (reason.empty() && !append_to_record(line, header)) reason = "not written";
    if (reason.empty()) reason = take_reason(page_sync_table(0));
    result.record_written = reason.empty();
    result.record_failure = reason;
    return result;
}

}  // namespace web

// The teacher's tools on the page (tutor_page.js): whether a file is a table
// the tutor could have written, and a table with another one's entries added
// as finished games would add them.
extern "C" {

// The reason `bytes` is no table (for the page to free), or null.
EMSCRIPTEN_KEEPALIVE char* web_table_problem(const std::uint8_t* bytes, int size) {
    const std::string problem = table_file_problem(kit::table_bytes(bytes, bytes + size));
    if (problem.empty()) return nullptr;
    char* text = static_cast<char*>(std::malloc(problem.size() + 1));
    if (text) std::memcpy(text, problem.c_str(), problem.size() + 1);
    return text;
}

// The default table, as scoreclean writes it, into `out` (2580 bytes).
EMSCRIPTEN_KEEPALIVE void web_default_table(std::uint8_t* out) {
    const kit::table_bytes bytes = encode_high_score_table(default_high_score_table());
    std::memcpy(out, bytes.data(), bytes.size());
}

// Adds the entries of `added` to `table` (both whole tables), in their
// order; returns how many entered.
EMSCRIPTEN_KEEPALIVE int web_table_add(std::uint8_t* table, const std::uint8_t* added) {
    high_score_table into, from;
    decode_high_score_table(kit::table_bytes(table, table + high_score_file_size), into);
    decode_high_score_table(kit::table_bytes(added, added + high_score_file_size), from);
    int entered = 0;
    for (const score_record& record : from)
        if (merge_player(into, record.name, record.score)) ++entered;
    const kit::table_bytes merged = encode_high_score_table(into);
    std::memcpy(table, merged.data(), merged.size());
    return entered;
}
}
