// scoreclean.exe: the reset utility in the Windows console, and without a
// screen with --list, --yes and --remove, as on the terminal.
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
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
#include "platform/common/dated_copies.h"
#include "platform/common/record_file.h"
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

// --yes, --remove and --list, without a screen, by the terminal's own steps.
int run_without_screen(const table_command_line& line) {
    console_batch_device machine(wide_of(line.table));
    screenless_run run;
    const auto say_now = [](const std::string& text) { write_stream_text(text, true); };
    const program_outcome outcome = run_program(machine, [&] {
        run = line.remove_given ? remove_entry_without_screen(line.remove, line.list, line.table, say_now)
                                : run_scoreclean_without_screen(line.yes, line.list, line.table, say_now);
    });
    if (!outcome.report.empty()) {
        run.err += "scoreclean: " + outcome.report + "\n";
        run.exit_code = outcome.code;
    }
    write_stream_text(run.out, false);
    if (!run.err.empty()) write_stream_text(run.err, true);
    return run.exit_code;
}

// --report: the record beside the table, read whole as every system reads it (record_file.h).
int print_report(const table_command_line& line) {
    const std::string path = utf8_of(record_file_path(wide_of(line.table)));
    const table_files::record_text record = table_files::read_record_file(*win_file_calls(), path);
    const report_run run = run_record_report(path, record.found, record.text, record.failure, record.denied, line.csv);
    write_stream_text(run.out, false);
    if (!run.err.empty()) write_stream_text(run.err, true);
    return run.exit_code;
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
    const std::unique_ptr<table_files::os_calls> os = win_file_calls();
    io.read_backup = [&](const std::string& path, backup_failure& why) {
        return table_files::read_dated_copy(*os, path, why.reason, why.code);
    };
    int code = 0;
    const program_outcome outcome = run_program(machine, [&] {
        code = restore_dialogue(line.table, table_files::dated_copy_paths(*os, line.table), line.yes, io);
    });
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
    if (line.list || line.yes || line.remove_given) return run_without_screen(line);
    return run_on_console(scoreclean_main, "scoreclean", wide_of(line.table));
}
