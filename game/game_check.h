// The game's fourteen problems drawn from one seed, and a finished game's
// answers counted and its time judged: pure, so that the game on every
// edition and the class server, which issued the seed and checks what comes
// back, draw and judge the same.
//
// The game draws its problems in this order from the seed: the kind of the
// next problem (1-14, drawn again until it is one not given before), then
// that problem of its exercise (kinds 2k - 1 and 2k both exercise k).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "exercises/problems.h"
#include "game/game_rules.h"

using any_problem = std::variant<decimal1_problem, decimal2_problem, multiply1_problem, multiply2_problem, root_problem,
                                 divide_problem, raise_problem>;

struct game_problem {
    int kind = 1;  // 1..14
    any_problem problem;
};

// The kinds given so far ([0] unused).
using kinds_given = std::array<bool, problems_per_game + 1>;

// The next problem from `seed`: its kind (marked in `given`) and the problem.
game_problem next_game_problem(std::uint32_t& seed, kinds_given& given);
// A problem of `kind` from `seed`, drawn as the game draws it after its kind.
game_problem game_problem_of(int kind, std::uint32_t& seed);

// The fields as typed for one problem: one text, or the factor and the
// exponent for kinds 7 and 8.
using typed_answer = std::vector<std::string>;
// How many fields a problem of `kind` takes.
int answer_fields(int kind);
// A field as long as the game's entries let it be typed.
inline constexpr std::size_t longest_answer_field = 8;
bool is_right_game_answer(const game_problem& problem, const typed_answer& typed);

// A finished game's answers, in order, counted against the problems drawn
// again from its seed; `reason` says why they are no finished game's.
struct answers_count {
    int right = 0;
    std::string reason;
};
answers_count count_game_answers(std::uint32_t seed, const std::vector<typed_answer>& answers);

// How much time a finished game may claim: at least what fourteen problems
// take to be read, answered and confirmed (a second and a half each), issued
// or not; empty when the seconds may stand, else why not.
inline constexpr long fastest_game_seconds = 21;
std::string check_fastest_game(long seconds_played);
// And a game issued by the class server no more than the server's clock saw
// pass between issuing the game and the result (plus a little for two clocks
// that tick apart).
inline constexpr long issued_game_skew_seconds = 5;
std::string check_game_seconds(long seconds_played, long seconds_since_issued);
