// Figures of the real tutor in pseudo-terminals of 80x25. Each figure is
// printed with its goal; pass or fail is for the reader, not for this program.
//
//   build/bench/tutor_bench [path/to/tutor]
//   cmake --build build --target run_benchmarks
//
// It ends with 0 when every session played its whole script; a tutor that
// does not start, a session that misses a screen or a tutor that ends with
// another code makes it end with 1 (2 for a wrong command line), since its
// figures would then measure nothing.
//
// Start-up is measured alone, five times. The rest runs side by side in this
// one process: the scripted session twice (sending only the changed cells,
// and with TUTOR_FULL_REDRAW=1 for the comparison), the title animation for
// two passes, and a tutor idling ten seconds at the main menu without the
// figures log (its CPU time and peak memory are the tutor's own).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/program_path.h"
#include "bench/scripted_run.h"
#include "bench/stats_file.h"
#include "bench/title_cells.h"

#ifndef TUTOR_BINARY
#define TUTOR_BINARY "tutor"
#endif

namespace {

constexpr int title_step_ms = 60;

// Title animation a few seconds, welcome, main menu, one run of exercise 1,
// the game's first problem, and the end.
std::vector<script_step> session_script() {
    std::vector<script_step> steps{
        {"title", "", "[Enter]", 3000},      {"welcome", "\r", "Otherwise,", 300}, {"main menu", "\r", "choise", 500},
        {"exercise", "3", "exercise:", 300}, {"", "1", "(H=help)", 300},
    };
    for (int question = 1; question <= 6; ++question) {
        steps.push_back({"", "1\r", "", 1500});
        steps.push_back({"", "\r", question == 6 ? "(Y/N)" : "", 500});
    }
    const std::vector<script_step> rest{
        {"", "n", "exercise:", 300}, {"main menu", "\x1b", "choise", 500}, {"game", "4", "[Enter]", 300},
        {"", "\r", "name?", 300},    {"", "abc\r", "points", 1000},        {"main menu", "\x1b", "choise", 500},
        {"end", "9", "", 0},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

std::vector<script_step> to_menu_and_end(int title_ms, int menu_ms) {
    return {
        {"title", "", "[Enter]", title_ms},
        {"welcome", "\r", "Otherwise,", 200},
        {"main menu", "\r", "choise", 500},
        {"waiting", "", "", menu_ms},
        {"end", "9", "", 0},
    };
}

scripted_run make_run(const std::string& env, std::vector<script_step> steps) {
    scripted_run run;
    run.env = env;
    run.steps = std::move(steps);
    return run;
}

struct phase_figures {
    std::string name;
    present_count count;
    std::size_t bytes = 0;
};

// Presents, changed cells and bytes sent in each phase of a scripted run.
std::vector<phase_figures> by_phase(const scripted_run& run, const std::vector<stats_event>& log) {
    std::vector<phase_figures> phases;
    std::vector<double> starts;
    std::vector<std::size_t> first_bytes;
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
        if (run.steps[i].phase.empty()) continue;
        phases.push_back({run.steps[i].phase, {}, 0});
        starts.push_back(i == 0 ? run.session.started_at : run.marks[i].at);
        first_bytes.push_back(i == 0 ? 0 : run.marks[i].bytes);
    }
    for (std::size_t p = 0; p < phases.size(); ++p) {
        const bool last = p + 1 == phases.size();
        const double end = last ? 1e18 : starts[p + 1];
        const std::size_t end_bytes = last ? run.session.output.size() : first_bytes[p + 1];
        phases[p].count = presents_between(log, starts[p], end);
        phases[p].bytes = end_bytes - first_bytes[p];
    }
    return phases;
}

void print_session(const scripted_run& changed, const std::vector<stats_event>& changed_log, const scripted_run& full,
                   const std::vector<stats_event>& full_log) {
    const auto phases = by_phase(changed, changed_log);
    const auto full_phases = by_phase(full, full_log);
    std::printf("Bytes sent per changed cell (goal <= 8), a scripted session:\n");
    std::printf("  %-10s %9s %9s %9s %8s | full redraw: %9s %9s %11s\n", "phase", "presents", "cells", "bytes",
                "b/cell", "presents", "bytes", "b/present");
    long presents = 0, cells = 0;
    std::size_t bytes = 0;
    double full_estimate = 0;
    for (std::size_t p = 0; p < phases.size(); ++p) {
        const phase_figures& a = phases[p];
        const phase_figures& b = full_phases[p];
        const double per_cell = a.count.changed_cells ? double(a.bytes) / double(a.count.changed_cells) : 0;
        const double per_full = b.count.presents ? double(b.bytes) / double(b.count.presents) : 0;
        std::printf("  %-10s %9ld %9ld %9zu %8.2f | %22ld %9zu %11.0f\n", a.name.c_str(), a.count.presents,
                    a.count.changed_cells, a.bytes, per_cell, b.count.presents, b.bytes, per_full);
        presents += a.count.presents;
        cells += a.count.changed_cells;
        bytes += a.bytes;
        full_estimate += per_full * double(a.count.presents);
    }
    std::printf("  %-10s %9ld %9ld %9zu %8.2f\n", "all", presents, cells, bytes,
                cells ? double(bytes) / double(cells) : 0.0);
    std::printf("  a full redraw of every one of these %ld presents would send %.0f bytes, %.0f times as many\n",
                presents, full_estimate, bytes ? full_estimate / double(bytes) : 0.0);
    std::printf("  (each phase's bytes per full redraw measured side by side with TUTOR_FULL_REDRAW=1)\n");
    std::printf("\n");
}

void print_title(const scripted_run& run, const std::vector<stats_event>& log, int letters) {
    const double keys_at = run.marks[1].at;  // Enter, which stops the animation
    std::vector<std::size_t> delays;         // indexes into log of the title's 60 ms waits
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].kind == 'D' && double(log[i].ns) / 1e9 < keys_at && log[i].value == title_step_ms)
            delays.push_back(i);
    std::printf("Title animation: %d letter cells, a pass should present each and take %d x %d ms = %d ms\n", letters,
                letters, title_step_ms, letters * title_step_ms);
    std::printf("  (goal every step presented, pass time within 5 %%)\n");
    std::printf("  steps shown: presents at the 60 ms waits; changed: those that changed a cell;\n");
    std::printf("  writes seen: bursts of bytes the terminal received; all presents: with the key tests\n");
    std::printf("  %-5s %12s %9s %13s %13s %10s %9s\n", "pass", "steps shown", "changed", "writes seen", "all presents",
                "time ms", "vs goal");
    const std::size_t step_count = static_cast<std::size_t>(letters);
    std::size_t passes = 0;
    // Pass k runs from its first step's wait to the next pass's first.
    for (std::size_t k = 0; letters > 0 && (k + 1) * step_count < delays.size(); ++k, ++passes) {
        const std::size_t first = delays[k * step_count];
        const std::size_t next = delays[(k + 1) * step_count];
        long shown = 0, changed = 0, all = 0;
        // The first step's present is the event just before its wait.
        for (std::size_t i = first - 1; i + 1 < next; ++i) {
            if (log[i].kind != 'P') continue;
            ++all;
            if (log[i + 1].kind == 'D') {
                ++shown;
                if (log[i].value > 0) ++changed;
            }
        }
        const double from = double(log[first].ns) / 1e9, to = double(log[next].ns) / 1e9;
        // Bytes read within 5 ms of the last ones belong to the same refresh.
        long writes = 0;
        double last_read = 0;
        for (const auto& c : run.session.chunks) {
            if (c.at < from || c.at >= to) continue;
            if (c.at - last_read > 0.005) ++writes;
            last_read = c.at;
        }
        const double ms = (to - from) * 1000;
        std::printf("  %-5zu %5ld of %-3d %9ld %13ld %13ld %10.1f %+8.2f%%\n", k + 1, shown, letters, changed, writes,
                    all, ms, (ms / double(letters * title_step_ms) - 1) * 100);
    }
    if (passes == 0) std::printf("  no whole pass was seen\n");
    std::printf("\n");
}

