// The game's screens around its problems: the bars, the introduction and the
// name, the game screen with its progress bar, and the Right and Wrong
// pop-ups with their tones.
#include <string>

#include "game/game_internal.h"
#include "kit/activity_record.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"

using namespace kit;

namespace {

// The text's coordinates count from the bar's own corner, not the screen's: the prompt bar stands
// on screen rows 19 to 21, yet its text goes to row 2, the line inside the frame. So draw_box has
// to come first.
void draw_bar(screen_rect bar, int x, int y, std::string_view text) {
    draw_box(bar, blue, yellow);
    write_at(x, y, text);
}

constexpr screen_rect title_bar{25, 1, 54, 3};
constexpr screen_rect prompt_bar{16, 19, 64, 21};
constexpr screen_rect right_box{60, 2, 72, 6};
constexpr screen_rect right_box_save{50, 2, 75, 10};
constexpr screen_rect wrong_box{53, 2, 77, 7};
constexpr screen_rect wrong_box_save{40, 2, 79, 10};
constexpr int progress_row = 11;
constexpr int progress_column = 26;  // cell i stands in column 25 + i

void clear_rect(screen_rect r, int background) {
    window(r.x1, r.y1, r.x2, r.y2);
    text_background(background);
    clear_window();
}

// Cells count from 1, so cell 1 lands in column 26 and cell 3 in column 28. The text colour ends
// up yellow, which lets the caller go on writing in the game window's colour.
void fill_progress_cell(int i, int colour) {
    text_color(colour);
    goto_xy(progress_column - 1 + i, progress_row);
    write_char(glyph::full_block);
    text_color(yellow);
}

void write_progress_shades() {
    goto_xy(progress_column, progress_row);
    for (int k = 0; k < problems_per_game; ++k) write_char(glyph::medium_shade);
}

}  // namespace

void draw_title_bar() { draw_bar(title_bar, 4, 2, "  Play for a High Score"); }

void draw_prompt_bar() {
    draw_bar(prompt_bar, 5, 2, "  Please answer and press [Enter]");
    hide_cursor();
}

void draw_enter_bar() {
    draw_bar(prompt_bar, 5, 2, "         press  [Enter]");
    hide_cursor();
}

// Has to run after a pop-up or a bar, since drawing those moves the window and changes the
// colours; without it the next problem's coordinates would count from the wrong corner.
void select_game_window() {
    window(game_window_rect.x1, game_window_rect.y1, game_window_rect.x2, game_window_rect.y2);
    text_background(blue);
    text_color(yellow);
}

void draw_game_screen() {
    window(1, 1, 80, 25);
    text_background(black);
    clear_window();
    draw_title_bar();
    draw_prompt_bar();
    draw_box(game_window_rect, blue, yellow);
    // The text is 21 characters long from column 5, so it ends in column 25 and the bar follows at
    // 26. Its zeros stand in columns 8 to 10, where show_game_right_box later writes the score.
    write_at(5, progress_row, "   000   points      ");
    write_progress_shades();
    write_text("     ");
}

void show_game_intro(game_session& game) {
    draw_starfield();
    draw_title_bar();
    draw_box({13, 6, 70, 20}, blue, yellow);
    write_at(5, 4, "     After writing your name you will have");
    write_at(5, 5, "     to resolve a couple of problems.");
    write_at(5, 6, "     Try to do this as fast as possible.");
    write_at(5, 7, "     At the end the computer will ");
    write_at(5, 8, "     calculate your score.             ");
    write_at(5, 10, "     A lot of luck!                        ");
    write_at(5, 12, "     press [Enter]");
    hide_cursor();
    read_choice({key_enter});
    // Esc on this page leaves player_name as it was, while Esc during the name keeps what was
    // typed so far. Nothing is returned, so the caller has to look at console.escape_pressed.
    if (console.escape_pressed) return;

    draw_starfield();
    draw_title_bar();
    draw_box({14, 6, 64, 19}, blue, yellow);
    write_at(7, 4, "What is your name? ");
    write_at(7, 10, "Write your name and press [Enter]");
    restore_cursor_shape();
    // read_player_name takes the cursor's place as the start of its field, so the move comes
    // first.
    goto_xy(7, 6);
    read_player_name(game.player_name);
}

