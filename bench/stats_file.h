// The log a tutor writes when TUTOR_STATS names a file (platform/terminal/present_stats.h).
#pragma once

#include <string>
#include <vector>

struct stats_event {
    char kind = 0;     // 'P' a present, 'D' a delay
    long long ns = 0;  // CLOCK_MONOTONIC, as now_seconds() in the bench
    int value = 0;     // cells changed, or milliseconds
};

std::vector<stats_event> read_stats_file(const std::string& file);

// The presents in [from, to) seconds, and the cells they changed.
struct present_count {
    long presents = 0;
    long changed_cells = 0;
};
present_count presents_between(const std::vector<stats_event>& log, double from, double to);
