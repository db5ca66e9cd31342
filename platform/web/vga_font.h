// The VGA text font of the browser's screen: 8x16 glyphs of the 256 code
// page 437 codes, written at build time from Debian's fonts-pc by
// bdf_glyphs.py (Px IBM VGA8, (c) 2015-2016 VileR, CC BY-SA 4.0).
#pragma once

#include <array>
#include <cstdint>

namespace web {

struct vga_glyph {
    char32_t code_point;                // the Unicode character the glyph shows
    std::array<std::uint8_t, 16> rows;  // top row first; bit 7 is the left pixel
};

extern const std::array<vga_glyph, 256> vga_font;

}  // namespace web
