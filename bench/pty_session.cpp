#include "bench/pty_session.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool pty_session::start(const std::string& binary, const std::string& folder, const std::string& term,
                        const std::string& env) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_at = now_seconds();
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("TERM", term.c_str(), 1);
        setenv("LANG", "C.UTF-8", 1);
        std::string rest = env;
        while (!rest.empty()) {
            auto cut = rest.find(';');
            std::string one = rest.substr(0, cut);
            auto eq = one.find('=');
            if (eq != std::string::npos) setenv(one.substr(0, eq).c_str(), one.substr(eq + 1).c_str(), 1);
            rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
        }
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

void pty_session::pump(int ms) {
    const double end = now_seconds() + ms / 1000.0;
    char buf[65536];
    for (;;) {
        int left = static_cast<int>((end - now_seconds()) * 1000);
        if (left < 0) left = 0;
        pollfd p{master, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) output.append(buf, static_cast<std::size_t>(n));
            else break;
        }
        if (left == 0) break;
    }
}

double pty_session::wait_for(const std::string& text, int timeout_ms) {
    const double end = now_seconds() + timeout_ms / 1000.0;
    char buf[65536];
    while (output.find(text) == std::string::npos && now_seconds() < end) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) output.append(buf, static_cast<std::size_t>(n));
            else break;
        }
    }
    return now_seconds() - started_at;
}

void pty_session::type(const std::string& keys) {
    if (write(master, keys.data(), keys.size()) < 0) std::perror("write");
}

int pty_session::finish(double& cpu_seconds, long& peak_kib, int timeout_ms) {
    int status = 0;
    rusage usage{};
    const double end = now_seconds() + timeout_ms / 1000.0;
    for (;;) {
        pump(20);
        pid_t r = wait4(pid, &status, WNOHANG, &usage);
        if (r == pid) break;
        if (now_seconds() > end) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
    }
    close(master);
    cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    peak_kib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
