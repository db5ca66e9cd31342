// The run of an exercise: screen, questions, edit field, help, pop-ups,
// results and the again question, all driven by the exercise's slots.
#include "exercises/run_framework.h"

#include <algorithm>

#include "kit/activity_record.h"
#include "kit/console.h"
#include "kit/palette.h"
#include "theory/theory.h"

using namespace kit;

namespace {

constexpr allowed_keys enter_key{key_enter};
constexpr allowed_keys again_keys{'N', 'Y', 'n', 'y'};

void set_window(screen_rect r) { window(r.x1, r.y1, r.x2, r.y2); }

// The box and its shadow, kept on the screen.
screen_rect with_shadow(screen_rect box) {
    return {box.x1, box.y1, std::min(box.x2 + 1, screen_columns), std::min(box.y2 + 1, screen_rows)};
}

// Clears the part of `area` that lies inside `under` in the given colours.
void clear_overlap(screen_rect area, screen_rect under, int background, int colour) {
    // The intersection in absolute coordinates: for area {51, 2, 73, 9} and the default problem
    // window {12, 3, 68, 19} it is {51, 3, 68, 9}.
    const screen_rect o{std::max(area.x1, under.x1), std::max(area.y1, under.y1), std::min(area.x2, under.x2),
                        std::min(area.y2, under.y2)};
    if (o.x1 > o.x2 || o.y1 > o.y2) return;
    set_window(o);
    text_background(background);
    text_color(colour);
    clear_window();
}

// Closes a pop-up that covered `area`: every cell gets the colours of what
// lies beneath and its character back from the saved copy.
void close_popup(const exercise_slots& slots, screen_rect area, const run_state& state) {
    // Painted from the outermost layer inwards, since each later clear overrides the one before:
    // black screen, blue bar and window, then light red for the questions answered wrongly. The
    // clears erase characters, so the restore comes last.
    clear_overlap(area, {1, 1, screen_columns, screen_rows}, black, yellow);
    clear_overlap(area, slots.prompt_bar, blue, yellow);
    clear_overlap(area, slots.problem_window, blue, yellow);
    for (int k = 1; k <= slots.questions_per_run; ++k)
        if (!state.right_flags[static_cast<std::size_t>(k)])
            clear_overlap(area, slots.result_areas[static_cast<std::size_t>(k - 1)], blue, light_red);
    restore_screen_chars(area.x1, area.y1, area.x2, area.y2);
}

// "press  [Enter]" in the prompt bar, then the wait for Enter.
void wait_for_enter(const exercise_slots& slots) {
    draw_prompt_bar(slots);
    write_at(10, 2, "       press  [Enter]");
    hide_cursor();
    // The key is not passed on; a caller that must tell Esc from Enter tests
    // console.escape_pressed.
    read_choice(enter_key);
}

void draw_run_screen(const exercise_slots& slots) {
    window(1, 1, screen_columns, screen_rows);
    text_background(black);
    clear_window();
    draw_prompt_bar(slots);
    write_prompt(slots, slots.start_prompt);
    draw_box(slots.problem_window, blue, yellow);
    // Header positions are relative to the problem window, so that must be the box drawn last
    // before them.
    for (const auto& t : slots.header) {
        text_color(t.colour);
        write_at(t.x, t.y, t.text);
    }
    text_color(yellow);
}

}  // namespace

void select_problem_window(const exercise_slots& slots) {
    set_window(slots.problem_window);
    text_background(blue);
}

void draw_prompt_bar(const exercise_slots& slots) { draw_box(slots.prompt_bar, blue, yellow); }

// Does not clear the bar, so a prompt must cover the text it replaces: the Enter prompt spans
// columns 10 to 30, and the common answer prompt, written from column 5, spans 5 to 45.
void write_prompt(const exercise_slots& slots, prompt_text prompt) {
    set_window(slots.prompt_bar);
    text_background(blue);
    text_color(yellow);
    write_at(prompt.column, 2, prompt.text);
}

// Searches the first question - 1 entries only; for question 1 the range is empty and the result
// false. ask_one_field_question makes problems until this is false, so a generator must be able to
// give more distinct texts than there are earlier questions.
bool repeats_earlier(const run_state& state, const std::string& text, int question) {
    const auto earlier = state.distinct_texts.begin();
    return std::find(earlier, earlier + (question - 1), text) != earlier + (question - 1);
}

