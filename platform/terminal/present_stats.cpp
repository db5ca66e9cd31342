/*
 * Events gather in memory and reach the file in one go, from the destructor of a single static
 * log. A run that ends without static destructors, as by _exit or a fatal signal, therefore leaves
 * no log.
 */
#include "platform/terminal/present_stats.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct stats_event {
    long long ns;
    char kind;
    int value;
};

// A log that stops growing at this many events (some 16 MB), so that a
// long run with the figures on cannot take memory without end.
constexpr std::size_t most_events = 1'000'000;

long long monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Widened before multiplying, so a 32-bit time_t cannot overflow: 2 s and 5 ns give
    // 2000000005.
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

struct stats_log {
    std::string file;
    std::vector<stats_event> events;

    stats_log() {
        // An empty value counts as unset.
        if (const char* name = std::getenv("TUTOR_STATS"); name && *name) {
            file = name;
            events.reserve(4096);
        }
    }
    ~stats_log() {
        if (file.empty()) return;
        std::FILE* out = std::fopen(file.c_str(), "w");
        if (!out) return;
        for (const stats_event& e : events) std::fprintf(out, "%c %lld %d\n", e.kind, e.ns, e.value);
        std::fclose(out);
    }
    void note(char kind, int value) {
        // Once full, later events are dropped and the earliest stay.
        if (events.size() < most_events) events.push_back({monotonic_ns(), kind, value});
    }
};

stats_log& the_log() {
    static stats_log log;
    return log;
}

}  // namespace

bool stats_on() {
    // Asking builds the log, so later changes to the environment have no effect.
    static const bool on = !the_log().file.empty();
    return on;
}

void stats_note_present(int changed_cells) {
    if (stats_on()) the_log().note('P', changed_cells);
}

void stats_note_delay(int ms) {
    if (stats_on()) the_log().note('D', ms);
}
