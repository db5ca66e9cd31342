/*
 * Lists a table's dated backups, decodes and shows the chosen one, and saves it as the current
 * table once that is agreed. Typed lines, printed text and the reading of backups go through
 * restore_io, while the clock, the waiting and the save use the current device. The backup is
 * decoded before the second question, so what is saved is exactly what was shown. Nothing is
 * written before save_high_score_table, so each earlier return leaves the table as it was.
 */
#include "scoreclean/table_restore.h"

#include <cstdio>
#include <string_view>

#include "game/high_score_file.h"
#include "kit/console.h"
#include "kit/device.h"
#include "kit/utf8.h"
#include "scoreclean/scoreclean.h"

using namespace kit;

namespace {

// The typed line without the blanks around it.
std::string trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r\n");
    // A line of blanks only must stop here, because substr throws when it starts at npos. "
    // 2\r\n" gives "2".
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// A number from 1 to `count`, or 0 when the text is none.
int chosen_number(const std::string& text, int count) {
    // Two digits at most, which also keeps n from overflowing: "07" is 7, "007" is refused.
    if (text.empty() || text.size() > 2) return 0;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= count ? n : 0;
}

// The device's date and time as backup_time_shown gives a backup's.
std::string time_now_shown() {
    const clock_reading t = current_device().now();
    char text[32];
    // This must match the format of backup_time_shown character for character, since
    // restore_dialogue compares the two as text.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

}  // namespace

std::string backup_time_shown(const std::string& path) {
    // <name>.YYYY-MM-DD-HHMMSS~: the stamp is the 17 characters before the "~".
    constexpr std::string_view shape = "9999-99-99-999999";
    // The 2 counts the dot before the stamp and the "~" after it. The length is tested first, so
    // the positions counted from the end stay inside the path.
    if (path.size() < shape.size() + 2 || path.back() != '~' || path[path.size() - shape.size() - 2] != '.') return {};
    const std::string stamp = path.substr(path.size() - shape.size() - 1, shape.size());
    for (std::size_t k = 0; k < shape.size(); ++k)
        if (shape[k] == '9' ? (stamp[k] < '0' || stamp[k] > '9') : stamp[k] != shape[k]) return {};
    // The digits of the time start at position 11, after the third hyphen: 2026-12-25-104922
    // becomes 2026-12-25 10:49:22.
    return stamp.substr(0, 10) + " " + stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + ":" + stamp.substr(15, 2);
}

int restore_dialogue(const std::string& table_name, const std::vector<std::string>& backups, bool yes,
                     const restore_io& io) {
    const std::string name = terminal_safe_text(table_name);
    // Returning here also guarantees the first entry, which --yes chooses and the wait before the
    // save reads.
    if (backups.empty()) {
        io.err("scoreclean: " + name + ": there is no backup to bring back (each reset keeps one beside it, as " +
               name + ".YYYY-MM-DD-HHMMSS~)\n");
        return restore_no_backup;
    }
    const int count = static_cast<int>(backups.size());
    std::string list = "Backups of " + name + ", newest first:\n";
    for (int k = 0; k < count; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%3d  ", k + 1);
        list += number + backup_time_shown(backups[static_cast<std::size_t>(k)]) + "  " +
                terminal_safe_text(backups[static_cast<std::size_t>(k)]) + "\n";
    }
    io.out(list);

    const std::string nothing_changed = "Nothing was changed.\n";
    // Numbers are counted from 1 as in the list, so with --yes this is the newest backup.
    int chosen = 1;
    if (!yes) {
        const std::string range = count == 1 ? "1" : "1-" + std::to_string(count);
        for (chosen = 0; chosen == 0;) {
            io.out("Which one to bring back? (" + range + ", N for none) ");
            const std::optional<std::string> line = io.read_line();
            // The end of the input counts as N; otherwise a script that runs out of lines would be
            // asked for ever.
            const std::string answer = line ? trimmed(*line) : "N";
            if (answer == "N" || answer == "n") {
                io.out("\n" + nothing_changed);
                return 0;
            }
            // Anything but a number in the list gives 0, and the question is put again.
            chosen = chosen_number(answer, count);
        }
    }
    const std::string& path = backups[static_cast<std::size_t>(chosen - 1)];
    const std::string shown = terminal_safe_text(path);

    backup_failure why;
    const std::optional<found_table> found = io.read_backup(path, why);
    if (!found) {
        io.err("scoreclean: " + shown + ": cannot read: " + terminal_safe_text(why.reason) + "; " + nothing_changed);
        return why.code;
    }
    high_score_table table;
    // The size is compared first, so bytes of the wrong length are never decoded.
    if (found->size != static_cast<std::uint64_t>(high_score_file_size) ||
        decode_high_score_table(found->bytes, table) != file_outcome::ok) {
        io.err("scoreclean: " + shown + ": damaged: it has " + std::to_string(found->size) + " bytes, a table has " +
               std::to_string(high_score_file_size) + "; " + nothing_changed);
        return restore_damaged_backup;
    }
    io.out("\n" + shown + " (" + backup_time_shown(path) + ") holds:\n" + high_score_table_text(table) + "\n");

    if (!yes) {
        for (;;) {
            io.out("Bring it back as " + name + "? The table there now is kept as a backup. (Y/N) ");
            const std::optional<std::string> line = io.read_line();
            const std::string answer = line ? trimmed(*line) : "N";
            // Only a clear Y goes on to the save; an empty line or any other text asks again.
            if (answer == "Y" || answer == "y") break;
            if (answer == "N" || answer == "n") {
                io.out("\n" + nothing_changed);
                return 0;
            }
        }
    }
    // A backup is named by its second: where the newest was made in this
    // second (a reset just before), the save waits for the next one rather
    // than keep the table it replaces under that name, over it.
    for (int waited = 0; waited < 1500 && time_now_shown() == backup_time_shown(backups.front()); waited += 50)
        delay(50);
    // The decoded table is saved, not the backup's file, which is not read a second time. The
    // final true is the same choice the reset makes, to keep the table being replaced.
    const store_result saved = save_high_score_table(
        table, [&] { io.err("scoreclean: " + name + ": the table is busy; waiting for it (15 seconds at most)\n"); },
        true);
    if (!saved.ok()) {
        const int code = file_error_number(saved);
        io.err("scoreclean: " + terminal_safe_text(report_line({code, true, describe_file_failure(saved)})) + "\n");
        return code;
    }
    io.out(name + ": brought back from " + shown +
           (saved.kept_old ? "; the table it replaced is kept as " + terminal_safe_text(saved.kept_as) : "") + "\n");
    return 0;
}
