// The high-score table as a file on a POSIX system: pfile.dat in the current
// folder (or the path given), locked with fcntl and replaced atomically, or
// written in place where a replacement would change its owner, group or mode.
#pragma once

#include <string>
#include <vector>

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

// The dated backups of a table (<name>.YYYY-MM-DD-HHMMSS~ beside it), newest first.
std::vector<std::string> table_backups(const std::string& table_path);

// The record file beside a table: its name with ".dat" replaced by (or,
// without ".dat", followed by) ".csv".
std::string record_file_path(const std::string& table_path);

// A class's table through the two descriptors the tutor opened at its start
// with the rights it was installed with (class_start.h), which it no longer
// has: every save is written in place into the same file under its lock, and
// every record line is appended through the open record file. Nothing is
// created, renamed or removed. When the table's name no longer leads to the
// open file (the table was replaced meanwhile), a change is refused rather
// than written into a file nobody reads. The store closes both descriptors.
class open_table_store : public kit::table_store {
   public:
    // `record_fd` is -1 when the class has no record file.
    open_table_store(int table_fd, int record_fd, std::string path)
        : table_fd_(table_fd), record_fd_(record_fd), path_(std::move(path)) {}
    ~open_table_store() override;
    open_table_store(const open_table_store&) = delete;
    open_table_store& operator=(const open_table_store&) = delete;

    std::string name() const override { return path_; }
    kit::store_capabilities capabilities() const override { return {true, true, record_fd_ >= 0}; }
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    kit::store_result append_record(const std::string& line, const std::string& header) override;

   private:
    bool append_to_record(const std::string& line, const std::string& header);
    int table_fd_;
    int record_fd_;
    std::string path_;
};
