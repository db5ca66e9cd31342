// A class as one file, to move it to another server: its name, its pupils
// with their codes, its table with the accounts, and its record.
//   {"format": "talliveronska class", "version": 1, "name": ..., "pupils":
//    [{"name": ..., "code": ...}], "table": {"bytes": hex, "accounts": [10]},
//    "records": [record lines], "arrived": [when each line came in]}
// "arrived" (record_row::arrived: "YYYY-MM-DD HH:MM:SS", or "" for a line
// of before) goes with "records", one for each; a file without it (of an
// older server) reads as lines of before. Reading one checks every field
// as the server checks what pupils send.
#pragma once

#include <string>
#include <vector>

#include "server/rules/record_rules.h"
#include "server/rules/table_rules.h"

namespace server {

struct pupil_entry {
    std::string name;
    std::string code;
};

struct class_export {
    std::string name;
    std::vector<pupil_entry> pupils;
    class_table table;
    std::vector<record_row> records;
};

std::string write_class_export(const class_export& data);

struct read_export {
    class_export data;
    std::string reason;  // empty when the file is good
};
read_export read_class_export(const std::string& text);

}  // namespace server
