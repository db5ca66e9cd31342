/*
 * Plays each script as a small state machine: begin_step() records a mark and types the keys, then
 * advance() takes the run from waiting through pausing to the next step, and after the last step
 * to ending, where the child is reaped. play_side_by_side() starts the children, then loops,
 * draining each terminal into its run's output before calling advance(), which judges by what has
 * been read so far. what_went_wrong() is for afterwards, when the exit codes are known.
 */
#include "bench/scripted_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

double cpu_of(pid_t pid) {
    // The scheduler's running time, in nanoseconds, where the kernel keeps it.
    if (std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat"); schedstat) {
        unsigned long long running_ns = 0;
        if (schedstat >> running_ns) return static_cast<double>(running_ns) / 1e9;
    }
    // Otherwise user + system time in clock ticks.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The program's name stands in parentheses and may itself hold spaces or ')', so fields are
    // counted from the last ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    // The first field after the name is number 3, the state; 14 and 15 are the user and system
    // ticks.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

enum class stage { waiting, pausing, ending, done };

struct run_state {
    scripted_run* run;
    std::size_t step = 0;
    stage now = stage::waiting;
    double deadline = 0;  // of the wait or the pause
};

void begin_step(run_state& s, int wait_limit_ms) {
    scripted_run& r = *s.run;
    const double t = now_seconds();
    // The mark is taken before the keys are typed, so the reply counts towards this step and text
    // from an earlier screen cannot satisfy its wait.
    r.marks.push_back({t, r.session.output.size(), cpu_of(r.session.pid)});
    // The mark just pushed closes the last step, so a script of 5 steps played to its end leaves 6
    // marks. The tutor then has the wait limit to exit by itself.
    if (s.step == r.steps.size()) {
        s.now = stage::ending;
        s.deadline = t + wait_limit_ms / 1000.0;
        return;
    }
    const script_step& step = r.steps[s.step];
    if (!step.keys.empty()) r.session.type(step.keys);
    s.now = stage::waiting;
    s.deadline = t + wait_limit_ms / 1000.0;
}

// Moves a run on when its wait or pause is over.
void advance(run_state& s, int wait_limit_ms) {
    scripted_run& r = *s.run;
    const double t = now_seconds();
    if (s.now == stage::waiting) {
        const script_step& step = r.steps[s.step];
        // The search covers everything since the mark, not just the newest read, so a text split
        // between two reads is still found. An empty text is met at once.
        const bool seen =
            step.wait_text.empty() || r.session.output.find(step.wait_text, r.marks.back().bytes) != std::string::npos;
        if (!seen && t < s.deadline && !r.session.closed) return;
        if (!seen) {
            // The rest of the script would measure a session that is not there.
            r.timed_out = true;
            r.missed_step = s.step;
            s.now = stage::ending;
            // The kill below needs a time later than this deadline, so a tutor that has already
            // ended is reaped here with its own exit code, and one still running is killed on a
            // later call.
            s.deadline = t;
        }
    }
    if (s.now == stage::waiting) {
        const script_step& step = r.steps[s.step];
        s.now = stage::pausing;
        s.deadline = t + step.pause_ms / 1000.0;
    }
    // A pause of 0 ms ends in the same call that began it.
    if (s.now == stage::pausing && t >= s.deadline) {
        ++s.step;
        begin_step(s, wait_limit_ms);
    }
    if (s.now == stage::ending) {
        int status = 0;
        rusage usage{};
        // WNOHANG keeps one slow exit from holding up the other runs; wait4 also gives this
        // child's own resource usage.
        pid_t ended = wait4(r.session.pid, &status, WNOHANG, &usage);
        if (ended != r.session.pid && t > s.deadline) {
            kill(r.session.pid, SIGKILL);
            ended = wait4(r.session.pid, &status, 0, &usage);
        }
        if (ended != r.session.pid) return;
        r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        r.peak_kib = usage.ru_maxrss;
        // A signal is reported as a shell does: SIGKILL, 9, becomes 137.
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        s.now = stage::done;
    }
}

}  // namespace

bool play_side_by_side(std::vector<scripted_run*> runs, const std::string& binary, const std::string& folder,
                       int wait_limit_ms) {
    std::vector<run_state> states;
    for (scripted_run* r : runs) {
        if (!r->session.start(binary, folder, "xterm-256color", r->env)) return false;
        states.push_back({r});
    }
    for (run_state& s : states) begin_step(s, wait_limit_ms);
    char buffer[65536];
    for (;;) {
        std::vector<pollfd> fds;
        for (run_state& s : states)
            if (s.now != stage::done) fds.push_back({s.run->session.master, POLLIN, 0});
        if (fds.empty()) break;
        // The 5 ms limit lets deadlines be checked even while every terminal is silent.
        poll(fds.data(), fds.size(), 5);
        for (run_state& s : states) {
            if (s.now == stage::done) continue;
            // Read all there is, so that a tutor never waits on a full pty.
            for (;;) {
                pollfd one{s.run->session.master, POLLIN, 0};
                if (poll(&one, 1, 0) <= 0) break;
                const ssize_t n = read(s.run->session.master, buffer, sizeof buffer);
                // On Linux, reading the master fails once the other side is closed, so an error
                // counts as the end, just as 0 bytes does.
                if (n <= 0) {
                    s.run->session.closed = true;
                    break;
                }
                s.run->session.output.append(buffer, static_cast<std::size_t>(n));
                s.run->session.chunks.push_back({now_seconds(), s.run->session.output.size()});
            }
            advance(s, wait_limit_ms);
        }
    }
    // Closing a master hangs up its terminal, so this waits until every child has been reaped.
    for (scripted_run* r : runs) close(r->session.master);
    return true;
}

std::string what_went_wrong(const std::vector<const scripted_run*>& runs) {
    for (const scripted_run* r : runs) {
        // Tested first, because a tutor that never started has also missed its first screen, and
        // that message would hide the cause.
        if (r->exit_code == 126 || r->exit_code == 127)
            return "the tutor did not start (exit code " + std::to_string(r->exit_code) + ")";
        if (r->timed_out) {
            const script_step& step = r->steps[r->missed_step];
            return "a session missed a screen: step " + std::to_string(r->missed_step + 1) + " waited for '" +
                   step.wait_text + "'" + (r->session.output.empty() ? ", and the tutor sent nothing" : "");
        }
        if (r->exit_code != 0) return "a tutor ended with exit code " + std::to_string(r->exit_code);
    }
    return {};
}
