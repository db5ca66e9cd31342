// TEMPORARY stand-ins for the run entries of exercises 2, 4 and 5, so that the
// practice menu links before they are written. practice2: delete this file in
// the commit that adds run_exercise_decimal2, run_exercise_multiply2 and
// run_exercise_root to decimal2.cpp, multiply2.cpp and root.cpp.
#include "exercises/exercises.h"

void run_exercise_decimal2(std::int16_t&) {}
void run_exercise_multiply2(std::int16_t&) {}
void run_exercise_root(std::int16_t&) {}
