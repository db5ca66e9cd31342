// The table as a file, on any system: the save written once over the
// system's calls (table_files.h).
//
// A change holds the table's lock while it reads, merges and writes. Since a
// replacement puts a new file under the name, a writer that got the lock
// checks that the name still leads to the file it locked and starts again
// (reading anew, asking the change anew) when it does not. New bytes go to a
// temporary file beside the table, with the table's owner, group and mode,
// which is flushed to the disk and then put over the table in one step; the
// folder is flushed after that. A reader (or a crash) sees the old table or
// the new one, never a torn one. Where the replacement would lose the
// table's owner, group, mode or access list, or the folder forbids it, the
// bytes are written into the file itself, under the lock: space reserved
// first, a longer file cut to the table's length before the write (so that
// every moment leaves the old ten records or the new ten), then flushed. When
// the write or the flush fails, the old bytes are put back and flushed; the
// result says whether that worked (`as_before`) or the file may hold the new
// bytes (`uncertain`). Where no file exists there is nothing to lock: the
// first file is put under the free name, which fails when another program
// made one meanwhile, and the merge starts again on that file.
//
// Through a symbolic link, everything happens at the file it leads to. A link
// that leads nowhere is refused, and nothing is created where it points.
//
// The old table is kept, when asked, as <name>~ and as a dated <name>.<stamp>~
// (the newest seven stay); the record line goes to the record file beside the
// table (its .dat made .csv), under the record file's own lock, made with the
// table's owner, group and mode, and only after a change that was made or
// left the table as it was. A line the record file does not take (another
// program holds it, such as a spreadsheet on Windows) is kept, and goes
// before the next line asked for: in a file beside the record where the
// system has one (os_calls::open_waiting_lines, under its own lock, so that
// a quit loses no line and the next save of any program that can write the
// record takes them), else in memory.
#pragma once

#include <memory>
#include <string>

#include "kit/store.h"
#include "platform/common/table_files.h"

class file_table_store : public kit::table_store {
   public:
    // `keeps_record`: whether the table has a record file beside it.
    file_table_store(std::unique_ptr<table_files::os_calls> os, std::string name, bool keeps_record = true)
        : calls_(std::move(os)), os_(*calls_), name_(std::move(name)), keeps_record_(keeps_record) {}

    std::string name() const override { return name_; }
    kit::store_capabilities capabilities() const override { return {true, true, keeps_record_}; }
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    kit::store_result append_record(const std::string& line, const std::string& header) override;

   private:
    void record_line(const table_files::place& where, table_files::file_ref like, const std::string& line,
                     const std::string& header, kit::store_result& result);

    std::unique_ptr<table_files::os_calls> calls_;
    table_files::os_calls& os_;
    std::string name_;
    bool keeps_record_;
    std::string unwritten_;  // record lines not taken yet, oldest first
};

// How often, and how far apart, an append tries for the record file's lock.
constexpr int record_lock_attempts = 20;
constexpr int record_lock_retry_ms = 50;
