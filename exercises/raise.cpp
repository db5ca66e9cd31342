// Exercise 7: raising a power of ten to a power, (10^a)^b; the pupil types the
// exponent of the result, a x b. Four questions in two columns of two.
#include "exercises/exercises.h"
#include "exercises/power_texts.h"
#include "exercises/problems.h"
#include "exercises/question_layouts.h"
#include "exercises/run_framework.h"
#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/palette.h"

using namespace kit;

raise_problem make_raise_problem() { return next_raise_problem(console.random_seed); }

// The four rows are drawn first, since their blanks would wipe the exponents laid over them. On
// row r + 1 the base 10 fills columns c + 8 and c + 9, so a starts at c + 10 one row up, and b
// stands at c + 14, just past the bracket in c + 13. The answer's 10 ends in column c + 20, and
// answer_dx = 21 follows on from it.
void draw_raise_question(const raise_problem& p, int c, int r) {
    // The bracket in the light box characters.
    write_at(c + 6, r - 1, cp437("┌      ┐       "));
    write_at(c + 6, r, cp437("│      │        "));
    write_at(c + 6, r + 1, cp437("│ 10   │  =  10 "));
    write_at(c + 6, r + 2, cp437("└      ┘        "));
    write_exponent(c + 10, r, p.a);
    write_at(c + 14, r - 1, p.b);
}

namespace {

bool check_question(const raise_problem& p, const std::string& typed) { return check_raise_answer(p.expected, typed); }

// ask_one_field_question takes this object by reference as a template argument, so it needs static
// storage. With distinct left null, a run may ask the same problem twice.
constexpr one_field_problem<raise_problem> raise_question{
    .make = make_raise_problem,
    .check = check_question,
    .draw = draw_raise_question,
    .describe = problem_text,
};

constexpr coloured_text header[] = {{5, 2, yellow, "   Calculate:"}};
// The 10 ends in column 16 of row 5, so the expected exponent at (17, 4) stands raised beside it.
constexpr placed_text wrong_texts[] = {{3, 3, "The correct"}, {3, 5, "answer is   10"}};

constexpr screen_rect upper_wrong_box{51, 2, 72, 8};
// Question 3 has its answer at absolute (60, 8), which the upper box would cover, so its wrong box
// opens lower.
constexpr screen_rect lower_wrong_box{51, 11, 72, 17};
constexpr prompt_text answer_prompt{7, "Please answer and press [Enter]  (H=help)"};

const exercise_slots raise_slots{
    .exercise = 7,
    .questions_per_run = questions_per_run[7],
    .start_prompt = answer_prompt,
    .header = header,
    .grid = {{{3, 6}, {3, 12}, {28, 6}, {28, 12}}},
    .ask_question = ask_one_field_question<raise_question>,
    .answer_dx = 21,
    .answer_dy = 0,
    .field = exponent_answer_field,
    .result_blanks_after = 2,
    .result_ten = true,
    .ten_dx = 19,
    .ten_dy = 1,
    .help_page = 7,
    .result_areas = {{{31, 7, 40, 9}, {31, 14, 40, 16}, {56, 7, 65, 9}, {56, 14, 65, 16}}},
    .right_box = {61, 2, 73, 6},
    .right_prompt = answer_prompt,
    .wrong = {.box = {upper_wrong_box, upper_wrong_box, lower_wrong_box, upper_wrong_box},
              .texts = wrong_texts,
              .expected_x = 17,
              .expected_y = 4,
              .prompt = {7, "Please answer and press  [Enter]  (H=help)"}},
    .results = {.box = {42, 1, 67, 4},
                .all_right_colour = white,
                .again_prompt = {5, "      Do again this exercise? (Y/N)"}},
};

}  // namespace

void run_exercise_raise(std::int16_t& score) { run_exercise(raise_slots, score); }
