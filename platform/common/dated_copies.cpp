/*
 * Finds a table's dated copies among the files beside it, orders their paths and reads one of
 * them, with all system access through os_calls. find_dated_copies picks the copies by name alone
 * and opens none; dated_copy_paths sorts what it found; read_dated_copy opens a single path and
 * turns each way of failing into a reason and an error number.
 */
#include "platform/common/dated_copies.h"

#include <cctype>

namespace table_files {

namespace {

// Both slashes count on every system. For "a/b/t" the last slash is at 3, so the name starts at 4;
// a path without one is all name and its folder is empty.
std::size_t name_start(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

bool same_name(const std::string& a, const std::string& b, bool case_free) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // std::tolower is undefined for negative values, which a plain char above 127 can be,
        // hence the unsigned bytes.
        const auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
        if (case_free ? std::tolower(x) != std::tolower(y) : x != y) return false;
    }
    return true;
}

int error_number_of(kit::store_fault fault) {
    switch (fault) {
        case kit::store_fault::not_found:
            return 2;
        case kit::store_fault::path_not_found:
            return 3;
        case kit::store_fault::access_denied:
            return 5;
        default:
            return 100;
    }
}

}  // namespace

std::vector<kit::dated_copy> find_dated_copies(os_calls& os, const std::string& table_path) {
    const std::string folder = table_path.substr(0, name_start(table_path));
    const std::string table = table_path.substr(folder.size());
    std::vector<kit::dated_copy> copies;
    for (const std::string& found : os.names_beside({table_path, false}, ".")) {
        const std::string name = found.substr(name_start(found));
        std::optional<kit::dated_copy> copy = kit::dated_copy_from_path(name);
        if (!copy) continue;
        // What comes before ".<stamp>~" is the table's own name.
        const std::size_t tail = kit::dated_copy_path("", copy->stamp, copy->sequence).size();
        if (name.size() <= tail || !same_name(name.substr(0, name.size() - tail), table, os.names_are_case_free()))
            continue;
        // The folder goes back on as the caller wrote it, so a relative table path gives relative
        // copies.
        copy->path = folder + name;
        copies.push_back(std::move(*copy));
    }
    return copies;
}

std::vector<std::string> dated_copy_paths(os_calls& os, const std::string& table_path) {
    // Ordered as if every stamp were past: which are ahead is the reader's to say, on its own clock.
    const kit::ordered_copies ordered = kit::order_dated_copies(find_dated_copies(os, table_path), "9");
    std::vector<std::string> paths;
    for (const kit::dated_copy& copy : ordered.in_time) paths.push_back(copy.path);
    return paths;
}

std::optional<kit::found_table> read_dated_copy(os_calls& os, const std::string& path, std::string& reason,
                                                int& error_number) {
    const opened found = os.open_table({path, false}, true);
    if (found.kind != opened::file) {
        // A copy in use is given as access denied, number 5, with its own wording. A refused one
        // keeps the system's reason but gets 100, whatever its fault says.
        const failure why = found.kind == opened::missing ? failure{kit::store_fault::not_found, found.why.reason}
                            : found.kind == opened::busy
                                ? failure{kit::store_fault::access_denied, "it is in use by another program"}
                                : found.why;
        reason = why.reason.empty() ? "it cannot be opened" : why.reason;
        error_number = found.kind == opened::refused ? 100 : error_number_of(why.fault);
        return std::nullopt;
    }
    kit::found_table table;
    const maybe_failure failed = os.read_all(found.ref, table);
    // Closed before the result is looked at, so a failed read does not leave the file open.
    os.close(found.ref);
    if (failed) {
        reason = failed->reason;
        error_number = error_number_of(failed->fault);
        return std::nullopt;
    }
    return table;
}

}  // namespace table_files
