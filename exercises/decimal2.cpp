// Exercise 2: writing a power of ten as a decimal number, level 2.
//
// A question is a two-digit factor (47, 05, 3,5 or 0,5) times 10^n with
// n = -5..5; the pupil types the value as a decimal number. The checker tidies
// the typed text and compares it with the plain decimal of the value and its
// spellings with trailing zeros after the comma.
#include <string>

#include "exercises/exercises.h"
#include "exercises/power_texts.h"
#include "exercises/problems.h"
#include "exercises/question_layouts.h"
#include "exercises/run_framework.h"
#include "kit/console.h"
#include "kit/palette.h"

using namespace kit;

decimal2_problem make_decimal2_problem() { return next_decimal2_problem(console.random_seed); }

void draw_decimal2_question(const decimal2_problem& p, int c, int r) {
    write_at(c + 16, r, p.exponent);
    write_at(c + 7, r + 1, p.factor);
    // A leading zero of a whole factor stays blank.
    if (p.factor.size() > 1 && p.factor[0] == '0' && p.factor[1] != ',') write_at(c + 7, r + 1, " ");
    write_at(c + 11, r + 1, " x 10    = ?");
}

namespace {

bool check_question(const decimal2_problem& p, const std::string& typed) {
    return check_decimal2_answer(p.exponent, p.factor, typed);
}

constexpr one_field_problem<decimal2_problem> decimal2_question{
    .make = make_decimal2_problem,
    .check = check_question,
    .draw = draw_decimal2_question,
    .describe = problem_text,
    .distinct = &decimal2_problem::exponent,
};

constexpr coloured_text header[] = {{5, 3, yellow, " Write as a decimal number:     "}};
constexpr placed_text wrong_texts[] = {{3, 3, "The right answer "}, {3, 4, "is "}};

constexpr screen_rect wrong_box{51, 2, 72, 6};
constexpr prompt_text answer_prompt{5, "  Please answer and press [Enter]  (H=help)"};

const exercise_slots decimal2_slots{
    .exercise = 2,
    .questions_per_run = questions_per_run[2],
    .prompt_bar = {11, 21, 69, 23},
    .problem_window = {10, 3, 70, 19},
    .start_prompt = answer_prompt,
    .header = header,
    .grid = {{{0, 7}, {0, 10}, {0, 13}, {28, 7}, {28, 10}, {28, 13}}},
    .ask_question = ask_one_field_question<decimal2_question>,
    .answer_dx = 22,
    .answer_dy = 1,
    .field = decimal_answer_field(8),
    .result_blanks_first = 8,
    .help_page = 3,
    .help_footer = "  [Esc] back      [Page Up] last page      [Page Down] next page",
    .result_areas =
        {{{31, 10, 40, 11}, {31, 13, 40, 14}, {31, 16, 40, 17}, {58, 9, 68, 11}, {58, 12, 68, 14}, {58, 15, 68, 17}}},
    .help_prompt = answer_prompt,
    .right_text = "Good!",
    .right_prompt = answer_prompt,
    .wrong = {.box = {wrong_box, wrong_box, wrong_box, wrong_box, wrong_box, wrong_box},
              .texts = wrong_texts,
              .expected_x = 6,
              .expected_y = 4,
              .prompt = answer_prompt},
    .results = {.one_line2 = {3, 3, "  right answer    "},
                .many_line2 = {3, 3, " right answers  "},
                .all_right = {3, 3, "     All right!"},
                .again_prompt = {5, "      Another time this exercise? (Y/N)"}},
};

}  // namespace

void run_exercise_decimal2(std::int16_t& score) { run_exercise(decimal2_slots, score); }
