// The timed game "Play for a High Score".
#pragma once

#include <cstdint>

void play_for_high_score(std::int16_t& game_right_answers, std::int16_t& game_score);
