// After the fourteenth problem: the time played and the score, the table of
// the best players in pfile.dat, the post-game menu and its two screens.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/glyph_text.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"

using namespace kit;

namespace {

constexpr screen_rect results_box{14, 6, 64, 19};
// The best players' names stand from column 7 of the list, with at least one
// blank before the score in column 35.
constexpr std::size_t longest_listed_name = 35 - 7 - 1;

void open_results_screen(int background, int text_colour) {
    draw_starfield();
    draw_title_bar();
    draw_box(results_box, background, text_colour);
}

// A failure shown in the printer's red box, its lines from row 6 of the box
// on; any key goes on.
void show_red_box(const std::vector<std::string>& lines) {
    open_results_screen(red, black);
    int row = 6;
    for (const std::string& line : lines) write_at(5, row++, line);
    // Under the last line; a table named by its path takes a line more.
    write_at(5, std::max(10, row), "  press a key ");
    hide_cursor();
    wait_for_any_key();
}

void show_printer_box() { show_red_box({"  The printer does not work or is not  ", "  connected!"}); }

// The reason of a failure as the system gave it, for the red box: in code
// page 437, starting with a capital, on at most two lines of the box.
constexpr std::size_t reason_width = 44;
std::vector<std::string> reason_lines(const std::string& reason) {
    std::string text = cp437(reason);
    if (text.empty()) return {};
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < 2) {
        std::size_t cut = text.size();
        if (cut > reason_width) {
            cut = text.rfind(' ', reason_width);
            if (cut == std::string::npos || cut == 0) cut = reason_width;
        }
        lines.push_back("  " + text.substr(0, cut));
        text.erase(0, cut);
        while (!text.empty() && text[0] == ' ') text.erase(0, 1);
    }
    return lines;
}

// While another program holds the table: a line in the results box.
void show_table_busy() {
    window(results_box.x1, results_box.y1, results_box.x2, results_box.y2);
    text_background(blue);
    text_color(yellow);
    write_at(4, 13, "  The table of scores is busy. Please wait.");
    hide_cursor();
}

std::string number_text(long n) { return std::to_string(n); }

}  // namespace

void show_time_played(const time_played& played, int shown_score, int right_answers) {
    open_results_screen(blue, yellow);
    goto_xy(4, 3);
    write_text("  Time played: ");
    write_number(60L * played.hours + played.minutes);
    write_text(" min y ");
    write_number(played.seconds);
    write_text(" s");
    write_at(4, 5, "  Score:  ");
    write_number(shown_score);
    write_at(26, 5, "points");
    if (right_answers < problems_per_game) {
        write_at(4, 8, "  Of 14 problems you have solved ");
        write_number(right_answers);
    } else {
        text_color(white);
        write_at(4, 8, " You have solved all problems!");
        text_color(yellow);
    }
    write_at(4, 11, "  press [Enter]");
    hide_cursor();
    read_choice({key_enter});
}

bool store_game_result(const game_session& game, high_score_table& table) {
    const auto score = static_cast<std::uint16_t>(game.final_score < 0 ? 0 : game.final_score);
    const std::string record = game_record_line(current_device().now(), game.player_name, game.right_answers, score,
                                                game.seconds_played, current_device().account_name());
    const store_result result = update_high_score_table(
        [&](high_score_table& file_table, bool file_was_missing) {
            const bool inserted = merge_player(file_table, game.player_name, score);
            table = file_table;
            // Without a file the table starts from the defaults, and is kept so that
            // the list shown is what the file holds.
            return inserted || file_was_missing;
        },
        show_table_busy, record, game.issued ? game.issued->id : std::string(), game.answers);
    // pfile.dat in the current folder is named in the text; a table elsewhere
    // by its path on a line of its own.
    const std::string path = shown_table_path(reason_width - 1);
    std::vector<std::string> lines;
    switch (result.outcome) {
        case file_outcome::ok:
            // A record the store keeps but could not add to is said, not dropped.
            if (!record.empty() && !result.record_written && current_device().store().capabilities().record_file) {
                if (path.empty())
                    lines = {"  Your score is in pfile.dat, but this game", "  could not be added to pfile.csv:"};
                else
                    lines = {"  Your score is in", "  " + path + ",", "  but this game could not be added to",
                             "  the record beside it:"};
                for (std::string& line : reason_lines(result.record_failure)) lines.push_back(std::move(line));
                show_red_box(lines);
            }
            return true;
        case file_outcome::write_failed:
        case file_outcome::busy:
            if (path.empty())
                lines = {"  Your score could not be saved in pfile.dat."};
            else
                lines = {"  Your score could not be saved in", "  " + path + "."};
            for (const std::string& line : reason_lines(result.reason)) lines.push_back(line);
            if (result.table == table_state::as_before) lines.push_back("  The file is as it was before the game.");
            if (result.table == table_state::uncertain)
                lines.push_back("  Your score may be in the file all the same.");
            break;
        default:
            if (path.empty())
                lines = {"  The file pfile.dat cannot be read."};
            else
                lines = {"  This file cannot be read:", "  " + path};
            for (const std::string& line : reason_lines(result.reason)) lines.push_back(line);
            lines.push_back("  Your score has not been stored.");
            break;
    }
    show_red_box(lines);
    return false;
}

