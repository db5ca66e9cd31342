// The screen's text as a screen reader should speak it, read off the 80x25
// cells: the rows from the top, each left to right, with the mathematics
// laid out in two dimensions put in words.
//
//  - An exponent stands on the row above its base, starting in the column
//    right after it ("-4" over "10  =" is "10 to the power minus 4 ="); the
//    exponent of a bracket follows its corner (┐ 3).
//  - A fraction is a bar of ─ with its numerator on the row above and its
//    denominator on the row below, each perhaps with its exponents above
//    it: "1 over 10", or "the fraction ... over ... end of fraction" when a
//    part has more than one word.
//  - A bracket of ┌ ┐ │ └ ┘ is read as ( ).
//  - The product dot (3.10), x and V (the square root) are said in words.
//  - Words drawn in block letters (█ ▀ ▄, four rows high) are read as their
//    letters; the rows of one word's blocks that follow each other are one
//    word.
//  - Frames, shading, the stars of the background and the braces under a
//    row are left out.
#pragma once

#include <string>
#include <vector>

#include "platform/common/screen_frame.h"

namespace web {

// The lines to speak, in UTF-8, without empty ones.
std::vector<std::string> spoken_lines(const screen_frame& frame);

}  // namespace web
