// The pieces every screen is built from: frames, solid blocks, the star
// background, the saved-characters buffer behind every shadowed pop-up, the
// cursor routines and the credit line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kit {

// Double-line frame written straight into the cells (absolute corners, characters only).
void draw_frame(int x1, int y1, int x2, int y2);
// Double-line frame written through the console (window-relative corners, current colours).
void draw_console_frame(int x1, int y1, int x2, int y2);
// Solid rectangle of full blocks in `colour`, then `text_colour_after` for what follows.
void fill_block(int colour, int text_colour_after, int x1, int y1, int x2, int y2);
// Whole screen black with 250 small blue dots and 80 blue full stops.
void draw_starfield();

void save_screen_chars(int x1, int y1, int x2, int y2);
void restore_screen_chars(int x1, int y1, int x2, int y2);

// Opens a shadowed pop-up: saves the characters of `save` (which must cover
// the box and its shadow), draws the dark-grey shadow one column right and one
// row below, then the box in its colours with a double frame. The window is
// left on the box.
struct screen_rect {
    int x1, y1, x2, y2;
};
void open_popup(screen_rect box, screen_rect save, int background, int text_colour);

// Sets a box: the window over the rectangle in its colours, cleared, framed.
void draw_box(screen_rect box, int background, int text_colour);

// The maker's credit notice, at most 37 characters.
extern const std::string_view credit_notice;
// 12 blanks and the credit notice at the cursor.
void write_credit_line();

void hide_cursor();
void save_cursor_shape();
void restore_cursor_shape();

// Writes at window-relative (x, y).
void write_at(int x, int y, std::string_view text);
// Writes at window-relative row y so that the text ends in column x_end.
void write_ending_at(int x_end, int y, std::string_view text);

}  // namespace kit
