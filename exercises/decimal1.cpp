// Exercise 1: writing a power of ten as a decimal number, level 1. A question
// is 10^n with n = -5..5; the pupil types it with a decimal comma. Six
// questions in two columns of three, each with an exponent of its own.
#include "exercises/exercises.h"
#include "exercises/power_texts.h"
#include "exercises/problems.h"
#include "exercises/question_layouts.h"
#include "exercises/run_framework.h"
#include "kit/console.h"
#include "kit/palette.h"

using namespace kit;

// Takes no argument, as the .make entry of decimal1_question needs; its one input is the console's
// shared random_seed.
decimal1_problem make_decimal1_problem() { return next_decimal1_problem(console.random_seed); }

// The "10" fills columns c + 8 and c + 9, so the exponent starts at c + 10, one row higher. The
// question mark is the eleventh character of the text and lands on (c + 18, r + 1), the same
// offsets as .answer_dx and .answer_dy below; move one and the other must follow. For the grid
// place {25, 7} the mark is at (43, 8).
void draw_decimal1_question(const decimal1_problem& p, int c, int r) {
    write_at(c + 10, r, p.exponent);
    write_at(c + 8, r + 1, "10     =  ?");
}

namespace {

// The exponent alone fixes the answer: -2 asks for 0,01.
bool check_question(const decimal1_problem& p, const std::string& typed) {
    return check_decimal1_answer(p.exponent, typed);
}

// Must stay constexpr, since the table is a template argument of ask_one_field_question. The
// exponents -5..5 give eleven values, enough for six different questions.
constexpr one_field_problem<decimal1_problem> decimal1_question{
    .make = make_decimal1_problem,
    .check = check_question,
    .draw = draw_decimal1_question,
    .describe = problem_text,
    .distinct = &decimal1_problem::exponent,
};

constexpr coloured_text header[] = {{5, 3, yellow, " Write as a decimal number:"}};
// "is " fills columns 3 to 5 of row 4, so the expected answer follows at .expected_x = 6.
constexpr placed_text wrong_texts[] = {{3, 3, "The right answer"}, {3, 4, "is "}};

constexpr screen_rect wrong_box{51, 2, 72, 6};

// The field holds 7 characters because the longest answer, for 10^-5, is 0,00001. The grid, result
// areas and boxes each need an entry for every question of the run, six here.
const exercise_slots decimal1_slots{
    .exercise = 1,
    .questions_per_run = questions_per_run[1],
    .header = header,
    .grid = {{{0, 7}, {0, 10}, {0, 13}, {25, 7}, {25, 10}, {25, 13}}},
    .ask_question = ask_one_field_question<decimal1_question>,
    .answer_dx = 18,
    .answer_dy = 1,
    .field = decimal_answer_field(7),
    .result_blanks_after = 7,
    .help_page = 1,
    .help_footer = "  [Esc] back      [Page Up] last page         [Page down] next page",
    .result_areas =
        {{{28, 10, 38, 11}, {28, 13, 38, 14}, {28, 16, 38, 17}, {53, 9, 63, 11}, {53, 12, 63, 14}, {53, 15, 63, 17}}},
    .right_text = "Good!",
    .wrong = {.box = {wrong_box, wrong_box, wrong_box, wrong_box, wrong_box, wrong_box},
              .texts = wrong_texts,
              .expected_x = 6,
              .expected_y = 4},
    .results = {.one_line1 = {3, 2, "  You have given  "},
                .one_line2 = {3, 3, "  1 good answer   "},
                .many_line2 = {3, 3, " good answers     "},
                .all_right = {6, 3, " All good!  "},
                .again_prompt = {5, "     Another time this excercise (Y/N)"}},
};

}  // namespace

void run_exercise_decimal1(std::int16_t& score) { run_exercise(decimal1_slots, score); }
