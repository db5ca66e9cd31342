// The class server's side of an issued game, on the game's own rules: the
// answers counted from the seed, and the seconds a game may claim.
#include "game/game_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_answers.h"

std::vector<typed_answer> right_answers_of(std::uint32_t seed) { return right_game_answers(seed); }

TEST(game_check, the_answers_are_counted_on_the_problems_of_the_seed) {
    for (const std::uint32_t seed : {7u, 4242u, 0xFFFFFFFFu}) {
        std::vector<typed_answer> answers = right_answers_of(seed);
        EXPECT_EQ(count_game_answers(seed, answers).right, 14) << seed;
        // A wrong answer counts as one.
        answers[3][0] = answers[3][0] == "9" ? "8" : "9";
        EXPECT_EQ(count_game_answers(seed, answers).right, 13) << seed;
    }
}

TEST(game_check, answers_the_game_cannot_give_are_no_finished_game) {
    const std::vector<typed_answer> right = right_answers_of(11);
    struct answers_case {
        const char* what;
        std::vector<typed_answer> answers;
        const char* reason;
    };
    std::vector<typed_answer> short_one = right, long_field = right, empty_field = right, control = right;
    short_one.pop_back();
    long_field[0][0] = "123456789";
    empty_field[5][0] = "";
    control[2][0] = "1\n";
    std::vector<typed_answer> extra_field = right;
    extra_field[0].push_back("1");
    const answers_case cases[] = {
        {"thirteen answers", short_one, "a finished game has 14 answers, not 13"},
        {"a field longer than any entry", long_field, "answer 1 is not what the game's entry takes there"},
        {"an empty field", empty_field, "answer 6 is not what the game's entry takes there"},
        {"a line end", control, "answer 3 is not what the game's entry takes there"},
        {"a field too many", extra_field, "answer 1 is not what the game's entry takes there"},
    };
    for (const answers_case& c : cases) EXPECT_EQ(count_game_answers(11, c.answers).reason, c.reason) << c.what;
}

TEST(game_check, the_seconds_lie_between_the_fastest_game_and_the_servers_clock) {
    struct seconds_case {
        long played, since_issued;
        bool stands;
    };
    const seconds_case cases[] = {
        {97, 100, true},    // the name entry and the network before the first problem
        {21, 21, true},     // the fastest game
        {20, 300, false},   // faster than fourteen problems can be played
        {105, 100, true},   // two clocks a few seconds apart
        {106, 100, false},  // more than the server saw pass
        {600, 30, false},   // a game sent half a minute after it was issued
    };
    for (const seconds_case& c : cases)
        EXPECT_EQ(check_game_seconds(c.played, c.since_issued).empty(), c.stands) << c.played << " " << c.since_issued;
}
