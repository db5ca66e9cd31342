/*
 * Draws tables of absolutely placed texts through the current window, and measures texts by their
 * converted length.
 */
#include "kit/screen_table.h"

#include "kit/console.h"
#include "kit/cp437.h"

namespace kit {

void draw_screen_texts(std::span<const screen_text> texts) {
    for (const auto& t : texts) {
        text_color(t.colour);
        // With win_x1 at 10, column 12 becomes 3.
        goto_xy(t.column - console.screen.win_x1 + 1, t.row - console.screen.win_y1 + 1);
        write_text(cp437(t.text));
    }
}

int text_cells(std::string_view utf8) { return static_cast<int>(cp437(utf8).size()); }

}  // namespace kit
