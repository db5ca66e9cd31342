// The dated copies of a table (kit/table_copies.h) as files, on any system:
// found beside the table and read, over the system's calls (table_files.h),
// so that the save's pruning, scoreclean --restore and every system see the
// same copies in the same order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/store.h"
#include "kit/table_copies.h"
#include "platform/common/table_files.h"

namespace table_files {

// The dated copies beside the table at `table_path`, in any order, each
// named as the table is named (its folder as given).
std::vector<kit::dated_copy> find_dated_copies(os_calls& os, const std::string& table_path);

// Their paths, newest first by the times their names carry.
std::vector<std::string> dated_copy_paths(os_calls& os, const std::string& table_path);

// A copy's bytes (of one far larger than a table, only the start) and its
// size; nothing when it cannot be read, with the system's reason and the
// run-time error number (2 not found, 3 path not found, 5 access denied,
// 100 otherwise). Never through a symbolic link, never from a FIFO.
std::optional<kit::found_table> read_dated_copy(os_calls& os, const std::string& path, std::string& reason,
                                                int& error_number);

}  // namespace table_files
