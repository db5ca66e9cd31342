// The names of the console's colours, of the code page 437 glyphs the screens
// draw by code, and of the control codes the console acts on.
//
// Colours are the old text mode's numbers: 0-7 serve as background and
// foreground, 8-15 (the bright ones) as foreground only, and `blink` added to
// a foreground makes it blink (`yellow + blink`). Glyphs are code page 437
// bytes, named after what they show; texts in the screen tables write the same
// glyphs as themselves in UTF-8 instead.
#pragma once

#include <cstdint>

namespace kit {

inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int light_grey = 7;
inline constexpr int dark_grey = 8;
inline constexpr int light_blue = 9;
inline constexpr int light_green = 10;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
inline constexpr int blink = 128;

// The attribute byte of a cell: the foreground (with its blink) and the background.
constexpr std::uint8_t cell_attribute(int foreground, int background) {
    return static_cast<std::uint8_t>((foreground & 0x8F) | ((background & 0x07) << 4));
}

namespace glyph {

// Code 0, shown as a blank like the no-break space.
inline constexpr std::uint8_t null = 0;
inline constexpr std::uint8_t no_break_space = 255;

// The faces: ☺ and ☻.
inline constexpr std::uint8_t face = 1;
inline constexpr std::uint8_t filled_face = 2;

// Dots: • (the picture of code 7), ∙ and the small dot · of the star backgrounds.
inline constexpr std::uint8_t bullet = 7;
inline constexpr std::uint8_t dot = 249;
inline constexpr std::uint8_t small_dot = 250;

// The double-line frame of every box: ╔ ═ ╗ ║ ╚ ╝, and its joins ╠ ╣.
inline constexpr std::uint8_t frame_top_left = 201;
inline constexpr std::uint8_t frame_top_right = 187;
inline constexpr std::uint8_t frame_bottom_left = 200;
inline constexpr std::uint8_t frame_bottom_right = 188;
inline constexpr std::uint8_t frame_horizontal = 205;
inline constexpr std::uint8_t frame_vertical = 186;
inline constexpr std::uint8_t frame_join_right = 204;
inline constexpr std::uint8_t frame_join_left = 185;
// The double vertical with a single join: ╟ ╢.
inline constexpr std::uint8_t frame_join_right_single = 199;
inline constexpr std::uint8_t frame_join_left_single = 182;

// Single lines: the rules of fractions ─, the brackets ┌ ┐ └ ┘ with │, and the joins ├ ┤.
inline constexpr std::uint8_t line_horizontal = 196;
inline constexpr std::uint8_t line_vertical = 179;
inline constexpr std::uint8_t line_top_left = 218;
inline constexpr std::uint8_t line_top_right = 191;
inline constexpr std::uint8_t line_bottom_left = 192;
inline constexpr std::uint8_t line_bottom_right = 217;
inline constexpr std::uint8_t line_join_right = 195;
inline constexpr std::uint8_t line_join_left = 180;
// The single vertical with a double join: ╞ ╡.
inline constexpr std::uint8_t line_join_right_double = 198;
inline constexpr std::uint8_t line_join_left_double = 181;

// Blocks: █ of the panels, bars and block letters, the halves ▄ ▀ ▌ ▐, and ■.
inline constexpr std::uint8_t full_block = 219;
inline constexpr std::uint8_t lower_half_block = 220;
inline constexpr std::uint8_t upper_half_block = 223;
inline constexpr std::uint8_t left_half_block = 221;
inline constexpr std::uint8_t right_half_block = 222;
inline constexpr std::uint8_t small_square = 254;

// Shades, light to dark: ░ ▒ ▓. The empty cells of the score and progress bars are medium.
inline constexpr std::uint8_t light_shade = 176;
inline constexpr std::uint8_t medium_shade = 177;
inline constexpr std::uint8_t dark_shade = 178;

// Letters and signs: ñ ½ ¼ « » ± ≈ ².
inline constexpr std::uint8_t small_n_tilde = 164;
inline constexpr std::uint8_t one_half = 171;
inline constexpr std::uint8_t one_quarter = 172;
inline constexpr std::uint8_t left_guillemet = 174;
inline constexpr std::uint8_t right_guillemet = 175;
inline constexpr std::uint8_t plus_minus = 241;
inline constexpr std::uint8_t almost_equal = 247;
inline constexpr std::uint8_t superscript_two = 253;

}  // namespace glyph

// The control codes write_char acts on instead of writing them.
namespace control {

inline constexpr std::uint8_t bell = 7;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t line_feed = 10;
inline constexpr std::uint8_t carriage_return = 13;

}  // namespace control

}  // namespace kit
