/*
 * Connects the restore dialogue to standard input and output, the backup reader and the device
 * that holds the table, and turns its result or a reported failure into the exit status.
 */
#include "platform/terminal/scoreclean_restore.h"

#include <signal.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "kit/console.h"
#include "platform/common/dated_copies.h"
#include "platform/common/run_program.h"
#include "platform/terminal/batch_device.h"
#include "platform/terminal/posix_store.h"
#include "scoreclean/table_restore.h"

int run_restore(const kit::table_command_line& line, kit::table_store* store) {
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead of ending the program
    batch_device file_machine(line.table);
    // Filled only when there is a store; declared at this level because `machine` may refer to it
    // until run_program returns.
    std::optional<batch_device> class_machine;
    if (store) class_machine.emplace(*store);
    kit::device& machine = store ? static_cast<kit::device&>(*class_machine) : file_machine;
    restore_io io;
    io.read_line = []() -> std::optional<std::string> {
        std::string typed;
        // End of input gives nullopt, while an empty line gives an empty string, so the two stay
        // distinct.
        if (!std::getline(std::cin, typed)) return std::nullopt;
        return typed;
    };
    io.out = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        // A prompt without a newline must show before the next read.
        std::fflush(stdout);
    };
    io.err = [](const std::string& text) {
        // Keeps earlier output ahead of the error when both streams share a terminal.
        std::fflush(stdout);
        std::fputs(text.c_str(), stderr);
    };
    const std::unique_ptr<table_files::os_calls> os = posix_file_calls();
    io.read_backup = [&](const std::string& path, backup_failure& why) {
        return table_files::read_dated_copy(*os, path, why.reason, why.code);
    };
    int code = 0;
    const program_outcome outcome = run_program(machine, [&] {
        code = restore_dialogue(line.table, table_backups(table_file_place(line.table)), line.yes, io);
    });
    if (!outcome.report.empty()) {
        io.err("scoreclean: " + outcome.report + "\n");
        return outcome.code;
    }
    return code;
}
