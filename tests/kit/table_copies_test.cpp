// The names of a table's dated copies: which names are copies, in what
// order they come, and which go when old ones are removed.
#include "kit/table_copies.h"

#include <gtest/gtest.h>

namespace {

using kit::dated_copy;

TEST(table_copies, a_name_is_a_dated_copy_only_in_the_shape_the_save_gives) {
    const struct {
        const char* path;
        const char* stamp;  // empty: no copy
        // A path without a suffix counts as sequence 1. Written suffixes run from 2 to 99 with no
        // leading zero, so -1, -02 and -100 are refused.
        int sequence;
    } cases[] = {
        {"pfile.dat.2026-12-25-104922~", "2026-12-25-104922", 1},
        {"/var/x/pfile.dat.2026-12-25-104922-2~", "2026-12-25-104922", 2},
        {"pfile.dat.2026-12-25-104922-99~", "2026-12-25-104922", 99},
        {"pfile.dat.2026-12-25-104922-1~", "", 0},
        {"pfile.dat.2026-12-25-104922-02~", "", 0},
        {"pfile.dat.2026-12-25-104922-100~", "", 0},
        {"pfile.dat.2026-12-25-104922-~", "", 0},
        {"pfile.dat.2026-12-25-10492~", "", 0},
        {"pfile.dat.2026-12-25-104922", "", 0},
        {"pfile.dat~", "", 0},
        {"pfile.dat2026-12-25-104922~", "", 0},
        {"pfile.dat.2026/12/25-104922~", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<dated_copy> copy = kit::dated_copy_from_path(c.path);
        ASSERT_EQ(copy.has_value(), *c.stamp != '\0');
        // Rows that must be refused end here, since there is no copy to read below.
        if (!copy) continue;
        EXPECT_EQ(copy->stamp, c.stamp);
        EXPECT_EQ(copy->sequence, c.sequence);
        // Round trip: the text before the last ".2026", with the parsed stamp and sequence, must
        // rebuild the same path. For the second row that is "/var/x/pfile.dat" and 2. A new
        // accepted row needs a 2026 stamp, or this cut misses.
        EXPECT_EQ(kit::dated_copy_path(std::string(c.path).substr(0, std::string(c.path).rfind(".2026")), copy->stamp,
                                       copy->sequence),
                  c.path);
    }
    EXPECT_EQ(kit::dated_copy_time("pfile.dat.2026-12-25-104922-3~"), "2026-12-25 10:49:22 (3)");
    EXPECT_EQ(kit::dated_copy_time("pfile.dat.2026-12-25-104922~"), "2026-12-25 10:49:22");
}

TEST(table_copies, copies_come_newest_first_those_from_the_future_apart_and_pruning_counts_only_the_others) {
    std::vector<dated_copy> copies;
    // The order is mixed on purpose, and -10 stands beside -2: sequences must compare as numbers,
    // because as text -2 would come out newer than -10.
    for (const char* path : {"t.2026-12-25-100000~", "t.2026-12-25-100000-2~", "t.2026-12-24-090000~",
                             "t.2030-01-01-000000~", "t.2026-12-25-100000-10~"})
        copies.push_back(*kit::dated_copy_from_path(path));
    // The second argument is the present moment as a stamp; the 2030 copy lies after it and so
    // goes to ahead.
    const kit::ordered_copies ordered = kit::order_dated_copies(copies, "2026-12-25-110000");
    std::vector<std::string> in_time;
    for (const dated_copy& copy : ordered.in_time) in_time.push_back(copy.path);
    EXPECT_EQ(in_time, (std::vector<std::string>{"t.2026-12-25-100000-10~", "t.2026-12-25-100000-2~",
                                                 "t.2026-12-25-100000~", "t.2026-12-24-090000~"}));
    ASSERT_EQ(ordered.ahead.size(), 1u);
    EXPECT_EQ(ordered.ahead[0].path, "t.2030-01-01-000000~");
    // With 2 to keep, -10 and -2 stay and the two older ones are returned. Were the 2030 copy
    // counted, -2 would be listed too.
    EXPECT_EQ(kit::dated_copies_beyond(copies, "2026-12-25-110000", 2),
              (std::vector<std::string>{"t.2026-12-25-100000~", "t.2026-12-24-090000~"}));
}

}  // namespace
