#include "platform/cell_style.h"

#include "kit/cp437.h"

using namespace kit;

short terminal_colour(int old_colour) {
    // Swap bit 0 (blue) and bit 2 (red); green stays.
    const int c = old_colour & 7;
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
    return s;
}

int pairs_needed(int colours) { return colours >= 16 ? 16 * 8 : 8 * 8; }

namespace {

// ASCII stand-ins for the glyphs 128-255 a terminal without Unicode lacks.
char32_t ascii_glyph(std::uint8_t code) {
    if (code >= 32 && code < 127) return code;
    switch (code) {
        case 179:
        case 186:
        case 180:
        case 181:
        case 182:
        case 185:  // verticals (with joins)
        case 195:
        case 198:
        case 199:
        case 204:
            return (code == 179 || code == 186) ? U'|' : U'+';
        case 196:
        case 205:
            return U'-';
        case 176:
        case 177:
        case 178:
        case 219:
        case 220:
        case 221:
        case 222:
        case 223:
        case 254:
            return U'#';
        case 249:
        case 250:
        case 7:
            return U'.';
        case 1:
        case 2:
            return U'@';
        case 164:
            return U'n';
        case 171:
        case 172:
            return U'%';
        case 175:
            return U'>';
        case 174:
            return U'<';
        case 247:
            return U'~';
        case 241:
            return U'+';
        case 253:
            return U'2';
        case 0:
        case 255:
            return U' ';
        default:
            break;
    }
    if (code >= 179 && code <= 218) return U'+';  // the remaining corners and joins
    return U'?';
}

}  // namespace

char32_t terminal_glyph(std::uint8_t code, bool unicode) {
    if (!unicode) return ascii_glyph(code);
    const char32_t g = cp437_to_unicode(code);
    if (g < 0x20 || (g >= 0x7F && g < 0xA0)) return U' ';
    return g;
}
