#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/high_score_file.h"
#include "kit/console.h"
#include "kit/table_option.h"
#include "kit/utf8.h"
#include "platform/common/read_command_line.h"
#include "platform/terminal/batch_device.h"
#include "platform/terminal/terminal.h"
#include "scoreclean/record_report.h"
#include "scoreclean/scoreclean.h"

using namespace kit;

namespace {

// --yes and --list, without a terminal.
int run_without_screen(const table_command_line& line) {
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead of ending the program
    batch_device machine(line.table);
    kit::set_device(&machine);
    const screenless_run run = run_scoreclean_without_screen(line.yes, line.list, line.table);
    kit::set_device(nullptr);
    std::fputs(terminal_safe_text(run.out, true).c_str(), stdout);
    std::fputs(terminal_safe_text(run.err, true).c_str(), stderr);
    return run.exit_code;
}

// --report: the record beside the table, read whole (never through a link
// planted in its place, never waiting on a FIFO).
int print_report(const table_command_line& line) {
    const std::string path = record_file_path(line.table);
    std::string text, failure;
    bool found = true, denied = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        found = errno != ENOENT;
        denied = errno == EACCES || errno == EPERM;
        failure = std::strerror(errno);
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failure = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
    }
    const report_run run = run_record_report(path, found, text, failure, denied, line.csv);
    std::fputs(run.out.c_str(), stdout);
    std::fputs(run.err.c_str(), stderr);
    return run.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    const command_line_outcome command = read_command_line(scoreclean_command_line, argc, argv);
    print_command_line_texts(command);
    if (!command.start) return command.exit_code;
    const table_command_line line = table_choice(command.chosen, std::getenv("TUTOR_TABLE"));
    if (const std::string conflict = option_conflict(line); !conflict.empty()) {
        print_command_line_texts(refused_command_line(scoreclean_command_line, conflict));
        return exit_bad_command_line;
    }
    if (line.report) return print_report(line);
    if (line.list || line.yes) return run_without_screen(line);
    return run_on_terminal(scoreclean_main, "scoreclean", line.table);
}