// Says what went wrong on stderr and removes the folder; false when something did.
bool all_went_well(const std::vector<const scripted_run*>& runs, const std::string& folder) {
    const std::string wrong = what_went_wrong(runs);
    if (wrong.empty()) return true;
    std::fprintf(stderr, "tutor_bench: %s; no figures\n", wrong.c_str());
    std::filesystem::remove_all(folder);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [path/to/tutor]\n", argv[0]);
        return 2;
    }
    const std::string given = argc > 1 ? argv[1] : TUTOR_BINARY;
    // Every tutor starts in the benchmark's own folder: a relative path would name nothing there.
    const std::optional<std::string> found = find_program(given);
    if (!found) {
        std::fprintf(stderr, "tutor_bench: %s: no such program\n", given.c_str());
        return 2;
    }
    const std::string binary = *found;
    char folder_name[] = "/tmp/tutor-bench-XXXXXX";
    if (!mkdtemp(folder_name)) return 1;
    const std::string folder = folder_name;

    std::printf("tutor benchmarks of %s\n", binary.c_str());
    std::printf("reproduce: %s %s\n\n", argv[0], binary.c_str());

    // Start-up, alone: from the start to the end of the first present.
    std::vector<double> starts;
    for (int run = 0; run < 5; ++run) {
        scripted_run r;
        const std::string log = folder + "/start-" + std::to_string(run) + ".log";
        r.env = "TUTOR_STATS=" + log;
        r.steps = to_menu_and_end(0, 0);
        if (!play_side_by_side({&r}, binary, folder)) return 1;
        if (!all_went_well({&r}, folder)) return 1;
        for (const stats_event& e : read_stats_file(log))
            if (e.kind == 'P') {
                starts.push_back((double(e.ns) / 1e9 - r.session.started_at) * 1000);
                break;
            }
    }
    std::sort(starts.begin(), starts.end());

    const int letters = count_title_letter_cells();
    scripted_run changed = make_run("TUTOR_STATS=" + folder + "/session.log", session_script());
    scripted_run full = make_run("TUTOR_STATS=" + folder + "/full.log;TUTOR_FULL_REDRAW=1", session_script());
    const int two_passes_ms = letters * title_step_ms * 2 + letters * title_step_ms / 5;
    scripted_run title = make_run("TUTOR_STATS=" + folder + "/title.log", to_menu_and_end(two_passes_ms, 0));
    scripted_run idle = make_run("", to_menu_and_end(200, 10000));
    std::printf("running the session, its full-redraw twin, the title and the idle menu side by side...\n\n");
    if (!play_side_by_side({&changed, &full, &title, &idle}, binary, folder)) return 1;
    if (!all_went_well({&changed, &full, &title, &idle}, folder)) return 1;

    print_session(changed, read_stats_file(folder + "/session.log"), full, read_stats_file(folder + "/full.log"));
    print_title(title, read_stats_file(folder + "/title.log"), letters);

    const double idle_cpu = idle.marks[4].cpu_seconds - idle.marks[3].cpu_seconds;
    const double idle_seconds = idle.marks[4].at - idle.marks[3].at;
    std::printf("CPU waiting at the main menu  %7.4f ms per second (goal <= 1 ms/s; %.2f ms over %.1f s)\n",
                idle_cpu * 1000 / idle_seconds, idle_cpu * 1000, idle_seconds);
    if (!starts.empty())
        std::printf("start to first complete frame %7.1f ms   (goal <= 30 ms; best of %zu, worst %.1f ms)\n",
                    starts.front(), starts.size(), starts.back());
    std::printf("peak memory                   %7.1f MB   (goal <= 8 MB; the idle tutor, %ld KiB)\n",
                double(idle.peak_kib) / 1024.0, idle.peak_kib);
    std::printf("peak memory of the session    %7.1f MB   (goal <= 8 MB; exercise and game, figures log on)\n",
                double(changed.peak_kib) / 1024.0);
    std::printf("exit codes                    session %d, full redraw %d, title %d, idle %d\n", changed.exit_code,
                full.exit_code, title.exit_code, idle.exit_code);
    std::filesystem::remove_all(folder);
    return 0;
}
