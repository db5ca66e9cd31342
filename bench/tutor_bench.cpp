// Figures of the real tutor in a pseudo-terminal: start-up time to the first
// frame, CPU time while it waits at the main menu, bytes sent for the main
// menu, and peak memory. Prints each figure with its goal; pass/fail is for
// the reader, not for this program.
//
//   build/bench/tutor_bench [path/to/tutor]
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <unistd.h>

#include "bench/pty_session.h"

#ifndef TUTOR_BINARY
#define TUTOR_BINARY "tutor"
#endif

namespace {

// User + system CPU seconds of a running process, from /proc.
double cpu_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = argc > 1 ? argv[1] : TUTOR_BINARY;
    char folder[] = "/tmp/tutor-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;

    std::printf("tutor benchmarks (%s)\n", binary.c_str());
    std::printf("reproduce: %s %s\n\n", argv[0], binary.c_str());

    // Start-up: time until the title's prompt has been sent.
    double best_start = 1e9;
    for (int run = 0; run < 5; ++run) {
        pty_session s;
        if (!s.start(binary, folder, "xterm-256color")) return 1;
        double t = s.wait_for("press [Enter]", 3000);
        if (t < best_start) best_start = t;
        s.type("\x1b");  // Esc leaves the title; then Ctrl-C ends the tutor
        s.pump(100);
        kill(s.pid, SIGTERM);
        double cpu = 0;
        long peak = 0;
        s.finish(cpu, peak);
    }
    std::printf("start-up to first frame  %7.1f ms   (goal <= 30 ms, best of 5)\n", best_start * 1000);

    // Main menu: bytes for drawing it, CPU while it waits ten seconds, peak memory.
    pty_session s;
    if (!s.start(binary, folder, "xterm-256color")) return 1;
    s.wait_for("press [Enter]", 3000);
    s.type("\r");
    s.wait_for("Otherwise, press", 3000);
    s.pump(200);
    const std::size_t before_menu = s.output.size();
    s.type("\r");
    s.wait_for("Make a choise", 3000);
    s.pump(300);
    const std::size_t menu_bytes = s.output.size() - before_menu;
    const double cpu_before = cpu_of(s.pid);
    s.pump(10000);
    const double cpu_waiting = cpu_of(s.pid) - cpu_before;
    s.type("9");
    double cpu = 0;
    long peak_kib = 0;
    int code = s.finish(cpu, peak_kib);
    std::printf("main menu drawn           %7zu bytes\n", menu_bytes);
    std::printf("CPU waiting at the menu  %7.2f ms per second (goal <= 1 ms/s, over 10 s)\n", cpu_waiting * 100.0);
    std::printf("peak memory              %7.1f MB   (goal <= 8 MB)\n", static_cast<double>(peak_kib) / 1024.0);
    std::printf("exit code                %7d\n", code);
    return 0;
}
