// The tutor's main program: start-up, the welcome screen, the main loop.
#pragma once

#include <cstdint>

extern std::int16_t joke_count;
extern std::int16_t game_right_answers;
extern std::int16_t game_score;

// The whole program, from start-up to the exit of key 9.
void tutor_main();
