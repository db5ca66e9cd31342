// Saves finished games one after another without end, as the tutor saves
// each one (the game's merge into the table and its record line, through
// the terminal edition's store), for the test that kills it with SIGKILL
// at random moments (record_disk_e2e_test.cpp).
//
//   save_loop own PATH FIRST    the table at PATH, replaced as a table of its own is
//   save_loop class PATH FIRST  the table and record opened first and written in place, as a class's
//
// Game n is "L<n mod 40>", 14 right in n mod 300 seconds, played at second n
// of December 2026; its number goes to standard output once it is saved.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/game_rules.h"
#include "game/high_score_file.h"
#include "kit/activity_record.h"
#include "platform/terminal/class_start.h"
#include "platform/terminal/posix_store.h"
#include "record/score_table.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_loop own|class PATH FIRST\n");
        return 2;
    }
    const std::string mode = argv[1], path = argv[2];
    std::unique_ptr<posix_table_store> store;
    if (mode == "class") {
        class_files files;
        if (const std::string problem = open_class_files(path, files); !problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        store = std::make_unique<posix_table_store>(files.table, files.record, path);
    } else {
        store = std::make_unique<posix_table_store>(path);
    }
    for (long n = std::strtol(argv[3], nullptr, 10);; ++n) {
        const long seconds = n % 300;
        const int score = score_for(problems_per_game, seconds);
        const std::string name = "L" + std::to_string(n % 40);
        kit::clock_reading when;
        when.year = 2026;
        when.month = 12;
        when.day = static_cast<int>(1 + n / 86400 % 28);
        when.hour = static_cast<int>(n / 3600 % 24);
        when.minute = static_cast<int>(n / 60 % 60);
        when.second = static_cast<int>(n % 60);
        kit::update_request request;
        request.record_line = game_record_line(when, name, problems_per_game, score, seconds, "loop");
        request.record_header = kit::activity_record_header;
        const kit::store_result saved = store->update(
            [&](const std::optional<kit::found_table>& found) {
                high_score_table table = default_high_score_table();
                if (found && !decode_high_score_table(found->bytes, table))
                    return kit::table_change::reject(kit::file_outcome::too_short, "no table");
                if (!merge_player(table, name, static_cast<std::uint16_t>(score))) return kit::table_change::keep();
                return kit::table_change::replace(encode_high_score_table(table));
            },
            request);
        if (!saved.ok() || !saved.record_written) {
            std::fprintf(stderr, "game %ld: %s%s\n", n, saved.reason.c_str(), saved.record_failure.c_str());
            return 1;
        }
        std::printf("%ld\n", n);
        std::fflush(stdout);
    }
}
