// Exercise 3: multiplying, level 1, 10^a x 10^b; the pupil types the exponent
// of the result, a + b. Six questions in two columns of three.
#include "exercises/exercises.h"
#include "exercises/power_texts.h"
#include "exercises/problems.h"
#include "exercises/question_layouts.h"
#include "exercises/run_framework.h"
#include "kit/console.h"
#include "kit/palette.h"

using namespace kit;

// Describes exercise 3 to the shared run framework as constant data: `multiply1_slots` holds the
// screen places and names the asking function, a template filled with `multiply1_question`, whose
// entries make, check, draw and describe one problem. The pupil's single exponent is compared as a
// whole number. Problems come from `console.random_seed`, which moves on as they are drawn, so the
// order of calls decides which questions appear.
multiply1_problem make_multiply1_problem() { return next_multiply1_problem(console.random_seed); }

void draw_multiply1_question(const multiply1_problem& p, int c, int r) {
    write_at(c + 8, r + 1, "10  x  10   =  10");
    // c + 10 and c + 17 are the cells just after the first two tens. `write_exponent` starts a
    // text without a minus one cell further left, so " 3" has its digit right against the 10 and
    // "-3" has its minus there.
    write_exponent(c + 10, r, p.a);
    write_exponent(c + 17, r, p.b);
}

namespace {

bool check_question(const multiply1_problem& p, const std::string& typed) {
    return check_multiply1_answer(p.expected, typed);
}

constexpr one_field_problem<multiply1_problem> multiply1_question{
    .make = make_multiply1_problem,
    .check = check_question,
    .draw = draw_multiply1_question,
    .describe = problem_text,
};

constexpr coloured_text header[] = {{5, 3, yellow, " Calculate:"}};
constexpr placed_text wrong_texts[] = {{3, 3, "The right answer"}, {3, 5, "is   10"}};

constexpr screen_rect wrong_box{51, 2, 72, 7};
constexpr prompt_text answer_prompt{5, "  Please answer and press [Enter]  (H=help)"};

// The question's third 10 fills columns c + 23 and c + 24, hence `ten_dx` 23 and `answer_dx` 25:
// these change together with the text in `draw_multiply1_question`.
const exercise_slots multiply1_slots{
    .exercise = 3,
    .questions_per_run = questions_per_run[3],
    .start_prompt = answer_prompt,
    .header = header,
    .grid = {{{0, 7}, {0, 10}, {0, 13}, {25, 7}, {25, 10}, {25, 13}}},
    .ask_question = ask_one_field_question<multiply1_question>,
    .answer_dx = 25,
    .answer_dy = 0,
    .field = exponent_answer_field,
    .result_blanks_after = 2,
    .result_ten = true,
    .ten_dx = 23,
    .ten_dy = 1,
    .help_page = 4,
    .result_areas =
        {{{33, 8, 40, 10}, {33, 11, 40, 13}, {33, 14, 40, 16}, {59, 8, 67, 10}, {59, 11, 67, 13}, {59, 14, 67, 16}}},
    .help_prompt = answer_prompt,
    .right_prompt = answer_prompt,
    .wrong = {.box = {wrong_box, wrong_box, wrong_box, wrong_box, wrong_box, wrong_box},
              .texts = wrong_texts,
              .expected_x = 10,
              .expected_y = 4,
              .prompt = answer_prompt},
    .results = {.all_right = {3, 3, "   All right!"}, .again_prompt = {5, "      This exercise again?  (Y/N)"}},
};

}  // namespace

void run_exercise_multiply1(std::int16_t& score) { run_exercise(multiply1_slots, score); }
