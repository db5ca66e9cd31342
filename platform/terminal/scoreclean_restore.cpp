/*
 * Runs the restore dialogue with real input and output. run_restore picks the device that stands
 * for the table, fills a restore_io with callbacks for typed lines, both output streams and backup
 * reading, then runs restore_dialogue inside run_program. read_backup reports a failure through
 * its second argument, as a reason and a code.
 */
#include "platform/terminal/scoreclean_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "kit/console.h"
#include "platform/common/run_program.h"
#include "platform/terminal/batch_device.h"
#include "platform/terminal/posix_store.h"
#include "scoreclean/table_restore.h"

namespace {

// A backup far larger than a table is no table: only its start is read.
constexpr std::size_t longest_backup = std::size_t{64} * 1024;

std::optional<kit::found_table> read_backup(const std::string& path, backup_failure& why) {
    const auto failed = [&](int error) {
        why.reason = error == ELOOP ? "a symbolic link, which is never followed here" : std::strerror(error);
        // A missing backup gives 2, a refused one 5, and other errors 100.
        why.code = error == EACCES || error == EPERM ? 5 : error == ENOENT ? 2 : 100;
        return std::nullopt;
    };
    // O_NONBLOCK lets the open of a FIFO return with no writer present, so the fstat check below
    // can turn it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISREG(status.st_mode) ? errno : EISDIR;
        ::close(fd);
        if (error == EISDIR) {
            why = {"not a regular file", 100};
            return std::nullopt;
        }
        return failed(error);
    }
    kit::found_table found;
    // This is the file's full length, while bytes may hold just its start: a 1 MiB file gives size
    // 1048576 but about 65536 bytes.
    found.size = static_cast<std::uint64_t>(status.st_size);
    std::uint8_t buffer[4096];
    while (found.bytes.size() < longest_backup) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        if (n == 0) break;
        found.bytes.insert(found.bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return found;
}

}  // namespace

int run_restore(const kit::table_command_line& line, kit::table_store* store) {
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead of ending the program
    batch_device file_machine(line.table);
    std::optional<batch_device> class_machine;
    if (store) class_machine.emplace(*store);
    // The reference binds to one of two locals that both outlive run_program.
    kit::device& machine = store ? static_cast<kit::device&>(*class_machine) : file_machine;
    restore_io io;
    io.read_line = []() -> std::optional<std::string> {
        std::string typed;
        // End of input gives nullopt, which stays distinct from an empty typed line.
        if (!std::getline(std::cin, typed)) return std::nullopt;
        return typed;
    };
    io.out = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    };
    io.err = [](const std::string& text) {
        std::fflush(stdout);
        std::fputs(text.c_str(), stderr);
    };
    io.read_backup = read_backup;
    int code = 0;
    const program_outcome outcome = run_program(machine, [&] {
        code = restore_dialogue(line.table, table_backups(table_file_place(line.table)), line.yes, io);
    });
    // A report from run_program takes precedence over the dialogue's own code.
    if (!outcome.report.empty()) {
        io.err("scoreclean: " + outcome.report + "\n");
        return outcome.code;
    }
    return code;
}
