// scoreclean: the question box over the dots, the reset of pfile.dat, and the
// list of what the file holds afterwards.
#include "scoreclean/scoreclean.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "game/high_score_file.h"
#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/glyph_text.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "kit/utf8.h"

using namespace kit;

namespace {

// The question box, window (12, 3)-(67, 22); positions are absolute cells.
// clang-format off
constexpr std::array<screen_text, 6> question_texts{{
    {19,  7, yellow, "With this program you can \"clean\" the "},
    {19,  8, yellow, "file pfile.dat."},
    {19, 10, yellow, "This file contains the High Scores  "},
    {19, 11, yellow, "of the best players of the Program      "},
    {19, 12, yellow, "Talliveronska."},
    {19, 14, yellow, "Are you sure to clean it? (Y/N)"},
}};
// clang-format on

constexpr allowed_keys yes_no_keys{'N', 'Y', 'n', 'y'};

// The utility's own Esc flag: its reader only ever sets it.
bool escape_flag = false;

[[noreturn]] void stop_on(const store_result& result) {
    run_time_error(file_error_number(result), describe_file_failure(result));
}

void open_box() {
    window(12, 3, 67, 22);
    text_color(yellow);
    text_background(blue);
    clear_window();
    draw_console_frame(1, 1, 55, 20);  // the window's last column stays blank
}

// While another program holds the table: a line under the question.
void show_table_busy() {
    const int x = where_x(), y = where_y();
    write_at(8, 15, "The table is busy. Please wait.");
    goto_xy(x, y);  // the cursor stays under the question
}

void reset_and_list() {
    const store_result saved = save_high_score_table(default_high_score_table(), show_table_busy, true);
    if (!saved.ok()) stop_on(saved);
    write_line_end();
    list_high_score_file();
    write_at(5, 15, "The High Scores are clean now. ");
    write_at(5, 16, " ");
    write_at(5, 18, "Press a key    ");
    wait_for_any_key();
}

}  // namespace

void list_high_score_file() {
    high_score_reader reader;
    const store_result opened = open_high_score_file(reader);
    if (!opened.ok()) stop_on(opened);
    clear_window();
    draw_console_frame(1, 1, 55, 20);
    goto_xy(1, 3);
    for (int k = 1; k <= high_score_entries; ++k) {
        score_record record;
        const file_outcome read = read_score_record(reader, record);
        if (read != file_outcome::ok) stop_on({read, store_fault::none, {}});
        goto_xy(5, k + 3);
        write_text("        ");
        write_number(k);
        write_text(" : ");
        write_glyphs(record.name);  // whatever bytes the file holds, drawn as glyphs
        write_text("   ");
        write_number(record.score);
    }
}

void scoreclean_main() {
    console.random_seed = 0;  // never seeded: the same dots at every run
    escape_flag = false;
    draw_starfield();
    open_box();
    draw_screen_texts(question_texts);
    // A table elsewhere than pfile.dat in the current folder is named by its
    // path, within the box (up to column 65).
    const std::string path = shown_table_path(65 - 19 + 1 - 6);
    if (!path.empty()) {
        std::string line = "file " + path + ".";
        line.resize(std::max(line.size(), std::string("file pfile.dat.").size()), ' ');
        write_at(8, 6, line);
    }
    goto_xy(8, 13);  // the cursor stays visible here; nothing is echoed
    const std::uint8_t answer = read_choice_ringing(yes_no_keys, escape_flag);
    if (!escape_flag && (answer == 'Y' || answer == 'y')) reset_and_list();
    window(1, 1, 80, 25);
    text_background(black);
    text_color(light_grey);
    clear_window();
}

namespace {

std::size_t glyph_count(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string high_score_table_text(const high_score_table& table) {
    std::array<std::string, high_score_entries> names;
    std::size_t width = 0;
    for (std::size_t k = 0; k < table.size(); ++k) {
        names[k] = cp437_to_utf8(table[k].name);  // every byte as its glyph: no control codes reach the terminal
        width = std::max(width, glyph_count(names[k]));
    }
    std::string text;
    for (std::size_t k = 0; k < table.size(); ++k) {
        char rank[16], score[16];
        std::snprintf(rank, sizeof rank, "%2d  ", static_cast<int>(k + 1));
        std::snprintf(score, sizeof score, "  %5u\n", static_cast<unsigned>(table[k].score));
        text += rank + names[k] + std::string(width - glyph_count(names[k]), ' ') + score;
    }
    return text;
}

store_result list_high_score_text(std::string& text, const std::function<void()>& on_busy) {
    high_score_table table;
    store_result result = load_high_score_table(table, on_busy);
    if (result.ok()) text = high_score_table_text(table);
    return result;
}

store_result reset_high_score_file_keeping_old(const std::function<void()>& on_busy) {
    return save_high_score_table(default_high_score_table(), on_busy, true);
}

namespace {

// What a run without a screen says while the table is busy, and of a failure.
struct screenless_lines {
    screenless_run& run;
    const std::string& table_name;
    const std::function<void(const std::string&)>& say_now;

    std::function<void()> on_busy() const {
        return [this] {
            if (say_now)
                say_now("scoreclean: " + terminal_safe_text(table_name) +
                        ": the table is busy; waiting for it (15 seconds at most)\n");
        };
    }
    void report(const store_result& result, bool reading) const {
        run.exit_code = file_error_number(result);
        // The line names paths and links from outside: shown on one line, without control bytes.
        run.err = "scoreclean: " +
                  terminal_safe_text(report_line({run.exit_code, true, describe_file_failure(result, reading)})) + "\n";
    }
    // The list, after a change that went well.
    void list() const {
        std::string text;
        const store_result listed = list_high_score_text(text, on_busy());
        if (listed.ok())
            run.out += text;
        else
            report(listed, true);
    }
};

// A name without the blanks that pad it.
std::string trimmed_name(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string kept_text(const store_result& done) {
    return done.kept_old ? "; the old table is kept as " + terminal_safe_text(done.kept_as) : std::string();
}

}  // namespace

screenless_run run_scoreclean_without_screen(bool reset, bool list, const std::string& table_name,
                                             const std::function<void(const std::string&)>& say_now) {
    screenless_run run;
    const screenless_lines lines{run, table_name, say_now};
    std::string kept;
    if (reset) {
        const store_result done = reset_high_score_file_keeping_old(lines.on_busy());
        if (!done.ok()) lines.report(done, false);
        kept = kept_text(done);
    }
    if (run.exit_code == 0 && list)
        lines.list();
    else if (run.exit_code == 0)
        run.out = terminal_safe_text(table_name) + ": the ten default entries are in place" + kept + "\n";
    return run;
}

screenless_run remove_entry_without_screen(int place, bool list, const std::string& table_name,
                                           const std::function<void(const std::string&)>& say_now) {
    screenless_run run;
    const screenless_lines lines{run, table_name, say_now};
    score_record removed;
    const store_result done = remove_high_score_entry(place, removed, lines.on_busy());
    if (!done.ok()) {
        lines.report(done, false);
        return run;
    }
    run.out = terminal_safe_text(table_name) + ": entry " + std::to_string(place) + " (" +
              (removed.name.empty() ? std::string("empty") : trimmed_name(cp437_to_utf8(removed.name))) + ", " +
              std::to_string(removed.score) + ") was taken out" + kept_text(done) + "\n";
    if (list) lines.list();
    return run;
}
