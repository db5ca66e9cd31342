// The figures log that TUTOR_STATS asks for, written by a tutor's platform
// at exit and read back by the benchmarks.
#include "platform/terminal/present_stats.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/stats_file.h"

namespace {

// Runs `notes` in a child process with TUTOR_STATS set to `log` (or unset
// when empty), the way a tutor would, and lets it end normally.
template <typename notes_t>
void in_a_child(const std::string& log, notes_t notes) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (log.empty())
            unsetenv("TUTOR_STATS");
        else
            setenv("TUTOR_STATS", log.c_str(), 1);
        notes();
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::string temporary_log(const char* name) {
    const auto path = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()));
    std::filesystem::remove(path);
    return path.string();
}

TEST(present_stats, presents_and_delays_are_logged_in_order_and_read_back) {
    const std::string log = temporary_log("tutor-stats-");
    in_a_child(log, [] {
        stats_note_present(2000);
        stats_note_delay(60);
        stats_note_present(1);
        stats_note_delay(60);
        stats_note_present(0);
    });
    const auto events = read_stats_file(log);
    ASSERT_EQ(events.size(), 5u);
    const std::string kinds = {events[0].kind, events[1].kind, events[2].kind, events[3].kind, events[4].kind};
    EXPECT_EQ(kinds, "PDPDP");
    EXPECT_EQ(events[0].value, 2000);
    EXPECT_EQ(events[1].value, 60);
    EXPECT_EQ(events[2].value, 1);
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].ns, events[i].ns);

    // Only the presents within the span count, with the cells they changed.
    const double start = double(events[0].ns) / 1e9, after_first = double(events[1].ns) / 1e9;
    const present_count all = presents_between(events, start, 1e18);
    EXPECT_EQ(all.presents, 3);
    EXPECT_EQ(all.changed_cells, 2001);
    const present_count later = presents_between(events, after_first, 1e18);
    EXPECT_EQ(later.presents, 2);
    EXPECT_EQ(later.changed_cells, 1);
    std::filesystem::remove(log);
}

TEST(present_stats, nothing_is_logged_or_written_without_the_variable_or_with_it_empty) {
    // The child works in an empty folder of its own and ends normally, when a
    // log would be written: afterwards the folder must still be empty.
    for (const bool set_but_empty : {false, true}) {
        SCOPED_TRACE(set_but_empty);
        const std::filesystem::path folder = temporary_log("tutor-no-stats-");
        std::filesystem::create_directory(folder);
        in_a_child("", [&] {
            if (set_but_empty) setenv("TUTOR_STATS", "", 1);
            std::filesystem::current_path(folder);
            if (stats_on()) std::exit(3);
            stats_note_present(5);
            stats_note_delay(60);
        });
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
