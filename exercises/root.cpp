// Exercise 5: multiplying with the square root of ten.
//
// A question is V10 x 10^n or 10^n x V10 (n = -5..5); the pupil types the
// exponent of the product, n + 0,5, as a decimal number with a comma. The
// generator works in tenths: the ordinary factor's exponent times ten plus the
// five tenths of the root gives the answer in tenths.
#include <cmath>
#include <string>

#include "exercises/exercises.h"
#include "exercises/problems.h"
#include "exercises/question_layouts.h"
#include "exercises/run_framework.h"
#include "kit/console.h"
#include "kit/palette.h"

using namespace kit;

root_problem make_root_problem() { return next_root_problem(console.random_seed); }

void draw_root_question(const root_problem& p, int c, int r) {
    write_at(c + 10, r, p.exponent1);
    write_at(c + 17, r, p.exponent2);
    write_at(c + 7, r + 1, p.mark1);
    write_at(c + 8, r + 1, "10  x  10   =  10");
    write_at(c + 14, r + 1, p.mark2);
}

namespace {

bool check_question(const root_problem& p, const std::string& typed) { return check_root_answer(p.expected, typed); }

constexpr one_field_problem<root_problem> root_question{
    .make = make_root_problem,
    .check = check_question,
    .draw = draw_root_question,
    .describe = problem_text,
};

constexpr coloured_text header[] = {{5, 3, yellow, " Calculate:"}, {16, 3, light_grey, " (V=square root) "}};
constexpr placed_text wrong_texts[] = {{3, 3, "The right answer"}, {3, 5, "is   10"}};

constexpr screen_rect wrong_box{51, 2, 72, 7};

const exercise_slots root_slots{
    .exercise = 5,
    .questions_per_run = questions_per_run[5],
    .header = header,
    .grid = {{{0, 7}, {0, 10}, {0, 13}, {25, 7}, {25, 10}, {25, 13}}},
    .ask_question = ask_one_field_question<root_question>,
    .answer_dx = 25,
    .answer_dy = 0,
    .field = signed_answer_field(true),
    .result_blanks_after = 2,
    .result_ten = true,
    .ten_dx = 23,
    .ten_dy = 1,
    .help_page = 6,
    .result_areas =
        {{{33, 8, 40, 10}, {33, 11, 40, 13}, {33, 14, 40, 16}, {59, 8, 67, 10}, {59, 11, 67, 13}, {59, 14, 67, 16}}},
    .wrong = {.box = {wrong_box, wrong_box, wrong_box, wrong_box, wrong_box, wrong_box},
              .texts = wrong_texts,
              .expected_x = 10,
              .expected_y = 4},
    .results = {.one_line2 = {3, 3, "  right answer!"},
                .many_line2 = {3, 3, " correct answers"},
                .all_right = {3, 3, "    All right!"},
                .again_prompt = {5, "       Do this exercise again? (Y/N)"}},
};

}  // namespace

void run_exercise_root(std::int16_t& score) { run_exercise(root_slots, score); }
