#include "exercises/exercise_menu.h"

std::array<std::int16_t, 8> exercise_score{};

// Not built yet: returns at once.
void exercise_menu() {}
