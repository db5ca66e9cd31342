// The record beside a table (pfile.csv) read whole, on any system, over the
// system's calls (table_files.h), for scoreclean --report: what is found,
// refused or missing is said the same way on every system.
#pragma once

#include <string>

#include "platform/common/table_files.h"

namespace table_files {

struct record_text {
    bool found = true;    // false: there is no record there (yet)
    bool denied = false;  // the system refused it (its rights, or another program holds it)
    std::string failure;  // why it could not be read; empty when it was
    std::string text;     // the whole record
};

// The record at `path`, never through a link put in its place, never from
// a FIFO, a device or a folder.
record_text read_record_file(os_calls& os, const std::string& path);

}  // namespace table_files