void show_best_players(const high_score_table& table) {
    draw_starfield();
    draw_title_bar();
    draw_box({14, 5, 64, 24}, blue, yellow);
    write_at(4, 3, "    BEST PLAYERS:");
    for (int k = 1; k <= high_score_entries; ++k) {
        const score_record& entry = table[static_cast<std::size_t>(k - 1)];
        goto_xy(4, k + 6);
        write_number(k);
        write_text(k < 10 ? "  " : " ");
        // A name from the file may be up to 255 long; only the cells before the
        // score are its own, or a long one would wrap and scroll the list away.
        write_glyphs(std::string_view(entry.name).substr(0, longest_listed_name));
        goto_xy(35, k + 6);
        write_number(entry.score);
        write_text("  points");
    }
    write_at(4, 18, "  press [Enter]");
    hide_cursor();
    read_choice({key_enter});
}

bool print_score(const game_session& game) {
    device& printer = current_device();
    if (!printer.printer_open(" \r\n")) {
        show_printer_box();
        return false;
    }
    open_results_screen(blue, yellow);
    write_at(3, 4, "   Your score and your name are being printed");
    hide_cursor();
    time_of_day time{};
    calendar_date date{};
    read_clock(time, date);

    const std::string stars80(80, '*');
    const std::string lines[] = {
        stars80 + "*",
        stars80 + "*",
        std::string(21, '*') + " TALLIVERONSKA " + std::string(45, '*'),
        stars80,
        stars80,
        "***",
        "***  Of 14 problems  " + game.player_name + " has solved correctly " + number_text(game.right_answers),
        "***",
        "***  Your score is " + number_text(game.final_score),
        "***",
        stars80,
        stars80,
        stars80,
        stars80,
        stars80,
        // Byte 1 was a command to the old printer; the device leaves such bytes
        // out of its text job (kit/cp437.h).
        "\x01*** " + number_text(date.day) + "-" + number_text(date.month) + "-" + number_text(date.year) + "     " +
            number_text(time.hour) + ":" + number_text(time.minute),
    };
    bool sent = true;
    for (const std::string& line : lines) {
        if (!printer.printer_write(line + "\r\n")) {
            sent = false;
            break;
        }
    }
    // A printer that fails in the middle cancels the job; printing stays offered.
    if (!printer.printer_close(sent) || !sent) {
        show_printer_box();
        return false;
    }
    write_at(3, 10, "       press [Enter]");
    hide_cursor();
    read_choice({key_enter});
    return true;
}

void run_post_game_menu(const game_session& game, const high_score_table& table) {
    bool print_offered = game.right_answers == problems_per_game;
    for (;;) {
        open_results_screen(blue, yellow);
        std::uint8_t choice;
        if (print_offered) {
            write_at(7, 4, "   Choose:                ");
            write_at(7, 7, "   1   =  The best players ");
            write_at(7, 9, "   2   =  Print your score");
            write_at(7, 11, " [Esc] =  Back to the main menu");
            hide_cursor();
            choice = read_choice({key_escape, '1', '2'});
        } else {
            write_at(7, 4, "   Choose:       ");
            write_at(7, 8, "   1   =  The best players      ");
            write_at(7, 10, " [Esc] =  Back to the main menu     ");
            hide_cursor();
            choice = read_choice({key_escape, '1'});
        }
        if (choice == key_escape) return;
        if (choice == '2') {
            if (print_score(game)) print_offered = false;
        } else {
            show_best_players(table);
        }
    }
}
