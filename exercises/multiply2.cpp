// Exercise 4: multiplying, level 2.
//
// A question is F1.10^E1 x F2.10^E2 with single-digit or tenth factors that
// may be negative. The pupil answers with a factor and an exponent; every
// pair whose exponent lies within 3 of E1 + E2 and whose value equals the
// product counts. The checker compares reals, not texts.
#include <cmath>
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

// Runs exercise 4 on the screen around the pure rules that draw and judge its problems.
// `ask_question` takes one problem through its whole course: draw it, read the factor and then the
// exponent, have both judged, note the answer, and write the outcome back in tidy form. Escape in
// either field leaves before anything is judged or noted. Score and right flags live in the
// `run_state` that the framework passes in, and the problems advance the console's seed.
void conversion_failed(const std::string& function) {
    write_text("Fout opgetreden in function " + function);
    write_line_end();
}

}  // namespace

multiply2_problem make_multiply2_problem() { return next_multiply2_problem(console.random_seed); }

double str_real(const std::string& text) {
    const std::optional<double> value = real_of(text);
    if (!value) conversion_failed("str_real");
    return value.value_or(0.0);
}

// A whole number outside -32768..32767 is treated like a text that is no number: the line is
// written and 0 returned.
std::int16_t str_integer(const std::string& text) {
    const std::optional<std::int16_t> value = integer_of(text);
    if (!value) conversion_failed("str_integer");
    return value.value_or(0);
}

multiply2_verdict check_multiply2_answer(const std::string& f1, const std::string& f2, const std::string& e1,
                                         const std::string& e2, const std::string& typed_factor,
                                         const std::string& typed_exponent) {
    multiply2_verdict verdict = judge_multiply2_answer(f1, f2, e1, e2, typed_factor, typed_exponent);
    // One line is written per unread text, in the judge's order. With both answers empty,
    // `str_real` is reported first and `str_integer` second.
    for (const std::string& function : verdict.unread) conversion_failed(function);
    return verdict;
}

