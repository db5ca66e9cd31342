// The practice menu and the progress record.
#pragma once

#include <array>
#include <cstdint>

// Right answers of the last run of exercises 1..7 (index 0 unused).
extern std::array<std::int16_t, 8> exercise_score;

void exercise_menu();