void read_player_name(std::string& name) {
    name.clear();
    if (console.escape_pressed) return;
    const int x0 = where_x(), y0 = where_y();
    constexpr allowed_keys name_chars = key_range(32, 250);
    constexpr allowed_keys later_keys = allowed_keys{key_backspace, key_enter} | name_chars;
    // Only the first key is held to the name's characters; later an empty name
    // ignores Enter and Backspace without a tone.
    for (bool first = true;; first = false) {
        const std::uint8_t key = read_text_char(first ? name_chars : later_keys);
        if (console.escape_pressed) return;
        if (key == key_enter) {
            if (!name.empty()) return;
        } else if (key == key_backspace) {
            if (!name.empty()) {
                // A name holds one byte per character, so this drops exactly one. The field is
                // then blanked and written again from its start; the 33 blanks must cover
                // longest_player_name, or a longer name would leave its tail behind.
                name.pop_back();
                goto_xy(x0, y0);
                write_text(std::string(33, ' '));
                goto_xy(x0, y0);
                write_text(name);
            }
        } else if (static_cast<int>(name.size()) < longest_player_name) {
            name.push_back(static_cast<char>(key));
            write_char(key);
        }
    }
}

void show_game_right_box(game_session& game, int i) {
    // Goes up before the comparison with problems_per_game below, so that all_right already counts
    // this answer.
    ++game.right_answers;
    fill_progress_cell(i, light_blue);
    time_played played;
    compute_game_score(game, played);
    write_at(8, progress_row, "     ");
    goto_xy(9, progress_row);
    write_number(game.running_score);
    const bool all_right = game.right_answers == problems_per_game;
    if (all_right) {
        write_progress_shades();
        // A game without a mistake refills the bar cell by cell to a rising scale: 460 for the
        // first cell, 520 for the second, 60 more each time.
        for (int k = 1; k <= problems_per_game; ++k) {
            fill_progress_cell(k, light_blue);
            play_tone(60 * k + 400, 100);
            no_sound();
        }
        text_color(yellow);
    }

    open_popup(right_box, right_box_save, blue, white);
    write_at(5, 3, "Right!");
    play_tone(500, 60);
    play_tone(all_right ? 1400 : 800, 100);
    no_sound();

    draw_enter_bar();
    read_choice({key_enter});
    // Lays black back around the game window and blue over its covered corner. The saved
    // characters have to come back after this, since clearing would wipe them.
    clear_rect({59, 2, 80, 4}, black);
    clear_rect({59, 5, 64, 7}, blue);
    clear_rect({65, 3, 80, 10}, black);
    restore_screen_chars(right_box_save.x1, right_box_save.y1, right_box_save.x2, right_box_save.y2);
    draw_prompt_bar();
    select_game_window();
}

// Leaves the pop-up open so that write_expected_answer can write into it; close_game_wrong_box
// must follow to clear it away.
void show_game_wrong_box(int i) {
    fill_progress_cell(i, red);
    open_popup(wrong_box, wrong_box_save, red, black);
    write_at(3, 2, "Wrong!");
    write_at(3, 3, "The right answer     ");
}

void close_game_wrong_box() {
    hide_cursor();
    play_tone(300, 1000);
    no_sound();
    draw_enter_bar();
    read_choice({key_enter});
    clear_rect({53, 2, 80, 4}, black);
    clear_rect({53, 5, 64, 8}, blue);
    clear_rect({65, 3, 80, 10}, black);
    restore_screen_chars(53, 3, 78, 8);
    draw_prompt_bar();
    // The first clearing above starts at column 53 and so cuts into the title bar, which reaches
    // column 54; the bar is therefore drawn anew.
    draw_title_bar();
    select_game_window();
}

void run_game_problem(game_session& game, const game_problem& drawn, int i) {
    for (int row = 4; row <= 8; ++row) write_at(6, row, std::string(40, ' '));
    const int kind = drawn.kind;
    const std::int64_t shown_ms = steady_ms();
    const judged_problem problem = ask_game_problem(drawn);
    // An abandoned problem is neither counted nor recorded.
    if (!problem.answered) return;
    ++game.answered;
    game.answers.push_back(problem.typed);
    answer_record answer;
    answer.kind = activity_kind::game;
    // Two kinds belong to each exercise: 1 and 2 give 1, 3 and 4 give 2, 13 and 14 give 7.
    answer.item = (kind + 1) / 2;
    answer.problem = i;
    answer.shown = problem.shown;
    // Two fields (a factor and an exponent) as the exercise's record writes them.
    answer.typed = problem.typed.size() == 2 ? problem.typed[0] + " x 10^" + problem.typed[1]
                   : problem.typed.empty()   ? std::string()
                                             : problem.typed[0];
    answer.right = problem.right;
    // Taken before the pop-ups, so the time spent reading them is not in the record. Fractions are
    // cut off: 2999 ms count as 2 seconds.
    answer.seconds = static_cast<long>((steady_ms() - shown_ms) / 1000);
    note_answer(answer);
    if (problem.right) {
        show_game_right_box(game, i);
    } else {
        show_game_wrong_box(i);
        write_expected_answer(kind, problem);
        close_game_wrong_box();
    }
}
