// scoreclean.exe: the reset utility in the Windows console, and without a
// screen with --list and --yes, as on the terminal.
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "game/high_score_file.h"
#include "kit/command_line.h"
// The test variant (tutor_testing.exe, scoreclean_testing.exe) is this
// program built with TUTOR_TESTING_VARIANT: it dumps the console's pictures
// for the tests under wine (console_dump.h).
#ifdef TUTOR_TESTING_VARIANT
#include "platform/windows/console_dump.h"
#endif
#include "kit/device.h"
#include "platform/common/run_program.h"
#include "platform/windows/console_batch_device.h"
#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"
#include "platform/windows/windows_command_line.h"
#include "scoreclean/record_report.h"
#include "scoreclean/scoreclean.h"
#include "scoreclean/table_restore.h"

using namespace kit;

namespace {

// --yes and --list, without a screen.
int run_without_screen(const table_command_line& line) {
    console_batch_device machine(wide_of(line.table));
    screenless_run run;
    const program_outcome outcome = run_program(machine, [&] {
        run = run_scoreclean_without_screen(line.yes, line.list, line.table,
                                            [](const std::string& text) { write_stream_text(text, true); });
    });
    if (!outcome.report.empty()) {
        run.err += "scoreclean: " + outcome.report + "\n";
        run.exit_code = outcome.code;
    }
    write_stream_text(run.out, false);
    if (!run.err.empty()) write_stream_text(run.err, true);
    return run.exit_code;
}

// --report: the record beside the table, read whole.
int print_report(const table_command_line& line) {
    const std::wstring path = record_file_path(wide_of(line.table));
    std::string text, failure;
    bool found = true, denied = false;
    if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        if (std::ferror(file)) failure = std::strerror(errno);
        std::fclose(file);
    } else {
        found = errno != ENOENT;
        denied = errno == EACCES;
        failure = std::strerror(errno);
    }
    const report_run run = run_record_report(utf8_of(path), found, text, failure, denied, line.csv);
    write_stream_text(run.out, false);
    if (!run.err.empty()) write_stream_text(run.err, true);
    return run.exit_code;
}

// The dated backups that resets kept beside the table
// (<name>.YYYY-MM-DD-HHMMSS~), newest first.
std::vector<std::string> table_backups(const std::wstring& table) {
    const std::size_t slash = table.find_last_of(L"\\/:");
    const std::wstring folder = slash == std::wstring::npos ? L"" : table.substr(0, slash + 1);
    const std::wstring base = slash == std::wstring::npos ? table : table.substr(slash + 1);
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((table + L".*~").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        // The pattern also meets short names and longer ones: the whole name is checked.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() != base.size() + 19 ||
            _wcsnicmp(name.c_str(), base.c_str(), base.size()) != 0 || backup_time_shown(utf8_of(name)).empty())
            continue;
        names.push_back(utf8_of(folder + name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.rbegin(), names.rend());  // the stamps sort as they read: newest first
    return names;
}

// A backup far larger than a table is no table: only its start is read.
constexpr std::size_t longest_backup = std::size_t{64} * 1024;

std::optional<found_table> read_backup(const std::string& path, backup_failure& why) {
    const std::wstring wide = wide_of(path);
    const auto failed = [&](int error) {
        why.reason = std::strerror(error);
        why.code = error == EACCES ? 5 : error == ENOENT ? 2 : 100;
        return std::nullopt;
    };
    struct _stat64 status {};
    if (_wstat64(wide.c_str(), &status) != 0) return failed(errno);
    if (!(status.st_mode & _S_IFREG)) {
        why = {"not a regular file", 100};
        return std::nullopt;
    }
    std::FILE* file = _wfopen(wide.c_str(), L"rb");
    if (!file) return failed(errno);
    found_table read;
    read.size = static_cast<std::uint64_t>(status.st_size);
    std::uint8_t buffer[4096];
    std::size_t got;
    while (read.bytes.size() < longest_backup && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        read.bytes.insert(read.bytes.end(), buffer, buffer + got);
    const bool broken = std::ferror(file) != 0;
    std::fclose(file);
    if (broken) return failed(EIO);
    return read;
}

// --restore: the dialogue line by line on standard input and output.
int run_restore(const table_command_line& line) {
    console_batch_device machine(wide_of(line.table));
    restore_io io;
    io.read_line = []() -> std::optional<std::string> {
        std::string typed;
        if (!std::getline(std::cin, typed)) return std::nullopt;
        return typed;
    };
    io.out = [](const std::string& text) { write_stream_text(text, false); };
    io.err = [](const std::string& text) { write_stream_text(text, true); };
    io.read_backup = read_backup;
    int code = 0;
    const program_outcome outcome = run_program(
        machine, [&] { code = restore_dialogue(line.table, table_backups(wide_of(line.table)), line.yes, io); });
    if (!outcome.report.empty()) {
        io.err("scoreclean: " + outcome.report + "\n");
        return outcome.code;
    }
    return code;
}

}  // namespace

// The arguments come as the system has them, in UTF-16 (-municode).
int wmain(int argc, wchar_t** argv) {
#ifdef TUTOR_TESTING_VARIANT
    dump_console_when_asked();
#endif
    table_command_line line;
    int code = 0;
    if (!read_windows_command_line(windows_scoreclean_command_line, argc, argv, line, code)) return code;
    if (line.report) return print_report(line);
    if (line.restore) return run_restore(line);
    if (line.list || line.yes) return run_without_screen(line);
    return run_on_console(scoreclean_main, "scoreclean", wide_of(line.table));
}
