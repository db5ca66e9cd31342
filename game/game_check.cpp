/*
 * Draws the game's problems from a seed, and draws them again from the same seed to count a
 * finished game's right answers. The seed is taken by reference and moves on with each draw, so a
 * recount agrees with the game only when it makes the same draws in the same order. The kinds
 * already given travel beside the seed and start all false. The checks return an empty reason when
 * the result may stand.
 */
#include "game/game_check.h"

#include "kit/random_draw.h"

namespace {

any_problem next_problem_of(int kind, std::uint32_t& seed) {
    // Integer division pairs the kinds: 7 gives 8 / 2 = 4 and 8 gives 9 / 2 = 4, while 13 and 14
    // give 7 and reach the default.
    switch ((kind + 1) / 2) {
        case 1:
            return next_decimal1_problem(seed);
        case 2:
            return next_decimal2_problem(seed);
        case 3:
            return next_multiply1_problem(seed);
        case 4:
            return next_multiply2_problem(seed);
        case 5:
            return next_root_problem(seed);
        case 6:
            return next_divide_problem(seed);
        default:
            return next_raise_problem(seed);
    }
}

// Bytes above 127 fail whether char is signed or not: they are either negative or greater than
// '~'. An empty text passes, so the caller tests for that itself.
bool printable(const std::string& text) {
    for (const char c : text)
        if (c < ' ' || c > '~') return false;
    return true;
}

}  // namespace

game_problem next_game_problem(std::uint32_t& seed, kinds_given& given) {
    int kind = 0;
    // A rejected draw moves the seed on too, so it is part of the sequence a recount must repeat.
    // One `given` serves at most fourteen calls; with every kind marked the loop could not end.
    do kind = kit::draw_below(seed, problems_per_game) + 1;
    while (given[static_cast<std::size_t>(kind)]);
    given[static_cast<std::size_t>(kind)] = true;
    return game_problem_of(kind, seed);
}

game_problem game_problem_of(int kind, std::uint32_t& seed) { return {kind, next_problem_of(kind, seed)}; }

int answer_fields(int kind) { return (kind + 1) / 2 == 4 ? 2 : 1; }

bool is_right_game_answer(const game_problem& problem, const typed_answer& typed) {
    // Comes before typed[0] is read: an empty list is simply a wrong answer.
    if (static_cast<int>(typed.size()) != answer_fields(problem.kind)) return false;
    const std::string& answer = typed[0];
    return std::visit(
        [&](const auto& p) -> bool {
            using kind = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<kind, decimal1_problem>)
                return check_decimal1_answer(p.exponent, answer);
            else if constexpr (std::is_same_v<kind, decimal2_problem>)
                return check_decimal2_answer(p.exponent, p.factor, answer);
            else if constexpr (std::is_same_v<kind, multiply1_problem>)
                return check_multiply1_answer(p.expected, answer);
            else if constexpr (std::is_same_v<kind, multiply2_problem>)
                return judge_multiply2_answer(p.f1, p.f2, p.e1, p.e2, typed[0], typed[1]).right;
            else if constexpr (std::is_same_v<kind, root_problem>)
                return check_root_answer(p.expected, answer);
            else if constexpr (std::is_same_v<kind, divide_problem>)
                return check_divide_answer(p.expected, answer);
            else
                return check_raise_answer(p.expected, answer);
        },
        problem.problem);
}

// The seed is a copy here, so the caller's own value does not move.
answers_count count_game_answers(std::uint32_t seed, const std::vector<typed_answer>& answers) {
    answers_count count;
    if (answers.size() != static_cast<std::size_t>(problems_per_game)) {
        count.reason = "a finished game has " + std::to_string(problems_per_game) + " answers, not " +
                       std::to_string(answers.size());
        return count;
    }
    kinds_given given{};
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const game_problem problem = next_game_problem(seed, given);
        const typed_answer& typed = answers[k];
        bool fits = static_cast<int>(typed.size()) == answer_fields(problem.kind);
        for (const std::string& field : typed) fits = fits && !field.empty();
        for (const std::string& field : typed) fits = fits && field.size() <= longest_answer_field && printable(field);
        // `right` keeps the count reached before the misfit, so `reason` has to be looked at
        // first.
        if (!fits) {
            count.reason = "answer " + std::to_string(k + 1) + " is not what the game's entry takes there";
            return count;
        }
        count.right += is_right_game_answer(problem, typed);
    }
    return count;
}

std::string check_fastest_game(long seconds_played) {
    if (seconds_played < fastest_game_seconds)
        return "a game takes at least " + std::to_string(fastest_game_seconds) + " seconds, not " +
               std::to_string(seconds_played);
    return {};
}

std::string check_game_seconds(long seconds_played, long seconds_since_issued) {
    if (std::string reason = check_fastest_game(seconds_played); !reason.empty()) return reason;
    // Issued 100 seconds ago, a game may claim 105 seconds but not 106.
    if (seconds_played > seconds_since_issued + issued_game_skew_seconds)
        return "the game says " + std::to_string(seconds_played) + " seconds, but it was issued " +
               std::to_string(seconds_since_issued) + " seconds ago";
    return {};
}
