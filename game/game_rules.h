// The game's rules that a finished game's result can be checked by, here
// alone so that the game and the class server use the same ones: fourteen
// problems, 70 points a right answer less 2 a second (never below 45 a
// right answer), and the time limit that ends a game before three hours.
// Header only, on the record layer alone: the class server includes it
// without the game.
#pragma once

#include "record/record_line.h"

constexpr int problems_per_game = record::game_problems;

constexpr int score_for(int right_answers, long elapsed_seconds) {
    const long score = 70L * right_answers - 2 * elapsed_seconds;
    return score < 45L * right_answers ? 45 * right_answers : static_cast<int>(score);
}

// The limit stops a game when its third hour of the clock begins: the time
// played is always under three hours.
constexpr long longest_game_seconds = 3 * 3600 - 1;

static_assert(score_for(problems_per_game, 0) == highest_game_score, "the table's best is the game's best");
