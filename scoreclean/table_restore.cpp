/*
 * Brings a backup of the high-score table back in place of the present one, talking to the user
 * only through the callbacks in `io`. The paths given are turned into dated copies, put in order
 * and listed; one is chosen by number, or the first is taken when `yes` is set. Its bytes are then
 * read, checked and shown, and the save comes last, after each check has passed. The result is 0
 * when the table was brought back or the user declined, otherwise the code of what stopped it.
 */
#include "scoreclean/table_restore.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "game/high_score_file.h"
#include "kit/console.h"
#include "kit/device.h"
#include "kit/table_copies.h"
#include "kit/utf8.h"
#include "scoreclean/scoreclean.h"

using namespace kit;

namespace {

// The typed line without the blanks around it.
std::string trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r\n");
    // A line of blanks only has no first character to start from, and substr at npos would throw.
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// A number from 1 to `count`, or 0 when the text is none.
int chosen_number(const std::string& text, int count) {
    // Two digits at most keep the sum below 100, so it cannot overflow: "07" gives 7, "007" gives
    // 0.
    if (text.empty() || text.size() > 2) return 0;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    // 0 can mean "no valid choice" because the list is numbered from 1; the caller asks again on
    // it.
    return n >= 1 && n <= count ? n : 0;
}

// The device's date and time as a dated copy's name carries it.
std::string stamp_now() {
    // Zero padding gives each field a fixed width, so hour 9 is written 09, matching the form
    // YYYY-MM-DD-HHMMSS in the names.
    const clock_reading t = current_device().now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

}  // namespace

std::string backup_time_shown(const std::string& path) { return dated_copy_time(path); }

// `yes` skips both questions but none of the checks on the backup.
int restore_dialogue(const std::string& table_name, const std::vector<std::string>& backups, bool yes,
                     const restore_io& io) {
    const std::string name = terminal_safe_text(table_name);
    if (backups.empty()) {
        io.err("scoreclean: " + name + ": there is no backup to bring back (each reset keeps one beside it, as " +
               name + ".YYYY-MM-DD-HHMMSS~)\n");
        return restore_no_backup;
    }
    // Newest first by the times the names carry; a copy dated after now
    // comes last, said to be so, and is never the one --yes takes.
    std::vector<dated_copy> copies;
    // A path from which no dated copy can be made is left out of the list.
    for (const std::string& path : backups)
        if (std::optional<dated_copy> copy = dated_copy_from_path(path)) copies.push_back(std::move(*copy));
    const ordered_copies ordered = order_dated_copies(std::move(copies), stamp_now());
    std::vector<std::string> listed;
    // The copies in time go in first, so an index of in_time or above marks one dated after now.
    // With 3 in time and 1 ahead, index 3 gets the note and is offered as number 4.
    for (const auto* part : {&ordered.in_time, &ordered.ahead})
        for (const dated_copy& copy : *part) listed.push_back(copy.path);
    const int count = static_cast<int>(listed.size());
    const int in_time = static_cast<int>(ordered.in_time.size());
    std::string list = "Backups of " + name + ", newest first:\n";
    for (int k = 0; k < count; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%3d  ", k + 1);
        const std::string& path = listed[static_cast<std::size_t>(k)];
        list += number + backup_time_shown(path) + "  " + terminal_safe_text(path) +
                (k >= in_time ? "  (dated after now)" : "") + "\n";
    }
    if (in_time < count) list += "A backup dated after now was made while the clock was ahead, or put there.\n";
    io.out(list);
    // Without this stop the preset choice of 1 would take a copy dated after now, or index an
    // empty list.
    if (yes && in_time == 0) {
        io.err("scoreclean: " + name +
               ": every backup is dated after now, so none is taken without a question; Nothing was changed.\n");
        return restore_no_backup;
    }

    const std::string nothing_changed = "Nothing was changed.\n";
    int chosen = 1;
    if (!yes) {
        const std::string range = count == 1 ? "1" : "1-" + std::to_string(count);
        for (chosen = 0; chosen == 0;) {
            io.out("Which one to bring back? (" + range + ", N for none) ");
            const std::optional<std::string> line = io.read_line();
            // The end of input counts as N, here and at the second question; otherwise a closed
            // input would repeat the question for ever.
            const std::string answer = line ? trimmed(*line) : "N";
            if (answer == "N" || answer == "n") {
                io.out("\n" + nothing_changed);
                return 0;
            }
            chosen = chosen_number(answer, count);
        }
    }
    // The raw path is used for reading, its terminal-safe form only in messages.
    const std::string& path = listed[static_cast<std::size_t>(chosen - 1)];
    const std::string shown = terminal_safe_text(path);

    backup_failure why;
    const std::optional<found_table> found = io.read_backup(path, why);
    if (!found) {
        io.err("scoreclean: " + shown + ": cannot read: " + terminal_safe_text(why.reason) + "; " + nothing_changed);
        return why.code;
    }
    // Only a table that a game could have written comes back: ten records,
    // best first, each name and score one that a game gives.
    high_score_table table;
    // The size needs its own test because decoding ignores whatever follows the tenth record: a
    // file of 2581 bytes would decode without complaint.
    if (found->size != static_cast<std::uint64_t>(high_score_file_size) ||
        !decode_high_score_table(found->bytes, table)) {
        io.err("scoreclean: " + shown + ": damaged: it has " + std::to_string(found->size) + " bytes, a table has " +
               std::to_string(high_score_file_size) + "; " + nothing_changed);
        return restore_damaged_backup;
    }
    // Bytes of the right length can still hold records out of order or scores no game gives, which
    // decoding does not notice.
    if (const std::string problem = table_file_problem(found->bytes); !problem.empty()) {
        io.err("scoreclean: " + shown + ": damaged: " + terminal_safe_text(problem) + "; " + nothing_changed);
        return restore_damaged_backup;
    }
    io.out("\n" + shown + " (" + backup_time_shown(path) + ") holds:\n" + high_score_table_text(table) + "\n");

    if (!yes) {
        // Any answer but Y or N, an empty line included, repeats the question.
        for (;;) {
            io.out("Bring it back as " + name + "? The table there now is kept as a backup. (Y/N) ");
            const std::optional<std::string> line = io.read_line();
            const std::string answer = line ? trimmed(*line) : "N";
            if (answer == "Y" || answer == "y") break;
            if (answer == "N" || answer == "n") {
                io.out("\n" + nothing_changed);
                return 0;
            }
        }
    }
    // The final `true` asks for the table being replaced to be kept, as the reset does; the
    // callback tells the user about the wait.
    const store_result saved = save_high_score_table(
        table, [&] { io.err("scoreclean: " + name + ": the table is busy; waiting for it (15 seconds at most)\n"); },
        true);
    if (!saved.ok()) {
        const int code = file_error_number(saved);
        io.err("scoreclean: " + terminal_safe_text(report_line({code, true, describe_file_failure(saved)})) + "\n");
        return code;
    }
    // Where the replaced table went is said only when the save reports that it was kept.
    io.out(name + ": brought back from " + shown +
           (saved.kept_old ? "; the table it replaced is kept as " + terminal_safe_text(saved.kept_as) : "") + "\n");
    return 0;
}
