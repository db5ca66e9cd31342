// Exercise 6: dividing, 10^a / 10^b; the pupil types the exponent of the
// result, a - b. Four questions in two columns of two.
#include "exercises/exercises.h"
#include "exercises/power_texts.h"
#include "exercises/problems.h"
#include "exercises/question_layouts.h"
#include "exercises/run_framework.h"
#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/palette.h"

using namespace kit;

// Fills the .make entry of divide_question, which calls for a function without arguments, so the
// seed comes from the shared console.
divide_problem make_divide_problem() { return next_divide_problem(console.random_seed); }

// Draws the fraction over five rows, each exponent one row above its 10. In the bar's text the
// second 10 starts 13 characters in, at (c + 19, r + 2), which .ten_dx and .ten_dy repeat; the
// answer goes just right of it and one row up, at (c + 21, r + 1). These offsets must change
// together.
void draw_divide_question(const divide_problem& p, int c, int r) {
    write_exponent(c + 10, r, p.a);
    write_exponent(c + 10, r + 3, p.b);
    write_at(c + 8, r + 1, "10 ");
    write_at(c + 6, r + 2, cp437("───────   =  10 "));
    write_at(c + 8, r + 4, "10");
}

namespace {

// Compares with the result stored in the problem, so a and b serve only the drawing here.
bool check_question(const divide_problem& p, const std::string& typed) {
    return check_divide_answer(p.expected, typed);
}

constexpr one_field_problem<divide_problem> divide_question{
    .make = make_divide_problem,
    .check = check_question,
    .draw = draw_divide_question,
    .describe = problem_text,
};

constexpr coloured_text header[] = {{5, 2, yellow, "   Calculate:"}};
// The second text ends in column 16 of row 5; the expected exponent goes to (17, 4), raised beside
// that 10.
constexpr placed_text wrong_texts[] = {{3, 3, "The correct"}, {3, 5, "answer is   10"}};

// The box for a wrong answer must not cover the result area of its own question. The third
// question's area spans rows 7 to 9 from column 56, which this box would overlap, so that question
// takes the lower one; the fourth, at rows 14 to 16, takes the upper one again.
constexpr screen_rect upper_wrong_box{51, 2, 72, 8};
constexpr screen_rect lower_wrong_box{51, 11, 72, 17};
constexpr prompt_text answer_prompt{7, "Please answer and press [Enter]  (H=help)"};

// The answer is an exponent, so the field allows a sign: 10^2 / 10^5 needs -3.
const exercise_slots divide_slots{
    .exercise = 6,
    .questions_per_run = questions_per_run[6],
    .start_prompt = answer_prompt,
    .header = header,
    .grid = {{{2, 4}, {2, 11}, {27, 4}, {27, 11}}},
    .ask_question = ask_one_field_question<divide_question>,
    .answer_dx = 21,
    .answer_dy = 1,
    .field = exponent_answer_field,
    .result_blanks_after = 2,
    .result_ten = true,
    .ten_dx = 19,
    .ten_dy = 2,
    .help_page = 5,
    .result_areas = {{{31, 7, 40, 9}, {31, 14, 40, 16}, {56, 7, 65, 9}, {56, 14, 65, 16}}},
    .right_box = {62, 2, 74, 6},
    .right_prompt = answer_prompt,
    .wrong = {.box = {upper_wrong_box, upper_wrong_box, lower_wrong_box, upper_wrong_box},
              .texts = wrong_texts,
              .expected_x = 17,
              .expected_y = 4,
              .prompt = {7, "Give an answer and press [Enter]  (H=help)"}},
    .results = {.box = {42, 1, 67, 4}, .again_prompt = {5, "        Do again this exercise? (Y/N)"}},
    .stop_on_escape_after_result = true,
};

}  // namespace

// The score is the menu's slot for exercise 6; the menu draws the line light grey when it equals
// questions_per_run[6].
void run_exercise_divide(std::int16_t& score) { run_exercise(divide_slots, score); }
