// The fake device's table store: the file's bytes in memory, with failures
// a test can ask for.
#pragma once

#include <optional>
#include <string>

#include "kit/store.h"

class memory_store : public kit::table_store {
   public:
    std::optional<kit::table_bytes> file;  // nothing: there is no file
    int writes = 0;                        // files put in place
    // When set, reading (also under the lock) or writing gives this result.
    std::optional<kit::store_result> read_failure, write_failure;

    std::string name() const override { return "pfile.dat"; }

    kit::store_result read(kit::table_bytes& bytes) override {
        if (read_failure) return *read_failure;
        if (!file) return {kit::file_outcome::missing, kit::store_fault::not_found, "No such file or directory"};
        bytes = *file;
        return {};
    }

    kit::store_result update(const change_fn& change, bool read_first) override {
        if (read_first && read_failure && file) return *read_failure;
        const auto bytes = change(read_first ? file : std::nullopt);
        if (!bytes) return {};
        if (write_failure) return *write_failure;
        file = *bytes;
        ++writes;
        return {};
    }
};
