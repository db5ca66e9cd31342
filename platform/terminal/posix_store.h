// The high-score table as a file on a POSIX system: pfile.dat in the current
// folder (or the path given), locked with fcntl and replaced atomically, or
// written in place where a replacement would change its owner, group or mode.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/common/file_table_store.h"

class posix_table_store : public file_table_store {
   public:
    explicit posix_table_store(std::string path = "pfile.dat");
    // A class's table through the two descriptors the tutor opened at its
    // start with the rights it was installed with (class_start.h), which it
    // no longer has; the store closes them. Every save is written in place
    // into the open table under its lock, and every record line is appended
    // through the open record (-1: the class has none). Nothing is created,
    // renamed or removed but the old table's copies a reset keeps beside it.
    // When `path` no longer leads to the open table (the table was replaced
    // meanwhile), a change fails rather than go into a file nobody reads.
    // No lock on them is held for longer than 5 seconds: the system ends
    // the program then (a pupil may stop their own tutor inside a save), so
    // a stopped holder is waited for rather than gone past.
    posix_table_store(int table_fd, int record_fd, std::string path);
};

// This system's file calls, as the table's save uses them (for reading the
// dated copies beside a table, platform/common/dated_copies.h).
std::unique_ptr<table_files::os_calls> posix_file_calls();

// The dated copies of a table beside it (kit/table_copies.h), newest first
// by the times their names carry.
std::vector<std::string> table_backups(const std::string& table_path);

// The record file beside a table: its name with ".dat" replaced by (or,
// without ".dat", followed by) ".csv".
std::string record_file_path(const std::string& table_path);

// Where the table named `table_path` really is, as every save finds it: at
// the end of its symbolic links (one table shared by several folders). Its
// record and its dated backups are beside that place, so what reads them
// (scoreclean --report, --restore) starts here.
std::string table_file_place(const std::string& table_path);
// The record of the table named `table_path`: the record file beside its place.
std::string table_record_path(const std::string& table_path);
