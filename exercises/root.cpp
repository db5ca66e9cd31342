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

namespace {

// A whole number of tenths (one digit before the comma at most) as a decimal
// text of 4 characters: 5 -> "0,5 ", -5 -> "-0,5", -25 -> "-2,5", 30 -> "3,0 ".
std::string tenths_text(const std::string& tenths) {
    if (tenths.size() == 1) return "0,5 ";
    if (tenths[0] == '-' && tenths.size() == 2) return std::string("-0,") + tenths[1];
    if (tenths[0] == '-') return std::string("-") + tenths[1] + ',' + tenths[2];
    return std::string(1, tenths[0]) + ',' + tenths[1] + ' ';
}

// Drops ",0" from a whole exponent: "-3,0" -> "-3", "3,0 " -> "3 ".
std::string drop_zero_tenths(std::string text) {
    if (text[0] == '-' && text.size() >= 4 && text[3] == '0')
        text.erase(2, 2);
    else if (text.size() >= 3 && text[2] == '0')
        text.erase(1, 2);
    return text;
}

std::string without_leading_blanks(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Commas count as the decimal point; plus signs and blanks are dropped;
// missing digits count as 0.
double read_decimal(const std::string& text) {
    bool negative = false;
    double whole = 0.0, fraction = 0.0, scale = 1.0;
    bool after_point = false;
    for (char ch : text) {
        if (ch == '+' || ch == ' ') continue;
        if (ch == '-') {
            negative = true;
        } else if (ch == ',' || ch == '.') {
            after_point = true;
        } else if (ch >= '0' && ch <= '9') {
            if (after_point) {
                scale /= 10.0;
                fraction += (ch - '0') * scale;
            } else {
                whole = whole * 10.0 + (ch - '0');
            }
        }
    }
    double value = whole + fraction;
    return negative ? -value : value;
}

}  // namespace

root_problem make_root_problem() {
    std::string mark[2] = {" ", " "};
    std::string provisional[2];
    for (int k = 0; k < 2; ++k) {
        int m = random(6);
        int s = random(2);
        int v = random(2);
        char sign = (s == 0 && m != 0) ? '-' : ' ';
        provisional[k] = std::string(1, sign) + static_cast<char>('0' + m);
        if (k == 0 && v == 1) mark[0] = "V";
        if (k == 1 && mark[0] != "V") mark[1] = "V";
    }
    const int root = mark[0] == "V" ? 0 : 1;

    // In tenths: the ordinary exponent times ten, the root's five tenths.
    std::string tenths[2];
    for (int k = 0; k < 2; ++k) tenths[k] = k == root ? std::string("5") : provisional[k] + '0';
    const int sum = std::stoi(tenths[0]) + std::stoi(tenths[1]);

    root_problem p;
    p.mark1 = mark[0];
    p.mark2 = mark[1];
    p.expected = tenths_text(std::to_string(sum));
    std::string exponent[2];
    for (int k = 0; k < 2; ++k)
        exponent[k] =
            k == root ? std::string(4, ' ') : drop_zero_tenths(tenths_text(without_leading_blanks(tenths[k])));
    p.exponent1 = exponent[0];
    p.exponent2 = exponent[1];
    return p;
}

bool check_root_answer(const std::string& expected, const std::string& answer) {
    return std::fabs(read_decimal(expected) - read_decimal(answer)) < 0.000001;
}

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