namespace {

// The character at `pos`, or 0 beyond the end.
char char_at(const std::string& text, std::size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

}  // namespace

// Each step removes a fixed number of zeros, so their order matters: "00005" becomes "005", "05"
// and then "5". After a sign two zeros can go: "-003" becomes "-03" and then "-3". A lone "0"
// stays because of the size test.
std::string tidy_exponent(std::string x) {
    if (x.starts_with("000")) x.erase(0, 2);
    if (x.starts_with("00")) x.erase(0, 1);
    if (x.starts_with("0") && x.size() > 1) x.erase(0, 1);
    if (is_sign(char_at(x, 0)) && char_at(x, 1) == '0' && char_at(x, 2) == '0') x.erase(1, 1);
    if (is_sign(char_at(x, 0)) && char_at(x, 1) == '0' && x.size() > 2) x.erase(1, 1);
    if (x == "+0" || x == "-0") x = "0";
    return x;
}

// The zero before a comma survives: "00,5" becomes "0,5" and "-00,5" becomes "-0,5". A text that
// starts with a blank, such as the expected " 0,5", passes through unchanged.
std::string tidy_factor(std::string m) {
    if (m.starts_with("000")) m.erase(0, 2);
    if (m.starts_with("00")) m.erase(0, 1);
    if (m.starts_with("0") && char_at(m, 1) != ',' && m.size() > 1) m.erase(0, 1);
    if (is_sign(char_at(m, 0)) && char_at(m, 1) == '0' && char_at(m, 2) == '0') m.erase(1, 1);
    if (is_sign(char_at(m, 0)) && char_at(m, 1) == '0' && char_at(m, 2) != ',' && m.size() != 2) m.erase(1, 1);
    if (m == "+0" || m == "-0") m = "0";
    return m;
}

void draw_multiply2_question(const multiply2_problem& p, int c, int r) {
    write_exponent(c + 3, r, p.e1);
    write_ending_at(c - 1, r + 1, p.f1);
    write_at(c, r + 1, ".10   x ");
    write_ending_at(c + 11, r + 1, p.f2);
    write_at(c + 12, r + 1, ".10    = ");
    write_exponent(c + 15, r, p.e2);
    // The factor's place is the four cells c + 22 to c + 25, enough for "-2,5"; the ".10" after it
    // starts in c + 26.
    write_at(c + 22, r + 1, "?");
    write_at(c + 23, r + 1, "   .10 ");
    write_at(c + 29, r, "?");
}

void write_multiply2_result(const std::string& factor, const std::string& exponent, int c, int r) {
    std::string m = tidy_factor(factor);
    const int n = static_cast<int>(m.size());
    if (!m.empty() && m.back() == ',') m.pop_back();
    // Both places are blanked first because the tidy text can be shorter than what stands there:
    // "0005" leaves only "5".
    write_at(c + 22, r + 1, "    ");
    write_at(c + 26 - n, r + 1, m);
    write_at(c + 29, r, "    ");
    write_at(c + 29, r, tidy_exponent(exponent));
}

namespace {

constexpr answer_field factor_field = signed_answer_field(true);
constexpr answer_field exponent_field = signed_answer_field(false);

// One question with its two fields, the factor and then the exponent.
bool ask_question(const exercise_slots& slots, run_state& state, int i) {
    const multiply2_problem p = make_multiply2_problem();
    // `i` counts from 1: question 1 takes grid[0], while `right_flags` below is indexed by `i`
    // itself.
    const grid_place at = slots.grid[static_cast<std::size_t>(i - 1)];
    select_problem_window(slots);
    text_color(yellow);
    draw_multiply2_question(p, at.c, at.r);

    goto_xy(at.c + 22, at.r + 1);
    const std::string factor = read_answer(slots, factor_field, state);
    if (console.escape_pressed) return false;
    text_color(yellow);
    mark_answer_place(at.c + 29, at.r);
    const std::string exponent = read_answer(slots, exponent_field, state);
    if (console.escape_pressed) return false;

    const multiply2_verdict v = check_multiply2_answer(p.f1, p.f2, p.e1, p.e2, factor, exponent);
    // Noted before the branch, so right and wrong answers both reach the record, with the texts as
    // typed and not yet tidied.
    note_answer_given(slots, state, i, problem_text(p), factor + " x 10^" + exponent, v.right);
    if (v.right) {
        show_right_box(slots, state);
        ++state.score;
        select_problem_window(slots);
        text_color(yellow);
        write_multiply2_result(factor, exponent, at.c, at.r);
    } else {
        state.right_flags[static_cast<std::size_t>(i)] = false;
        show_wrong_box(slots, v.rf, i, state, v.re);
        text_color(light_red);
        write_multiply2_result(v.rf, v.re, at.c, at.r);
        // Written again in light red so that the whole corrected answer, not just its factor and
        // exponent, has the one colour; yellow is then restored.
        write_at(at.c + 26, at.r + 1, ".10 ");
        text_color(yellow);
    }
    return true;
}

constexpr coloured_text header[] = {{3, 3, yellow, "   Calculate:"}};
constexpr placed_text wrong_texts[] = {{3, 3, "The correct"}, {3, 5, "answer is"}, {17, 5, ".10  "}};

constexpr screen_rect low_wrong_box{51, 10, 73, 16};
constexpr screen_rect lower_wrong_box{51, 12, 73, 18};
constexpr screen_rect top_wrong_box{51, 2, 73, 8};

// The wrong boxes share columns 51 to 58 with the result areas, so each lies in rows clear of its
// own question's area: rows 10 to 16 for question 1 (area 6 to 8), 12 to 18 for question 2 (9 to
// 11), and 2 to 8 for questions 3 and 4. In the box the factor ends in column 16, against the
// ".10" at 17, and the exponent follows at 20, one row higher.
const exercise_slots multiply2_slots{
    .exercise = 4,
    .questions_per_run = questions_per_run[4],
    .prompt_bar = {12, 22, 62, 24},
    .problem_window = {10, 3, 62, 20},
    .header = header,
    .grid = {{{12, 5}, {12, 8}, {12, 11}, {12, 14}}},
    .ask_question = ask_question,
    .help_page = 4,
    .result_areas = {{{43, 6, 58, 8}, {43, 9, 58, 11}, {43, 12, 58, 14}, {43, 15, 58, 17}}},
    .wrong = {.box = {low_wrong_box, lower_wrong_box, top_wrong_box, top_wrong_box},
              .texts = wrong_texts,
              .expected_y = 5,
              .expected_end_column = 16,
              .second_x = 20,
              .second_y = 4},
    .results = {.box = {42, 1, 67, 4},
                .one_line2 = {3, 3, "  right answer   "},
                .many_line2 = {3, 3, " right answers    "},
                .all_right = {3, 2, "    All right!"},
                .again_prompt = {5, "   Another time this exercise?  (Y/N)"}},
    .right_box_stays_on_escape = true,
};

}  // namespace

void run_exercise_multiply2(std::int16_t& score) { run_exercise(multiply2_slots, score); }
