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

multiply1_problem make_multiply1_problem() {
    multiply1_problem p;
    p.a = draw_exponent_text(' ');
    p.b = draw_exponent_text(' ');
    p.expected = whole_number_text(whole_number_of(p.a) + whole_number_of(p.b));
    return p;
}

bool check_multiply1_answer(const std::string& expected, const std::string& answer) {
    return same_whole_number(expected, answer);
}

void draw_multiply1_question(const multiply1_problem& p, int c, int r) {
    write_at(c + 8, r + 1, "10  x  10   =  10");
    write_exponent(c + 10, r, p.a);
    write_exponent(c + 17, r, p.b);
}

namespace {

question_texts make_problem() {
    const multiply1_problem p = make_multiply1_problem();
    return {{p.a, p.b}, p.expected};
}

bool check_answer(const question_texts& p, const std::string& typed) {
    return check_multiply1_answer(p.expected, typed);
}

void draw_question(const question_texts& p, grid_place at) {
    draw_multiply1_question({p.shown[0], p.shown[1], p.expected}, at.c, at.r);
}

constexpr coloured_text header[] = {{5, 3, yellow, " Calculate:"}};
constexpr placed_text wrong_texts[] = {{3, 3, "The right answer"}, {3, 5, "is   10"}};

constexpr screen_rect wrong_box{51, 2, 72, 7};
constexpr prompt_text answer_prompt{5, "  Please answer and press [Enter]  (H=help)"};

const exercise_slots multiply1_slots{
    .questions_per_run = questions_per_run[3],
    .prompt_bar = {13, 21, 67, 23},
    .problem_window = {12, 3, 68, 19},
    .start_prompt = answer_prompt,
    .header = header,
    .grid = {{{0, 7}, {0, 10}, {0, 13}, {25, 7}, {25, 10}, {25, 13}}},
    .make_problem = make_problem,
    .check_answer = check_answer,
    .draw_question = draw_question,
    .distinct_first_text = false,
    .answer_dx = 25,
    .answer_dy = 0,
    .field = {.max_length = 3,
              .first_keys = key_range('0', '9') | allowed_keys{'+', '-'},
              .comma = false,
              .full_field_tone = false,
              .erase_width = 4,
              .refuse_lone_sign = true},
    .result_blanks_first = 0,
    .result_blanks_after = 2,
    .result_ten = true,
    .ten_dx = 23,
    .ten_dy = 1,
    .help_page = 4,
    .help_footer = "  [Esc] back      [Page Up] last page         [Page Down] next page",
    .result_areas =
        {{{33, 8, 40, 10}, {33, 11, 40, 13}, {33, 14, 40, 16}, {59, 8, 67, 10}, {59, 11, 67, 13}, {59, 14, 67, 16}}},
    .help_prompt = answer_prompt,
    .right_box = {60, 2, 72, 6},
    .right_text = "Right!",
    .right_prompt = answer_prompt,
    .wrong = {.box = {wrong_box, wrong_box, wrong_box, wrong_box, wrong_box, wrong_box},
              .texts = wrong_texts,
              .expected_x = 10,
              .expected_y = 4,
              .expected_end_column = 0,
              .second_x = 0,
              .second_y = 0,
              .prompt = answer_prompt},
    .results = {.box = {42, 2, 67, 6},
                .one_line1 = {3, 2, "  You have given 1"},
                .one_line2 = {3, 3, "  right answer"},
                .many_line1 = {3, 2, " You have given "},
                .many_line2 = {3, 3, " right answers"},
                .all_right = {3, 3, "   All right!"},
                .all_right_colour = white + blink,
                .again_prompt = {5, "      This exercise again?  (Y/N)"}},
    .stop_on_escape_after_result = false,
    .right_box_stays_on_escape = false,
    .ask_question = nullptr,
};

}  // namespace

void run_exercise_multiply1(std::int16_t& score) { run_exercise(multiply1_slots, score); }
