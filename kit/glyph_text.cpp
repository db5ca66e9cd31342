#include "kit/glyph_text.h"

#include "kit/console.h"

namespace kit {

void write_glyphs(std::string_view bytes) {
    auto& c = console.screen;
    for (char byte : bytes) {
        c.at(c.win_x1 + c.cursor_x - 1, c.win_y1 + c.cursor_y - 1) = {static_cast<std::uint8_t>(byte), c.attr};
        if (c.cursor_x < c.win_x2 - c.win_x1 + 1) {
            ++c.cursor_x;
        } else {
            write_line_end();  // next row, scrolling the window at its bottom
        }
    }
}

}  // namespace kit
