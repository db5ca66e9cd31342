/*
 * Turns a text-mode attribute byte and a code page 437 byte into what a terminal can show: colour
 * numbers, bold, blink, a colour pair and a character. Colours and characters are worked out
 * separately, and nothing is remembered between calls. The same colour count has to go to
 * style_for and pairs_needed, because one numbers the pairs that the other counts.
 */
#include "platform/terminal/cell_style.h"

#include "kit/cp437.h"
#include "kit/palette.h"

using namespace kit;

short terminal_colour(int old_colour) {
    // Swap bit 0 (blue) and bit 2 (red); green stays.
    const int c = old_colour & 7;
    // Bits 0 and 2 trade places, so 6 (binary 110) becomes 3 (011) and 1 becomes 4, while 0, 2, 5
    // and 7 stay as they are.
    return static_cast<short>(((c & 1) << 2) | (c & 2) | ((c & 4) >> 2));
}

cell_style style_for(std::uint8_t attr, int colours) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const bool sixteen = colours >= 16;
    cell_style s{};
    s.foreground = static_cast<short>(terminal_colour(fg) + (sixteen && (fg & 8) ? 8 : 0));
    s.background = terminal_colour(bg);
    s.bold = !sixteen && (fg & 8);
    s.blink = (attr & 0x80) != 0;
    // Light grey on black, the start-up colours, is pair 0: the terminal is told
    // that these are its defaults, and ncurses still sends them explicitly.
    s.pair = static_cast<short>((s.foreground ^ 7) * 8 + s.background);
    // With 16 colours, attribute 0x1E gives foreground 11, background 4 and pair (11 ^ 7) * 8 + 4
    // = 100; with 8 it gives foreground 3 in bold and pair 36.
    return s;
}

int pairs_needed(int colours) { return colours >= 16 ? 16 * 8 : 8 * 8; }

namespace {

// ASCII stand-ins for the glyphs 128-255 a terminal without Unicode lacks.
char32_t ascii_glyph(std::uint8_t code) {
    using namespace glyph;
    if (code >= 32 && code < 127) return code;
    switch (code) {
        case line_vertical:
        case frame_vertical:
            return U'|';
        case line_join_left:  // verticals with joins
        case line_join_left_double:
        case frame_join_left_single:
        case frame_join_left:
        case line_join_right:
        case line_join_right_double:
        case frame_join_right_single:
        case frame_join_right:
            return U'+';
        case line_horizontal:
        case frame_horizontal:
            return U'-';
        case light_shade:
        case medium_shade:
        case dark_shade:
        case full_block:
        case lower_half_block:
        case left_half_block:
        case right_half_block:
        case upper_half_block:
        case small_square:
            return U'#';
        case dot:
        case small_dot:
        case bullet:
            return U'.';
        case face:
        case filled_face:
            return U'@';
        case small_n_tilde:
            return U'n';
        case one_half:
        case one_quarter:
            return U'%';
        case right_guillemet:
            return U'>';
        case left_guillemet:
            return U'<';
        case almost_equal:
            return U'~';
        case plus_minus:
            return U'+';
        case superscript_two:
            return U'2';
        case null:
        case no_break_space:
            return U' ';
        default:
            break;
    }
    // Has to follow the switch: the range starts at line_vertical, which must come out as |
    // instead.
    if (code >= line_vertical && code <= line_top_left) return U'+';  // the remaining corners and joins
    return U'?';
}

}  // namespace

char32_t terminal_glyph(std::uint8_t code, bool unicode) {
    if (!unicode) return ascii_glyph(code);
    const char32_t g = cp437_to_unicode(code);
    // Control codes would act on the terminal instead of filling a cell, so they become a blank.
    if (g < 0x20 || (g >= 0x7F && g < 0xA0)) return U' ';
    return g;
}
