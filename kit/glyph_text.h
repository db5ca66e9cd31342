// Writing bytes that came from outside the program (a file, a typed name).
//
// write_text treats the bell, backspace, carriage return and line feed as
// console controls; text read from a file must not steer the cursor or ring
// the bell, so every byte here lands in a cell as its code page 437 glyph.
#pragma once

#include <string_view>

namespace kit {

// Writes each byte as a glyph at the cursor in the current colours, wrapping
// and scrolling like write_text; no byte acts as a control.
void write_glyphs(std::string_view bytes);

}  // namespace kit
