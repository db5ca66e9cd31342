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

raise_problem make_raise_problem() {
    raise_problem p;
    p.a = draw_exponent_text(' ');
    p.b = draw_exponent_text(' ');
    p.expected = whole_number_text(whole_number_of(p.a) * whole_number_of(p.b));
    return p;
}

bool check_raise_answer(const std::string& expected, const std::string& answer) {
    return same_whole_number(expected, answer);
}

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

question_texts make_problem() {
    const raise_problem p = make_raise_problem();
    return {{p.a, p.b}, p.expected};
}

bool check_answer(const question_texts& p, const std::string& typed) { return check_raise_answer(p.expected, typed); }

void draw_question(const question_texts& p, grid_place at) {
    draw_raise_question({p.shown[0], p.shown[1], p.expected}, at.c, at.r);
}

constexpr coloured_text header[] = {{5, 2, yellow, "   Calculate:"}};
constexpr placed_text wrong_texts[] = {{3, 3, "The correct"}, {3, 5, "answer is   10"}};

constexpr screen_rect upper_wrong_box{51, 2, 72, 8};
constexpr screen_rect lower_wrong_box{51, 11, 72, 17};

const exercise_slots raise_slots{
    .questions_per_run = questions_per_run[7],
    .prompt_bar = {13, 21, 67, 23},
    .problem_window = {12, 3, 68, 19},
    .start_prompt = {7, "Please answer and press [Enter]  (H=help)"},
    .header = header,
    .grid = {{{3, 6}, {3, 12}, {28, 6}, {28, 12}}},
    .make_problem = make_problem,
    .check_answer = check_answer,
    .draw_question = draw_question,
    .distinct_first_text = false,
    .answer_dx = 21,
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
    .ten_dx = 19,
    .ten_dy = 1,
    .help_page = 7,
    .help_footer = "  [Esc] back      [Page Up] last page         [Page Down] next page",
    .result_areas = {{{31, 7, 40, 9}, {31, 14, 40, 16}, {56, 7, 65, 9}, {56, 14, 65, 16}}},
    .help_prompt = {5, "Please answer and press [Enter]  (H=help)"},
    .right_box = {61, 2, 73, 6},
    .right_text = "Right!",
    .right_prompt = {7, "Please answer and press [Enter]  (H=help)"},
    .wrong = {.box = {upper_wrong_box, upper_wrong_box, lower_wrong_box, upper_wrong_box},
              .texts = wrong_texts,
              .expected_x = 17,
              .expected_y = 4,
              .expected_end_column = 0,
              .second_x = 0,
              .second_y = 0,
              .prompt = {7, "Please answer and press  [Enter]  (H=help)"}},
    .results = {.box = {42, 1, 67, 4},
                .one_line1 = {3, 2, "  You have given 1"},
                .one_line2 = {3, 3, "  right answer"},
                .many_line1 = {3, 2, " You have given "},
                .many_line2 = {3, 3, " right answers"},
                .all_right = {3, 2, "   All right!"},
                .all_right_colour = white,
                .again_prompt = {5, "      Do again this exercise? (Y/N)"}},
    .stop_on_escape_after_result = false,
    .right_box_stays_on_escape = false,
    .ask_question = nullptr,
};

}  // namespace

void run_exercise_raise(std::int16_t& score) { run_exercise(raise_slots, score); }
