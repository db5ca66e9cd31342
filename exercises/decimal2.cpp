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

namespace {

constexpr std::size_t longest_answer = 8;

char digit(int value) { return static_cast<char>('0' + value); }

// The value 10a + b times 10^p written by moving the comma, both digits kept.
std::string moved_comma_text(char a, char b, int p) {
    std::string text;
    if (p >= 0)
        text = std::string{a, b} + std::string(static_cast<std::size_t>(p), '0');
    else if (p == -1)
        text = std::string{a, ',', b};
    else
        text = "0," + std::string(static_cast<std::size_t>(-p - 2), '0') + a + b;
    if (text.size() > 1 && text[0] == '0' && text[1] != ',') text.erase(0, 1);
    return text;
}

// The plain decimal D: no leading zeros but the one before a comma below 1,
// no trailing zeros after the comma, no comma for a whole number.
std::string plain_decimal(const std::string& exponent, const std::string& factor) {
    const bool tenths = factor.size() == 3;
    const char a = factor[0], b = factor[tenths ? 2 : 1];
    const int p = whole_number_of(exponent) - (tenths ? 1 : 0);
    std::string digits = std::string{a, b};
    if (p >= 0) {
        digits += std::string(static_cast<std::size_t>(p), '0');
        digits.erase(0, digits.find_first_not_of('0'));
        return digits;
    }
    const std::size_t decimals = static_cast<std::size_t>(-p);
    if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - decimals);
    std::string fraction = digits.substr(digits.size() - decimals);
    whole.erase(0, whole.find_first_not_of('0'));
    if (whole.empty()) whole = "0";
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return fraction.empty() ? whole : whole + ',' + fraction;
}

}  // namespace

decimal2_problem make_decimal2_problem() {
    int a = random(15) + 1;
    int f = random(2);
    int b = random(10);
    if (a >= 10) a = 0;
    if (a == 0 && b == 0) b = random(9) + 1;

    decimal2_problem p;
    p.factor = f == 1 ? std::string{digit(a), digit(b)} : std::string{digit(a), ',', digit(b)};
    p.exponent = draw_exponent_text('+');
    const int n = whole_number_of(p.exponent);
    p.expected = moved_comma_text(digit(a), digit(b), f == 1 ? n : n - 1);
    return p;
}

bool check_decimal2_answer(const std::string& exponent, const std::string& factor, const std::string& answer) {
    return is_accepted_decimal(answer, plain_decimal(exponent, factor), longest_answer);
}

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
