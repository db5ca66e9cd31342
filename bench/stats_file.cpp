/*
 * Loads events in file order until the first that does not parse; a file that cannot be opened
 * gives an empty log.
 */
#include "bench/stats_file.h"

#include <fstream>

std::vector<stats_event> read_stats_file(const std::string& file) {
    std::vector<stats_event> log;
    std::ifstream in(file);
    stats_event e;
    while (in >> e.kind >> e.ns >> e.value) log.push_back(e);
    return log;
}

present_count presents_between(const std::vector<stats_event>& log, double from, double to) {
    present_count count;
    for (const stats_event& e : log) {
        const double at = static_cast<double>(e.ns) / 1e9;
        // The end is excluded so that a present on the border of two adjoining spans counts once.
        if (e.kind != 'P' || at < from || at >= to) continue;
        ++count.presents;
        count.changed_cells += e.value;
    }
    return count;
}
