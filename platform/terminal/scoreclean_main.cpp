#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "game/high_score_file.h"
#include "kit/activity_record.h"
#include "kit/console.h"
#include "kit/table_option.h"
#include "kit/utf8.h"
#include "platform/common/read_command_line.h"
#include "platform/common/record_file.h"
#include "platform/common/run_program.h"
#include "platform/terminal/batch_device.h"
#include "platform/terminal/class_start.h"
#include "platform/terminal/posix_store.h"
#include "platform/terminal/scoreclean_restore.h"
#include "platform/terminal/terminal.h"
#include "scoreclean/record_report.h"
#include "scoreclean/scoreclean.h"

using namespace kit;

namespace {

// --yes, --remove and --list, without a terminal, on the table of `store` (the file
// of the command line when null).
int run_without_screen(const table_command_line& line, kit::table_store* store) {
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead of ending the program
    batch_device file_machine(line.table);
    std::optional<batch_device> class_machine;
    if (store) class_machine.emplace(*store);
    kit::device& machine = store ? static_cast<kit::device&>(*class_machine) : file_machine;
    screenless_run run;
    const auto say_now = [](const std::string& text) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    };
    const program_outcome outcome = run_program(machine, [&] {
        run = line.remove_given ? remove_entry_without_screen(line.remove, line.list, line.table, say_now)
                                : run_scoreclean_without_screen(line.yes, line.list, line.table, say_now);
    });
    if (!outcome.report.empty()) {
        run.err += "scoreclean: " + outcome.report + "\n";
        run.exit_code = outcome.code;
    }
    std::fputs(terminal_safe_text(run.out, true).c_str(), stdout);
    std::fputs(terminal_safe_text(run.err, true).c_str(), stderr);
    return run.exit_code;
}

// --report: the record beside the table (at the end of its links, where the
// game appends it), read whole as every system reads it (record_file.h).
int print_report(const table_command_line& line) {
    const std::string path = table_record_path(line.table);
    const table_files::record_text record = table_files::read_record_file(*posix_file_calls(), path);
    const report_run run = run_record_report(path, record.found, record.text, record.failure, record.denied, line.csv);
    std::fputs(run.out.c_str(), stdout);
    std::fputs(run.err.c_str(), stderr);
    return run.exit_code;
}

