#include "shell/tutor.h"

std::int16_t joke_count = 1;
std::int16_t game_right_answers = 0;
std::int16_t game_score = 0;

// Not built yet.
void tutor_main() {}
