// The run of an exercise: one routine for all seven, driven by a table of slots.
//
// A run clears the screen to a prompt bar and a problem window, asks
// `questions_per_run` questions laid out in a grid, reads each answer in a
// small edit field (help on H/h/A/a opens the theory pages), acknowledges it in
// a shadowed pop-up, writes the expected answer into the problem (yellow when
// right, light red when wrong), and ends with the results pop-up and the again
// question.
//
// How an exercise fills the slots:
// - Its module defines one `constexpr exercise_slots` and a run entry that
//   calls `run_exercise(slots, score)` with its slot of `exercise_score`.
// - `make_problem` wraps the exercise's generator: it returns the texts to show
//   in `shown[0..4]` (in the exercise's own order) and the expected answer.
//   `check_answer` wraps the checker; `draw_question` draws question i at its
//   grid place (c, r), window-relative to the problem window, which is the
//   current window while it runs. Set `distinct_first_text` when a question's
//   problem is drawn again until its `shown[0]` (the exponent) differs from
//   those of the questions before it in the same run.
// - Positions inside the problem window are window-relative to it; rectangles
//   (prompt bar, problem window, boxes, result areas) are absolute.
// - Per-question tables (grid, result areas, wrong boxes) are indexed by
//   question number minus 1; only the first `questions_per_run` are used.
// - An exercise whose question is not "one field, one checker" sets
//   `ask_question`: the run calls it instead of its own steps for every
//   question, with the run state (score and right flags). It builds from
//   `read_answer`, `show_right_box`, `show_wrong_box` and the result helpers
//   below, and returns false when the run is to return at once (Esc in a
//   field), true to go on with the next question.
// - Texts are code page 437 bytes; an empty `const char*` slot means "none".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "exercises/answer_field.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"

constexpr int most_questions = 6;

// A place in the problem window (window-relative) from which a question is measured.
struct grid_place {
    int c, r;
};

// A text at a position, window-relative to the box or window it is written in.
struct placed_text {
    int x, y;
    const char* text;
};

// A text with its colour, window-relative (the header of the problem window).
struct coloured_text {
    int x, y, colour;
    const char* text;
};

// A prompt written on row 2 of the prompt bar.
struct prompt_text {
    int column;
    const char* text;
};

// The texts of one question as the generator gave them.
struct question_texts {
    std::array<std::string, 5> shown;
    std::string expected;
};

struct wrong_box_slots {
    std::array<kit::screen_rect, most_questions> box;  // by question
    std::span<const placed_text> texts;                // below "Wrong!" at (3, 2)
    int expected_x, expected_y;                        // where the expected answer starts
    int expected_end_column;                           // when not 0: the expected answer ends in this column
    int second_x, second_y;                            // where a second expected text (an exponent) starts
    prompt_text prompt;                                // written in the prompt bar when the box closes
};

struct results_box_slots {
    kit::screen_rect box;
    placed_text one_line1, one_line2;  // score 1
    placed_text many_line1;            // the score follows directly
    placed_text many_line2;
    placed_text all_right;  // score equal to questions_per_run
    int all_right_colour;   // white + blink, or white
    prompt_text again_prompt;
};

struct run_state;
struct exercise_slots;

struct exercise_slots {
    int questions_per_run;
    kit::screen_rect prompt_bar;
    kit::screen_rect problem_window;
    prompt_text start_prompt;
    std::span<const coloured_text> header;
    std::array<grid_place, most_questions> grid;

    question_texts (*make_problem)();
    bool (*check_answer)(const question_texts& problem, const std::string& typed);
    void (*draw_question)(const question_texts& problem, grid_place at);
    bool distinct_first_text;

    int answer_dx, answer_dy;  // the answer position is (c + dx, r + dy)
    answer_field field;

    // Result redraw: `result_blanks_first` blanks at the answer position, then
    // the expected answer there followed by `result_blanks_after` blanks, then
    // (when `result_ten`) "10" at (c + ten_dx, r + ten_dy).
    int result_blanks_first;
    int result_blanks_after;
    bool result_ten;
    int ten_dx, ten_dy;

    int help_page;
    const char* help_footer;  // at (3, 25) of the whole screen
    std::array<kit::screen_rect, most_questions> result_areas;
    prompt_text help_prompt;

    kit::screen_rect right_box;
    const char* right_text;  // at box-relative (5, 3)
    prompt_text right_prompt;

    wrong_box_slots wrong;
    results_box_slots results;

    // Departures.
    bool stop_on_escape_after_result;  // test `escape_pressed` after each result redraw
    bool right_box_stays_on_escape;    // Esc at the right box's Enter prompt leaves it open
    bool (*ask_question)(const exercise_slots& slots, run_state& state, int question);
};

// What one run keeps.
struct run_state {
    std::int16_t& score;
    std::array<bool, most_questions + 1> right_flags;  // [1..questions_per_run]
};

// The run entry: repeats runs until the pupil declines another or Esc unwinds.
void run_exercise(const exercise_slots& slots, std::int16_t& score);

// The edit field at the cursor, with the exercise's help on H. Returns the
// typed text, or an empty text when `escape_pressed` became 1.
std::string read_answer(const exercise_slots& slots, const answer_field& field, const run_state& state);

// The theory pages from the exercise's help page, then the run's screen rebuilt.
void show_exercise_help(const exercise_slots& slots, const run_state& state);

// The answer pop-ups; each returns after Enter (or Esc).
void show_right_box(const exercise_slots& slots, const run_state& state);
void show_wrong_box(const exercise_slots& slots, const std::string& expected, int question, const run_state& state,
                    const std::string& second_expected = {});

// The results pop-up; true when the pupil answers Y or y.
bool show_run_results(const exercise_slots& slots, std::int16_t score);

// Pieces of a run's screen, for exercises that lay out their own question.
void select_problem_window(const exercise_slots& slots);
void draw_prompt_bar(const exercise_slots& slots);
void write_prompt(const exercise_slots& slots, prompt_text prompt);
// The default result redraw at question `question`'s grid place, in the current colour.
void redraw_result(const exercise_slots& slots, const std::string& expected, grid_place at);