// A new class's folder and files, made by root: the folder root:games
// 2775, the table (the ten default entries) and the record root:games 0660,
// for the group alone, so that only the tutor (set-group-id games) adds to
// them, no pupil's program can open them (nor hold a lock on them), and the
// pupils see the table only through the programs. An empty text, or why not.
std::string make_class(const std::string& table_path) {
    const group* games = ::getgrnam("games");
    if (!games) return "there is no group games on this machine";
    const std::string folder = table_path.substr(0, table_path.rfind('/'));
    const std::string games_folder =
        std::string(class_tables_folder).substr(0, std::string(class_tables_folder).rfind('/'));
    if (::mkdir(games_folder.c_str(), 0755) != 0 && errno != EEXIST) return games_folder + ": " + std::strerror(errno);
    for (const std::string& dir : {std::string(class_tables_folder), folder}) {
        if (::mkdir(dir.c_str(), 02775) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
        struct stat status {};
        if (::lstat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return dir + ": not a folder";
        if (::chown(dir.c_str(), 0, games->gr_gid) != 0 || ::chmod(dir.c_str(), 02775) != 0)
            return dir + ": " + std::strerror(errno);
    }
    struct file_to_make {
        std::string path;
        std::string bytes;
        mode_t mode;
    };
    const table_bytes table = encode_high_score_table(default_high_score_table());
    for (const file_to_make& file : {file_to_make{table_path, std::string(table.begin(), table.end()), 0660},
                                     file_to_make{record_file_path(table_path), activity_record_header, 0660}}) {
        const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return file.path + ": " + std::strerror(errno);
        }
        const bool written =
            ::write(fd, file.bytes.data(), file.bytes.size()) == static_cast<ssize_t>(file.bytes.size()) &&
            ::fchown(fd, 0, games->gr_gid) == 0 && ::fchmod(fd, file.mode) == 0 && ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (!written) return file.path + ": " + std::strerror(error);
    }
    return {};
}

// A class made before its files were closed to others is closed now, by
// root: the table and the record for root and the group alone.
void close_to_others(const class_files& files) {
    for (const int fd : {files.table, files.record}) {
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0 && (status.st_mode & 0007) != 0)
            (void)::fchmod(fd, status.st_mode & 07770);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const command_line_outcome command = read_command_line(scoreclean_command_line, argc, argv);
    print_command_line_texts(command);
    if (!command.start) return command.exit_code;
    table_command_line line = table_choice(command.chosen, std::getenv("TUTOR_TABLE"));
    const std::optional<std::string> class_name = class_choice(command.chosen, std::getenv("TUTOR_CLASS"));
    std::string conflict = option_conflict(line);
    if (conflict.empty()) conflict = class_problem(command.chosen, class_name);
    if (!conflict.empty()) {
        print_command_line_texts(refused_command_line(scoreclean_command_line, conflict));
        return exit_bad_command_line;
    }
    if (!class_name) {
        if (line.report) return print_report(line);
        if (line.restore) return run_restore(line, nullptr);
        if (line.list || line.yes || line.remove_given) return run_without_screen(line, nullptr);
        return run_on_terminal(scoreclean_main, "scoreclean", line.table);
    }

    // A class's table is changed in place through its open file, so that
    // the tutors playing on it go on writing into the same file. Installed
    // set-group-id games, as the tutor is, scoreclean lets a pupil list the
    // table (opened for reading with the group, which is then given up);
    // everything else is root's.
    line.table = class_table_path(*class_name);
    const bool by_root = ::getuid() == 0;
    if (!by_root) {
        class_files files;
        const std::string failure = line.list && !line.yes && !line.restore && !line.report && !line.remove_given
                                        ? open_class_files(line.table, files, true)
                                        : "";
        if (const std::string refused = drop_installed_rights(); !refused.empty()) {
            std::fprintf(stderr, "scoreclean: %s\n", refused.c_str());
            return 1;
        }
        if (!line.list || line.yes || line.restore || line.report || line.remove_given) {
            std::fprintf(stderr, "scoreclean: class %s: %s takes root (sudo scoreclean); a pupil may --list it\n",
                         class_name->c_str(),
                         line.report         ? "reading the record"
                         : line.restore      ? "bringing back a table"
                         : line.remove_given ? "taking an entry out"
                                             : "resetting the table");
            return 5;
        }
        if (!failure.empty()) {
            std::fprintf(stderr, "scoreclean: class %s: %s\n", class_name->c_str(), failure.c_str());
            return files.error;
        }
        posix_table_store store(files.table, -1, line.table);
        return run_without_screen(line, &store);
    }
    if (line.report) return print_report(line);
    bool made = false;
    if (line.yes && !line.restore && ::access(line.table.c_str(), F_OK) != 0) {
        if (const std::string failure = make_class(line.table); !failure.empty()) {
            std::fprintf(stderr, "scoreclean: class %s: %s\n", class_name->c_str(), failure.c_str());
            return 5;
        }
        made = true;
    }
    class_files files;
    if (const std::string failure = open_class_files(line.table, files); !failure.empty()) {
        std::fprintf(stderr, "scoreclean: class %s: %s\n", class_name->c_str(), failure.c_str());
        return files.error;
    }
    close_to_others(files);
    posix_table_store store(files.table, files.record, line.table);
    if (made) {
        // A new class has no old table to keep: it is said to be new.
        std::printf("scoreclean: class %s is new: %s holds the ten default entries\n", class_name->c_str(),
                    line.table.c_str());
        line.yes = false;
        if (!line.list) return 0;
    }
    if (line.restore) return run_restore(line, &store);
    if (line.list || line.yes || line.remove_given) return run_without_screen(line, &store);
    return run_on_terminal(scoreclean_main, "scoreclean", store);
}
