// How one cell of the console model looks on a terminal.
//
// The model keeps the old text-mode attribute byte (foreground 0-15,
// background 0-7, blink). Terminals number red and blue the other way round
// (the old 1 blue is the terminal's 4). A terminal with 16 colours shows the
// bright foregrounds 8-15 as its own colours 8-15; one with 8 shows them as
// the base colour in bold, so dark grey on black is bold black, not black on
// black. Every cell gets an explicit colour pair, never the terminal's
// default colours.
#pragma once

#include <cstdint>

struct cell_style {
    short foreground;  // terminal colour number
    short background;
    bool bold;
    bool blink;
    short pair;  // colour pair number, 0..pairs_needed(colours) - 1; 0 is light grey on black
};

// The terminal's number for an old colour number 0-7.
short terminal_colour(int old_colour);

// The look of attribute byte `attr` on a terminal with `colours` colours
// (16 or more: bright colours are colours 8-15; fewer: base colour + bold).
cell_style style_for(std::uint8_t attr, int colours);

// How many colour pairs (pair 0 included) the styles use on a terminal with `colours` colours.
int pairs_needed(int colours);

// The character shown for code page 437 byte `code`: its Unicode glyph, or,
// when the terminal cannot show Unicode, an ASCII stand-in (frames as + - |,
// blocks and shades as #). Never a control character.
char32_t terminal_glyph(std::uint8_t code, bool unicode);
