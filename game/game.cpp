#include "game/game.h"

// Not built yet: returns at once.
void play_for_high_score(std::int16_t&, std::int16_t&) {}
