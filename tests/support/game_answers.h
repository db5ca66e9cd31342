// The right answers of the game drawn from a seed, as a pupil would type
// them: for the tests of the game's check and of the class server.
#pragma once

#include <type_traits>
#include <variant>
#include <vector>

#include "game/game_check.h"

inline std::vector<typed_answer> right_game_answers(std::uint32_t seed) {
    std::vector<typed_answer> answers;
    kinds_given given{};
    for (int k = 0; k < problems_per_game; ++k) {
        const game_problem drawn = next_game_problem(seed, given);
        std::visit(
            [&](const auto& p) {
                using kind = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<kind, multiply2_problem>) {
                    const multiply2_verdict v = judge_multiply2_answer(p.f1, p.f2, p.e1, p.e2, "0", "0");
                    answers.push_back({v.rf, v.re});
                } else {
                    answers.push_back({p.expected});
                }
            },
            drawn.problem);
    }
    return answers;
}
