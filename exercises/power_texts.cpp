// The exponent's place on the screen; the exponent texts themselves are the
// exercises' pure rules (problem_rules.cpp).
#include "exercises/question_layouts.h"
#include "kit/screen_kit.h"

using namespace kit;

void write_exponent(int column, int row, const std::string& exponent) {
    write_at(!exponent.empty() && exponent[0] == '-' ? column : column - 1, row, exponent);
}
