// The fourteen kinds of problem in the game window: each drawn by its
// exercise's layout at one place, the answer it reads, the checker it asks,
// and the expected answer it writes into the Wrong pop-up. Kinds 2k - 1 and
// 2k both use exercise k.
#include <string>
#include <type_traits>
#include <variant>

#include "exercises/answer_field.h"
#include "exercises/power_texts.h"
#include "exercises/problems.h"
#include "exercises/question_layouts.h"
#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/screen_kit.h"

using namespace kit;

namespace {

// Builds the result for one typed field. Without an answer `right` is forced to false and `typed`
// stays empty, but the expected answer and the problem's text are filled in all the same.
judged_problem judged(std::string shown, const std::optional<std::string>& answer, bool right, std::string expected) {
    judged_problem p;
    p.answered = answer.has_value();
    p.right = p.answered && right;
    p.expected = std::move(expected);
    p.shown = std::move(shown);
    if (answer) p.typed = {*answer};
    return p;
}

judged_problem ask_decimal1(const decimal1_problem& p) {
    draw_decimal1_question(p, 4, 5);
    // The entry reads at the cursor, so the cursor is moved only after the question has been
    // drawn.
    goto_xy(22, 6);
    const auto answer = read_decimal_answer(7);
    // The test of `answer` comes first so that the checker is not called, and the empty optional
    // not read, after Esc.
    return judged(problem_text(p), answer, answer && check_decimal1_answer(p.exponent, *answer), p.expected);
}

judged_problem ask_decimal2(const decimal2_problem& p) {
    draw_decimal2_question(p, 4, 5);
    goto_xy(26, 6);
    const auto answer = read_decimal_answer(8);
    return judged(problem_text(p), answer, answer && check_decimal2_answer(p.exponent, p.factor, *answer), p.expected);
}

judged_problem ask_multiply1(const multiply1_problem& p) {
    draw_multiply1_question(p, 4, 5);
    mark_answer_place(29, 5);
    const auto answer = read_exponent_answer(true);
    return judged(problem_text(p), answer, answer && check_multiply1_answer(p.expected, *answer), p.expected);
}

// The one problem with two entries, the factor first and then the exponent. Esc in either gives a
// blank result, without even the expected answer or the problem's text that the other kinds still
// return.
judged_problem ask_multiply2(const multiply2_problem& p) {
    draw_multiply2_question(p, 10, 5);
    goto_xy(32, 6);
    const auto factor = read_factor_answer(true);
    if (!factor) return {};
    mark_answer_place(39, 5);
    const auto exponent = read_factor_answer(false);
    if (!exponent) return {};
    // The expected factor and exponent come out of this verdict; the other kinds carry theirs in
    // the problem.
    const multiply2_verdict v = check_multiply2_answer(p.f1, p.f2, p.e1, p.e2, *factor, *exponent);
    // The pupil's own answer stays, tidied.
    if (v.right) write_multiply2_result(*factor, *exponent, 10, 5);
    judged_problem j = judged(problem_text(p), exponent, v.right, v.re);
    j.expected_factor = v.rf;
    // Replaces the single field that judged() stored. The order matters: is_right_game_answer
    // reads the factor from typed[0] and the exponent from typed[1]. These are the texts as typed,
    // not the tidied form on the screen.
    j.typed = {*factor, *exponent};
    return j;
}

judged_problem ask_root(const root_problem& p) {
    draw_root_question(p, 4, 5);
    mark_answer_place(29, 5);
    // A root's answer is read with the factor's entry, comma allowed, not with the exponent's.
    const auto answer = read_factor_answer(true);
    return judged(problem_text(p), answer, answer && check_root_answer(p.expected, *answer), p.expected);
}

judged_problem ask_divide(const divide_problem& p) {
    draw_divide_question(p, 6, 4);
    mark_answer_place(27, 5);
    const auto answer = read_exponent_answer(true);
    return judged(problem_text(p), answer, answer && check_divide_answer(p.expected, *answer), p.expected);
}

judged_problem ask_raise(const raise_problem& p) {
    draw_raise_question(p, 7, 5);
    mark_answer_place(28, 5);
    const auto answer = read_exponent_answer(false);
    return judged(problem_text(p), answer, answer && check_raise_answer(p.expected, *answer), p.expected);
}

}  // namespace

// The type held in the variant picks the question, not the kind number. write_expected_answer goes
// by the number, so the two have to agree, as they do in a problem built by game_problem_of.
judged_problem ask_game_problem(const game_problem& problem) {
    return std::visit(
        [](const auto& p) -> judged_problem {
            using kind = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<kind, decimal1_problem>)
                return ask_decimal1(p);
            else if constexpr (std::is_same_v<kind, decimal2_problem>)
                return ask_decimal2(p);
            else if constexpr (std::is_same_v<kind, multiply1_problem>)
                return ask_multiply1(p);
            else if constexpr (std::is_same_v<kind, multiply2_problem>)
                return ask_multiply2(p);
            else if constexpr (std::is_same_v<kind, root_problem>)
                return ask_root(p);
            else if constexpr (std::is_same_v<kind, divide_problem>)
                return ask_divide(p);
            else
                return ask_raise(p);
        },
        problem.problem);
}

// Works in columns and rows of the window that is current, so the pop-up must already be open and
// selected.
void write_expected_answer(int kind, const judged_problem& problem) {
    switch ((kind + 1) / 2) {
        case 1:
        case 2:
            // Six characters from column 3 end in column 8, so the answer follows from column 9.
            write_at(3, 4, " is   ");
            write_text(problem.expected);
            break;
        case 4:
            // The power is put together around fixed columns: the factor ends in column 11, the
            // dot stands in 12, the 10 in 13 and 14, and the exponent starts in 15, one row
            // higher. A longer factor therefore grows to the left and leaves the 10 in place.
            write_exponent(15, 4, problem.expected);
            write_at(3, 5, " is   ");
            write_ending_at(11, 5, problem.expected_factor);
            write_at(12, 5, ".10 ");
            break;
        default:
            // The remaining exercises expect only an exponent. The text below it puts the 10 in
            // columns 9 and 10, so the exponent starts in column 11 of the row above.
            write_at(11, 4, problem.expected);
            write_at(3, 5, " is   10");
            break;
    }
}
