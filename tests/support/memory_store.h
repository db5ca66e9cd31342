// The fake device's table store: the file's bytes in memory, with failures
// a test can ask for, a lock another program may hold, and the record file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/store.h"

class memory_store : public kit::table_store {
   public:
    std::optional<kit::table_bytes> file;  // nothing: there is no file
    int writes = 0;                        // files put in place
    // When set, reading (also under the lock) or writing gives this result.
    std::optional<kit::store_result> read_failure, write_failure;
    // When set, a record line is not written, for this reason.
    std::optional<std::string> record_failure;
    // How many more attempts to change the table find it locked by another
    // program (-1: every attempt); each such attempt is counted.
    int busy_attempts = 0;
    int attempts = 0;
    std::vector<bool> waited_for_lock;  // per attempt: whether it asked to wait
    // The record file's text (nothing: no record file), and the old table kept by keep_old.
    std::optional<std::string> record;
    std::optional<kit::table_bytes> kept_old;
    kit::store_capabilities can{true, true, true};

    // The name the store was given: pfile.dat in the current folder, or a path.
    std::string given_name = "pfile.dat";

    std::string name() const override { return given_name; }
    kit::store_capabilities capabilities() const override { return can; }

    kit::store_result update(const change_fn& change, const kit::update_request& request) override {
        ++attempts;
        waited_for_lock.push_back(request.wait_for_lock);
        if (file && busy_attempts != 0) {
            if (busy_attempts > 0) --busy_attempts;
            return {kit::file_outcome::busy, kit::store_fault::access_denied, "the table is in use by another program"};
        }
        const bool read_first = request.read_first || request.keep_old;
        if (read_first && read_failure && file) return *read_failure;
        std::optional<kit::found_table> current;
        if (read_first && file) current = kit::found_table{*file, file->size()};
        const kit::table_change decided = change(current);
        kit::store_result result;
        result.table = file ? kit::table_state::as_before : kit::table_state::absent;
        if (decided.verdict != kit::file_outcome::ok) {
            result.outcome = decided.verdict;
            result.reason = decided.reason;
            return result;
        }
        if (decided.bytes) {
            if (write_failure) {
                kit::store_result failed = *write_failure;
                if (failed.table == kit::table_state::as_before) failed.table = result.table;
                return failed;
            }
            if (request.keep_old && file && can.keeps_old) {
                kept_old = file;
                result.kept_old = true;
                result.kept_as = "pfile.dat~";
            }
            file = *decided.bytes;
            ++writes;
            result.table = kit::table_state::replaced;
        }
        add_record(request.record_line, request.record_header, result);
        return result;
    }

    kit::store_result append_record(const std::string& line, const std::string& header) override {
        kit::store_result result;
        add_record(line, header, result);
        return result;
    }

   private:
    void add_record(const std::string& line, const std::string& header, kit::store_result& result) {
        if (line.empty() || !can.record_file) return;
        if (record_failure) {
            result.record_failure = *record_failure;
            return;
        }
        if (!record || record->empty()) record = header;
        *record += line;
        result.record_written = true;
    }
};
