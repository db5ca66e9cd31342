// The theory quiz: eleven two-choice questions, each judged at once with a
// coloured verdict, the worked explanation and a tone, two bars counting the
// right and wrong answers, and a closing screen that depends on the number
// of right answers. Esc at any read ends the quiz at once.
#include <string>

#include "kit/activity_record.h"
#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "theory/theory.h"
#include "theory/theory_tables.h"

using namespace kit;

namespace {

const screen_text quiz_footer[] = {
    {12, 24, yellow, "[Esc] back           [Enter] next question"},
};
const screen_text closing_footer[] = {
    {22, 24, yellow, "Press a key"},
};
const screen_text score_labels[] = {
    {57, 19, black, "SCORE"},
    {51, 20, black, "RIGHT"},
    {51, 21, black, "WRONG"},
};
const screen_text all_right_line[] = {
    {11, 11, blue, "You have answered al questions correctly."},
};
// "All right!!!!" blinks: written, then covered by 14 blanks.
const screen_text all_right_shown[] = {
    {11, 8, blue, "All right!!!!"},
};
const screen_text all_right_hidden[] = {
    {11, 8, blue, "              "},
};
const screen_text one_right_line[] = {
    {11, 7, red, "You have only answered one question correctly."},
};

constexpr screen_rect quiz_box{3, 2, 75, 23};
constexpr screen_rect content_window{4, 3, 71, 21};
constexpr int bar_column = 57;
constexpr int right_row = 20;
constexpr int wrong_row = 21;
constexpr int bar_cells = 11;

const allowed_keys choice_keys{'1', '2'};
const allowed_keys next_keys{key_enter};

struct quiz_score {
    int right = 0;
    int wrong = 0;
};

// Writes at an absolute screen position inside the current window.
void write_absolute(int column, int row, std::string_view bytes) {
    goto_xy(column - console.screen.win_x1 + 1, row - console.screen.win_y1 + 1);
    write_text(bytes);
}

void write_run(int column, int row, std::uint8_t ch, int count) {
    write_absolute(column, row, std::string(static_cast<std::size_t>(count), static_cast<char>(ch)));
}

void draw_score_panel(const quiz_score& score) {
    draw_screen_texts(score_labels);
    write_run(bar_column, right_row, glyph::medium_shade, bar_cells);
    write_run(bar_column, wrong_row, glyph::medium_shade, bar_cells);
    text_color(blue);
    write_run(bar_column, right_row, glyph::full_block, score.right);
    text_color(red);
    write_run(bar_column, wrong_row, glyph::full_block, score.wrong);
}

// The blue screen with its footer, the framed cyan box, and the content window.
void draw_quiz_screen(std::span<const screen_text> footer) {
    window(1, 1, 80, 25);
    text_background(blue);
    text_color(yellow);
    clear_window();
    draw_screen_texts(footer);
    draw_box(quiz_box, cyan, black);
    window(content_window.x1, content_window.y1, content_window.x2, content_window.y2);
}

// A tone of `hz` for `ms` when sound is on; the wait happens always.
void tone_for(int hz, int ms) {
    play_tone(hz, ms);
    no_sound();
}

void right_tone() {
    hide_cursor();
    tone_for(500, 100);
    tone_for(600, 100);
}

void wrong_tone() {
    hide_cursor();
    tone_for(250, 400);
}

// The question's line in the record, from its showing to the choice.
void note_question(const quiz_question& question, int number, int choice, std::int64_t shown_ms) {
    answer_record answer;
    answer.kind = activity_kind::quiz;
    answer.problem = number;
    answer.shown = cp437(question.asked);
    answer.typed = std::to_string(choice);
    answer.right = choice == question.right_choice;
    answer.seconds = static_cast<long>((steady_ms() - shown_ms) / 1000);
    note_answer(answer);
}

// Asks question `number` (from 1); false when Esc ended the quiz.
bool ask(const quiz_question& question, int number, quiz_score& score) {
    draw_score_panel(score);
    draw_screen_texts(question.rows);
    hide_cursor();
    const std::int64_t shown_ms = steady_ms();
    const std::uint8_t key = read_choice(choice_keys);
    if (console.escape_pressed) return false;
    const int choice = key - '0';
    note_question(question, number, choice, shown_ms);
    draw_screen_texts(question.verdict[static_cast<std::size_t>(choice - 1)]);
    if (choice == question.right_choice) {
        ++score.right;
        right_tone();
    } else {
        ++score.wrong;
        wrong_tone();
    }
    read_choice(next_keys);
    return !console.escape_pressed;
}

// Eleven right: the bar fills block by block on a rising run of tones, then
// "All right!!!!" blinks until a key is waiting.
void celebrate() {
    text_color(black);
    write_run(bar_column, right_row, glyph::medium_shade, bar_cells);
    text_color(blue);
    for (int i = 1; i <= bar_cells; ++i) {
        write_run(bar_column + i - 1, right_row, glyph::full_block, 1);
        tone_for(100 * i + 200, 100);
    }
    draw_screen_texts(all_right_line);
    do {
        draw_screen_texts(all_right_shown);
        delay(400);
        draw_screen_texts(all_right_hidden);
        hide_cursor();
        delay(200);
    } while (!key_pressed());
}

void write_count_line(int colour, int right) {
    text_color(colour);
    write_absolute(11, 7, "You have given " + std::to_string(right) + " good answers.");
}

void closing_screen(const quiz_score& score) {
    draw_quiz_screen(closing_footer);
    clear_window();
    draw_score_panel(score);
    if (score.right == quiz_question_count) {
        celebrate();
    } else if (score.right >= 8) {
        write_count_line(blue, score.right);
        hide_cursor();
        tone_for(800, 400);
    } else {
        write_count_line(red, score.right);
        if (score.right == 1) draw_screen_texts(one_right_line);
        hide_cursor();
        for (int i = 0; i < 2; ++i) {
            tone_for(250, 600);
            delay(300);
        }
    }
    hide_cursor();
    wait_for_any_key();
    clear_window();
}

}  // namespace

namespace {

// The quiz's line in the record: finished when every question was answered
// (also when Esc after the last verdict skips the closing screen).
void note_quiz(const quiz_score& score, std::int64_t started) {
    activity_record record;
    record.kind = activity_kind::quiz;
    record.right = score.right;
    record.asked = score.right + score.wrong;
    record.seconds = static_cast<long>((steady_ms() - started) / 1000);
    record.left = record.asked < quiz_question_count;
    note_activity(record);
}

}  // namespace

void run_theory_quiz() {
    quiz_score score;
    const std::int64_t started = steady_ms();
    draw_quiz_screen(quiz_footer);
    for (int q = 0; q < quiz_question_count; ++q) {
        if (q > 0) clear_window();
        if (!ask(quiz_questions[static_cast<std::size_t>(q)], q + 1, score)) return note_quiz(score, started);
    }
    note_quiz(score, started);
    closing_screen(score);
}
