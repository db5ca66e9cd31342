// Fixed screens as data: tables of {column, row, colour, text}.
//
// Texts are UTF-8 in the source (box characters, ½, ∩ and the like written as
// themselves) and are drawn as code page 437. Positions are absolute screen
// cells; the text is written through the console in `colour` on the current
// background, so it lands inside whatever window the caller has set.
#pragma once

#include <span>
#include <string_view>

namespace kit {

struct screen_text {
    int column;
    int row;
    int colour;
    std::string_view text;  // UTF-8
};

// Draws every entry in order; the text colour is left at the last entry's.
void draw_screen_texts(std::span<const screen_text> texts);

// Number of screen cells a UTF-8 text takes.
int text_cells(std::string_view utf8);

}  // namespace kit
