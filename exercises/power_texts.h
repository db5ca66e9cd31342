// Exponent texts shared by the generators and checkers of the exercises whose
// problems are powers of ten: a sign character followed by the digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Draws n (0..5), then s (0..1), from `seed` and returns the sign character
// followed by the digit of n: a minus sign when s is 0, `plus_sign` when s is
// 1, and a blank whatever s is when n is 0 (so there is no negative zero).
std::string next_exponent_text(std::uint32_t& seed, char plus_sign);

// The text read as a whole number: leading blanks skipped, an optional plus or
// minus sign, then decimal digits to the end. Any other text counts as 0.
int whole_number_of(const std::string& text);

// The decimal text of a value, a minus sign in front when it is negative, no blank.
std::string whole_number_text(int value);

// The answer checker of the exponent exercises: both texts read as whole numbers and compared.
bool same_whole_number(const std::string& expected, const std::string& answer);

// The checker of the decimal exercises. The typed answer is tidied (six times
// a leading 0 not followed by a comma goes, then a final comma goes) and is
// right when it equals `plain` (the value's plain decimal) or `plain` extended
// by trailing zeros after a decimal comma, within `longest` characters.
bool is_accepted_decimal(const std::string& answer, const std::string& plain, std::size_t longest);