grid_place begin_question(const exercise_slots& slots, int question) {
    select_problem_window(slots);
    text_color(yellow);
    return slots.grid[static_cast<std::size_t>(question - 1)];
}

std::optional<std::string> read_question_answer(const exercise_slots& slots, const run_state& state, grid_place at) {
    text_color(yellow);
    mark_answer_place(at.c + slots.answer_dx, at.r + slots.answer_dy);
    std::string typed = read_answer(slots, slots.field, state);
    // An empty text can be an empty answer or Esc, and only the flag tells them apart; an empty
    // answer is still checked and recorded.
    if (console.escape_pressed) return std::nullopt;
    return typed;
}

void note_answer_given(const exercise_slots& slots, const run_state& state, int question, const std::string& shown,
                       const std::string& typed, bool right) {
    answer_record answer;
    answer.item = slots.exercise;
    answer.problem = question;
    answer.shown = shown;
    answer.typed = typed;
    answer.right = right;
    // Whole seconds, rounded down: 2999 ms gives 2. ask_one_field_question makes this note before
    // the answer box opens, so waiting there is not counted, but time spent in the help is.
    answer.seconds = static_cast<long>((steady_ms() - state.question_shown_ms) / 1000);
    answer.helps = state.helps - state.helps_before_question;
    note_answer(answer);
}

void finish_question(const exercise_slots& slots, run_state& state, int question, bool right,
                     const std::string& expected) {
    if (right) {
        show_right_box(slots, state);
        ++state.score;
        // Needed when show_right_box returns early on Esc, for then the prompt bar is still the
        // current window.
        select_problem_window(slots);
        text_color(yellow);
    } else {
        // Cleared before the box opens, because close_popup reads the flags to paint this
        // question's result area light red.
        state.right_flags[static_cast<std::size_t>(question)] = false;
        show_wrong_box(slots, expected, question, state);
        text_color(light_red);
    }
    redraw_result(slots, expected, slots.grid[static_cast<std::size_t>(question - 1)]);
    text_color(yellow);
}

void redraw_result(const exercise_slots& slots, const std::string& expected, grid_place at) {
    const int x = at.c + slots.answer_dx, y = at.r + slots.answer_dy;
    if (slots.result_blanks_first > 0)
        write_at(x, y, std::string(static_cast<std::size_t>(slots.result_blanks_first), ' '));
    // The blanks after it wipe what a longer typed answer leaves: with two of them, an expected 6
    // covers a typed -12.
    write_at(x, y, expected + std::string(static_cast<std::size_t>(slots.result_blanks_after), ' '));
    if (slots.result_ten) write_at(at.c + slots.ten_dx, at.r + slots.ten_dy, "10");
}

std::string read_answer(const exercise_slots& slots, const answer_field& field, const run_state& state) {
    // Esc gives no value, which becomes an empty text here. The help runs while the field is open,
    // so it must hand back the same window, cursor and colours.
    return read_field(field, true, [&] { show_exercise_help(slots, state); }).value_or(std::string());
}

void show_exercise_help(const exercise_slots& slots, const run_state& state) {
    ++state.helps;
    // The cursor is relative to the problem window, so it is put back only after that window is
    // selected again.
    const int keep_x = where_x(), keep_y = where_y();
    // Only characters are saved; the clears below rebuild the colours before the characters
    // return.
    save_screen_chars(1, 1, screen_columns, screen_rows);

    browse_theory(slots.help_page, slots.help_footer);

    window(1, 1, screen_columns, screen_rows);
    text_background(black);
    clear_window();
    set_window(slots.prompt_bar);
    text_background(blue);
    text_color(yellow);
    clear_window();
    set_window(slots.problem_window);
    clear_window();
    for (int k = 1; k <= slots.questions_per_run; ++k)
        if (!state.right_flags[static_cast<std::size_t>(k)]) {
            // Questions not yet asked still have a true flag and stay yellow.
            set_window(slots.result_areas[static_cast<std::size_t>(k - 1)]);
            text_color(light_red);
            clear_window();
        }
    restore_screen_chars(1, 1, screen_columns, screen_rows);

    draw_prompt_bar(slots);
    write_prompt(slots, slots.help_prompt);
    hide_cursor();
    select_problem_window(slots);
    goto_xy(keep_x, keep_y);
}

