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
    // How many more attempts to change the table find it locked by another
    // program (-1: every attempt); each such attempt is counted.
    int busy_attempts = 0;
    int attempts = 0;
    std::vector<bool> waited_for_lock;  // per attempt: whether it asked to wait
    // The record file's text (nothing: no record file), and the old table kept by keep_old.
    std::optional<std::string> record;
    std::optional<kit::table_bytes> kept_old;

    std::string name() const override { return "pfile.dat"; }

    kit::store_result read(kit::table_bytes& bytes) override {
        if (read_failure) return *read_failure;
        if (!file) return {kit::file_outcome::missing, kit::store_fault::not_found, "No such file or directory"};
        bytes = *file;
        return {};
    }

    kit::store_result update(const change_fn& change, bool read_first) override {
        kit::update_request request;
        request.read_first = read_first;
        return update_table(change, request);
    }

    kit::store_result update_table(const change_fn& change, const kit::update_request& request) override {
        ++attempts;
        waited_for_lock.push_back(request.wait_for_lock);
        if (file && busy_attempts != 0) {
            if (busy_attempts > 0) --busy_attempts;
            return {kit::file_outcome::busy, kit::store_fault::access_denied, "the table is in use by another program"};
        }
        const bool read_first = request.read_first || request.keep_old;
        if (read_first && read_failure && file) return *read_failure;
        const auto bytes = change(read_first ? file : std::nullopt);
        kit::store_result result;
        if (bytes) {
            if (write_failure) return *write_failure;
            if (request.keep_old && file) kept_old = file;
            file = *bytes;
            ++writes;
        }
        if (!request.record_line.empty()) {
            if (!record || record->empty()) record = request.record_header;
            *record += request.record_line;
            result.record_written = true;
        }
        return result;
    }
};
