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
// - Its module defines one `exercise_slots` with designated initializers and a
//   run entry that calls `run_exercise(slots, score)` with its slot of
//   `exercise_score`. Every slot has a default: the common layout, prompts,
//   help footer, boxes and results texts; a table names only what is its own.
// - `ask_question` asks question i (1..questions_per_run) and returns false
//   when the run is to return at once (Esc in a field), true to go on with the
//   next question. An exercise whose question is one field and one checker
//   sets it to `ask_one_field_question<its one_field_problem>`, which draws its
//   own problem record at the question's grid place (c, r), window-relative to
//   the problem window, which is the current window while it runs, and passes
//   the record and the typed text to its checker. An exercise whose question
//   is laid out otherwise writes its own from `read_answer`, `show_right_box`,
//   `show_wrong_box` and the result helpers below.
// - Positions inside the problem window are window-relative to it; rectangles
//   (prompt bar, problem window, boxes, result areas) are absolute.
// - Per-question tables (grid, result areas, wrong boxes) are indexed by
//   question number minus 1; only the first `questions_per_run` are used.
// - Texts are code page 437 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "exercises/answer_field.h"
#include "kit/keys.h"
#include "kit/palette.h"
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

// The prompt most exercises write at the start, after the help and after each box.
constexpr prompt_text common_answer_prompt{5, "Please answer and press [Enter]  (H=help)"};
// The footer most exercises show under their help, at (3, 25) of the whole screen.
constexpr const char* common_help_footer = "  [Esc] back      [Page Up] last page         [Page Down] next page";

struct wrong_box_slots {
    std::array<kit::screen_rect, most_questions> box{};  // by question
    std::span<const placed_text> texts;                  // below "Wrong!" at (3, 2)
    int expected_x = 0, expected_y = 0;                  // where the expected answer starts
    int expected_end_column = 0;                         // when not 0: the expected answer ends in this column
    int second_x = 0, second_y = 0;                      // where a second expected text (an exponent) starts
    prompt_text prompt = common_answer_prompt;           // written in the prompt bar when the box closes
};

struct results_box_slots {
    kit::screen_rect box{42, 2, 67, 6};
    placed_text one_line1{3, 2, "  You have given 1"};  // score 1
    placed_text one_line2{3, 3, "  right answer"};
    placed_text many_line1{3, 2, " You have given "};  // the score follows directly
    placed_text many_line2{3, 3, " right answers"};
    placed_text all_right{3, 2, "   All right!"};  // score equal to questions_per_run
    int all_right_colour = kit::white + kit::blink;
    prompt_text again_prompt{5, ""};  // each exercise words its own
};

struct run_state;

struct exercise_slots {
    int exercise = 0;  // its number in the practice menu, 1..7, for the record
    int questions_per_run = 0;
    kit::screen_rect prompt_bar{13, 21, 67, 23};
    kit::screen_rect problem_window{12, 3, 68, 19};
    prompt_text start_prompt = common_answer_prompt;
    std::span<const coloured_text> header;
    std::array<grid_place, most_questions> grid{};

    // Question i of a run, from its problem to its result (see the top of this file).
    bool (*ask_question)(const exercise_slots& slots, run_state& state, int question) = nullptr;

    // The answer of a one-field question: the field at (c + dx, r + dy).
    int answer_dx = 0, answer_dy = 0;
    answer_field field{};

    // Result redraw: `result_blanks_first` blanks at the answer position, then
    // the expected answer there followed by `result_blanks_after` blanks, then
    // (when `result_ten`) "10" at (c + ten_dx, r + ten_dy).
    int result_blanks_first = 0;
    int result_blanks_after = 0;
    bool result_ten = false;
    int ten_dx = 0, ten_dy = 0;

    int help_page = 1;
    const char* help_footer = common_help_footer;
    std::array<kit::screen_rect, most_questions> result_areas{};
    prompt_text help_prompt = common_answer_prompt;

    kit::screen_rect right_box{60, 2, 72, 6};
    const char* right_text = "Right!";  // at box-relative (5, 3)
    prompt_text right_prompt = common_answer_prompt;

    wrong_box_slots wrong{};
    results_box_slots results{};

    // Departures.
    bool stop_on_escape_after_result = false;  // test `escape_pressed` after each result redraw
    bool right_box_stays_on_escape = false;    // Esc at the right box's Enter prompt leaves it open
};

// What one run keeps.
struct run_state {
    std::int16_t& score;
    std::array<bool, most_questions + 1> right_flags;  // [1..questions_per_run]
    // The distinct texts of the run's questions so far, by question number minus 1.
    std::array<std::string, most_questions> distinct_texts{};
    // How often the help was opened in this run, for the record; the help
    // counts itself, though the state is only given to it to read.
    mutable int helps = 0;
    // When the question being asked was shown, and the helps before it, for
    // its answer's line in the record.
    std::int64_t question_shown_ms = 0;
    int helps_before_question = 0;
};

// The run entry: repeats runs until the pupil declines another or Esc unwinds.
// Each run leaves a line in the record, finished or left with what was answered.
void run_exercise(const exercise_slots& slots, std::int16_t& score);

// The problem of a one-field exercise: its own record and routines.
template <class Problem>
struct one_field_problem {
    Problem (*make)();
    bool (*check)(const Problem& problem, const std::string& typed);
    void (*draw)(const Problem& problem, int c, int r);
    // The problem on one line, for the record.
    std::string (*describe)(const Problem& problem);
    // When set, a question's problem is made again until this text of it
    // differs from that of every earlier question of the run.
    std::string Problem::*distinct = nullptr;
};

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

// The steps of a one-field question that do not depend on its problem.
// Whether `text` is the distinct text of one of the questions before `question`.
bool repeats_earlier(const run_state& state, const std::string& text, int question);
// The grid place of the question, with the problem window selected and yellow for its drawing.
grid_place begin_question(const exercise_slots& slots, int question);
// The answer read at the answer place from `at`; nothing after Esc.
std::optional<std::string> read_question_answer(const exercise_slots& slots, const run_state& state, grid_place at);
// The answer's line in the record: the problem as `shown` (UTF-8), the answer
// as typed, whether it was right, the time since the question was shown and
// the helps opened at it.
void note_answer_given(const exercise_slots& slots, const run_state& state, int question, const std::string& shown,
                       const std::string& typed, bool right);
// The right or wrong box for the answer, then the expected answer in the problem.
void finish_question(const exercise_slots& slots, run_state& state, int question, bool right,
                     const std::string& expected);

// The question of an exercise with one field and one checker, for the record
// of `problem` (its one_field_problem): a new problem drawn at the question's
// grid place, the answer read at the answer place and checked against the
// record, then the right or wrong box and the result in the problem. False
// when Esc in the field ends the run.
template <const auto& problem>
bool ask_one_field_question(const exercise_slots& slots, run_state& state, int question) {
    auto p = problem.make();
    if constexpr (problem.distinct != nullptr) {
        while (repeats_earlier(state, p.*problem.distinct, question)) p = problem.make();
        state.distinct_texts[static_cast<std::size_t>(question - 1)] = p.*problem.distinct;
    }
    const grid_place at = begin_question(slots, question);
    problem.draw(p, at.c, at.r);
    const std::optional<std::string> typed = read_question_answer(slots, state, at);
    if (!typed) return false;
    const bool right = problem.check(p, *typed);
    note_answer_given(slots, state, question, problem.describe(p), *typed, right);
    finish_question(slots, state, question, right, p.expected);
    return true;
}
