// The high-score table as a file on Windows: pfile.dat in the current folder
// (or the path given, a class folder on a network share), opened in binary,
// locked with LockFileEx and replaced atomically with MoveFileExW.
#pragma once

#include <string>

#include "kit/store.h"

class win_table_store : public kit::table_store {
   public:
    explicit win_table_store(std::wstring path = L"pfile.dat") : path_(std::move(path)) {}

    std::string name() const override;
    kit::store_capabilities capabilities() const override { return {true, true, true}; }
    // Waits for the lock or hears `busy`, keeps the old table as <name>~ and
    // appends the record line as the request asks; a link is followed as
    // the system follows it (linked_size is not looked at).
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    kit::store_result append_record(const std::string& line, const std::string& header) override;

    const std::wstring& path() const { return path_; }

   private:
    std::wstring path_;
};

// The record file beside a table: its name with ".dat" replaced by (or,
// without ".dat", followed by) ".csv".
std::wstring record_file_path(const std::wstring& table_path);

// UTF-16 to UTF-8 and back, for names and the system's messages.
std::string utf8_of(const std::wstring& text);
std::wstring wide_of(const std::string& utf8);
