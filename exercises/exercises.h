// The run entries of the seven exercises. Each runs its exercise from the
// practice menu with its slot of `exercise_score`, until the pupil declines
// another run or Esc unwinds to the menu.
#pragma once

#include <array>
#include <cstdint>

// Questions in a run of exercises 1..7 (index 0 unused). A run with every
// answer right leaves exactly this count in the exercise's score.
constexpr std::array<std::int16_t, 8> questions_per_run{0, 6, 6, 6, 4, 6, 4, 4};

void run_exercise_decimal1(std::int16_t& score);   // 1: write as a decimal number (level 1)
void run_exercise_decimal2(std::int16_t& score);   // 2: write as a decimal number (level 2)
void run_exercise_multiply1(std::int16_t& score);  // 3: multiplicate (level 1)
void run_exercise_multiply2(std::int16_t& score);  // 4: multiplicate (level 2)
void run_exercise_root(std::int16_t& score);       // 5: multiplicate with the square root of ten
void run_exercise_divide(std::int16_t& score);     // 6: divide
void run_exercise_raise(std::int16_t& score);      // 7: raise a power of ten