void show_right_box(const exercise_slots& slots, const run_state& state) {
    const screen_rect area = with_shadow(slots.right_box);
    open_popup(slots.right_box, area, blue, white);
    write_at(5, 3, slots.right_text);
    hide_cursor();
    play_tone(500, 60);
    play_tone(800, 100);
    no_sound();
    wait_for_enter(slots);
    // The box stays on the screen and the prompt bar stays the current window.
    if (console.escape_pressed && slots.right_box_stays_on_escape) return;
    close_popup(slots, area, state);
    write_prompt(slots, slots.right_prompt);
    select_problem_window(slots);
}

void show_wrong_box(const exercise_slots& slots, const std::string& expected, int question, const run_state& state,
                    const std::string& second_expected) {
    const wrong_box_slots& w = slots.wrong;
    const screen_rect box = w.box[static_cast<std::size_t>(question - 1)];
    const screen_rect area = with_shadow(box);
    open_popup(box, area, red, black);
    write_at(3, 2, "Wrong!");
    for (const auto& t : w.texts) write_at(t.x, t.y, t.text);
    // A non-zero end column aligns the answer to the right: with 20, a three-character answer
    // fills columns 18 to 20.
    if (w.expected_end_column != 0) {
        write_ending_at(w.expected_end_column, w.expected_y, expected);
    } else {
        write_at(w.expected_x, w.expected_y, expected);
    }
    if (!second_expected.empty()) write_at(w.second_x, w.second_y, second_expected);
    hide_cursor();
    play_tone(300, 1000);
    no_sound();
    wait_for_enter(slots);
    close_popup(slots, area, state);
    write_prompt(slots, w.prompt);
    select_problem_window(slots);
    text_color(yellow);
}

bool show_run_results(const exercise_slots& slots, std::int16_t score) {
    const results_box_slots& r = slots.results;
    // Tested before the score of 1, so a run of one question would get the all-right text. A score
    // of 0 takes the plural lines.
    const bool all_right = score == slots.questions_per_run;
    open_popup(r.box, with_shadow(r.box), all_right ? blue : red, all_right ? white : black);
    if (all_right) {
        text_color(r.all_right_colour);
        write_at(r.all_right.x, r.all_right.y, r.all_right.text);
    } else if (score == 1) {
        write_at(r.one_line1.x, r.one_line1.y, r.one_line1.text);
        write_at(r.one_line2.x, r.one_line2.y, r.one_line2.text);
    } else {
        write_at(r.many_line1.x, r.many_line1.y, r.many_line1.text);
        write_number(score);
        write_at(r.many_line2.x, r.many_line2.y, r.many_line2.text);
    }
    draw_prompt_bar(slots);
    write_at(r.again_prompt.column, 2, r.again_prompt.text);
    hide_cursor();
    const std::uint8_t key = read_choice(again_keys);
    return key == 'Y' || key == 'y';
}

namespace {

// The run's line in the record: `asked` questions answered, of which `score` right.
void note_run(const exercise_slots& slots, const run_state& state, std::int64_t started, int asked) {
    activity_record record;
    record.kind = activity_kind::exercise;
    record.item = slots.exercise;
    record.right = state.score;
    record.asked = asked;
    record.helps = state.helps;
    record.seconds = static_cast<long>((steady_ms() - started) / 1000);
    // The callers count answered questions: Esc in the field of question 3 of 4 gives asked 2 and
    // left true, while Esc after the last result gives 4 and left false.
    record.left = asked < slots.questions_per_run;
    note_activity(record);
}

}  // namespace

void run_exercise(const exercise_slots& slots, std::int16_t& score) {
    // state.score refers to the caller's score, so setting score to 0 below restarts the count in
    // both, and the caller's variable follows the run as it goes.
    run_state state{score, {}};
    for (;;) {
        state.right_flags.fill(true);
        state.distinct_texts.fill({});
        state.helps = 0;
        score = 0;
        const std::int64_t started = steady_ms();
        draw_run_screen(slots);
        for (int i = 1; i <= slots.questions_per_run; ++i) {
            state.question_shown_ms = steady_ms();
            state.helps_before_question = state.helps;
            if (!slots.ask_question(slots, state, i)) return note_run(slots, state, started, i - 1);
            if (slots.stop_on_escape_after_result && console.escape_pressed) return note_run(slots, state, started, i);
        }
        // Recorded before the results box, so neither the time spent there nor Esc at the again
        // question alters the run's line.
        note_run(slots, state, started, slots.questions_per_run);
        const bool again = show_run_results(slots, score);
        if (console.escape_pressed || !again) return;
    }
}
