// The high-score table as a file on a POSIX system: pfile.dat in the current
// folder (or the path given), locked with fcntl and replaced atomically, or
// written in place where a replacement would change its owner, group or mode.
#pragma once

#include <string>

#include "kit/store.h"

class posix_table_store : public kit::table_store {
   public:
    explicit posix_table_store(std::string path = "pfile.dat") : path_(std::move(path)) {}

    std::string name() const override { return path_; }
    kit::store_capabilities capabilities() const override { return {true, true, true}; }
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    kit::store_result append_record(const std::string& line, const std::string& header) override;

   private:
    std::string path_;
    std::string last_place_;
};

// The record file beside a table: its name with ".dat" replaced by (or,
// without ".dat", followed by) ".csv".
std::string record_file_path(const std::string& table_path);
