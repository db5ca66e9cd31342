// The high-score table as a file on Windows: pfile.dat in the current folder
// (or the path given, a class folder on a network share), opened in binary,
// locked with LockFileEx and replaced atomically with MoveFileExW.
#pragma once

#include <memory>
#include <string>

#include "platform/common/file_table_store.h"

class win_table_store : public file_table_store {
   public:
    explicit win_table_store(const std::wstring& path = L"pfile.dat");
    // A game the table refused still leaves its line in the record.
    kit::store_capabilities capabilities() const override {
        kit::store_capabilities can = file_table_store::capabilities();
        can.records_refused_games = can.record_file;
        return can;
    }
};

// This system's file calls, as the table's save uses them (for reading the
// dated copies beside a table, platform/common/dated_copies.h).
std::unique_ptr<table_files::os_calls> win_file_calls();

// The record file beside a table: its name with ".dat" replaced by (or,
// without ".dat", followed by) ".csv".
std::wstring record_file_path(const std::wstring& table_path);

// UTF-16 to UTF-8 and back, for names and the system's messages.
std::string utf8_of(const std::wstring& text);
std::wstring wide_of(const std::string& utf8);
