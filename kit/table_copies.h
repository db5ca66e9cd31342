// The dated copies that a reset or a restore keeps of the table it
// replaces, beside it: <name>.YYYY-MM-DD-HHMMSS~, and for a second copy
// within one second <name>.YYYY-MM-DD-HHMMSS-2~ (up to -99), so that every
// table replaced keeps a name of its own however many changes a second
// sees. Their names only, pure: the files are listed and read by the
// system's calls (platform/common/dated_copies.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kit {

// The most copies of one second: a change that finds them all taken keeps
// its old table as <name>~ only.
constexpr int most_copies_a_second = 99;

struct dated_copy {
    std::string path;   // as it was found
    std::string stamp;  // "2026-12-25-104922"
    int sequence = 1;   // the copy's place within its second, from 1
};

// The copy that `path` names, from its end ".<stamp>~" or ".<stamp>-<n>~";
// nothing when it is no dated copy's name. Whose table it is, the caller
// sees from what comes before.
std::optional<dated_copy> dated_copy_from_path(const std::string& path);

// The name of the copy of the table at `table_path` for `stamp` and `sequence`.
std::string dated_copy_path(const std::string& table_path, const std::string& stamp, int sequence = 1);

// The time a copy's name carries, as "2026-12-25 10:49:22", with " (2)" for
// the second copy of that second; empty when `path` is no dated copy.
std::string dated_copy_time(const std::string& path);

// The copies newest first: those stamped at or before `now_stamp` in
// order of their times, then, apart, those stamped after it (made while the
// clock was ahead, or put there by someone), which are never taken for the
// newest and never count when old ones are removed.
struct ordered_copies {
    std::vector<dated_copy> in_time;
    std::vector<dated_copy> ahead;
};
ordered_copies order_dated_copies(std::vector<dated_copy> copies, const std::string& now_stamp);

// Of `copies`, those that go when only the newest `kept` in time stay.
std::vector<std::string> dated_copies_beyond(const std::vector<dated_copy>& copies, const std::string& now_stamp,
                                             int kept);

}  // namespace kit
