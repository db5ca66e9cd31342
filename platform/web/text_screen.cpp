#include "platform/web/text_screen.h"

#include <algorithm>

#include "platform/web/vga_font.h"

namespace web {

namespace {

constexpr std::uint32_t rgba(std::uint32_t rgb) {
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace

int cursor_top(std::uint8_t start) { return std::min(start * 2 + 1, cell_height - 1); }
int cursor_bottom(std::uint8_t end) { return std::min(end * 2, cell_height - 1); }

const std::array<std::uint32_t, 16> vga_palette = {
    rgba(0x000000), rgba(0x0000AA), rgba(0x00AA00), rgba(0x00AAAA), rgba(0xAA0000), rgba(0xAA00AA),
    rgba(0xAA5500), rgba(0xAAAAAA), rgba(0x555555), rgba(0x5555FF), rgba(0x55FF55), rgba(0x55FFFF),
    rgba(0xFF5555), rgba(0xFF55FF), rgba(0xFFFF55), rgba(0xFFFFFF),
};

text_screen::text_screen() {
    for (int row = 1; row <= text_rows; ++row)
        for (int column = 1; column <= text_columns; ++column) draw_cell(column, row);
    drawn = 0;
}

void text_screen::draw_cell(int column, int row) {
    const text_cell cell = shown.cells[(row - 1) * text_columns + (column - 1)];
    const std::uint32_t background = vga_palette[(cell.attr >> 4) & 0x07];
    const std::uint32_t foreground = vga_palette[cell.attr & 0x0F];
    const bool text = !(cell.attr & 0x80) || text_shown();
    const auto& glyph = vga_font[cell.ch].rows;
    const bool cursor_here =
        !shown.cursor_hidden && cursor_shown() && shown.cursor_column == column && shown.cursor_row == row;
    const int top = cursor_top(shown.cursor_start), bottom = cursor_bottom(shown.cursor_end);
    std::uint32_t* out = image.data() + (row - 1) * cell_height * pixel_width + (column - 1) * cell_width;
    for (int y = 0; y < cell_height; ++y, out += pixel_width) {
        std::uint8_t bits = text ? glyph[y] : 0;
        if (cursor_here && y >= top && y <= bottom) bits = 0xFF;
        for (int x = 0; x < cell_width; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
    }
    ++drawn;
}

void text_screen::add(pixel_rect& rect, int column, int row) const {
    const int x = (column - 1) * cell_width, y = (row - 1) * cell_height;
    if (rect.empty()) {
        rect = {x, y, cell_width, cell_height};
        return;
    }
    const int right = std::max(rect.x + rect.width, x + cell_width);
    const int bottom = std::max(rect.y + rect.height, y + cell_height);
    rect.x = std::min(rect.x, x);
    rect.y = std::min(rect.y, y);
    rect.width = right - rect.x;
    rect.height = bottom - rect.y;
}

pixel_rect text_screen::present(const text_frame& frame) {
    pixel_rect changed;
    const text_frame old = shown;
    shown = frame;
    const bool cursor_moved = old.cursor_hidden != frame.cursor_hidden || old.cursor_column != frame.cursor_column ||
                              old.cursor_row != frame.cursor_row || old.cursor_start != frame.cursor_start ||
                              old.cursor_end != frame.cursor_end;
    for (int row = 1; row <= text_rows; ++row)
        for (int column = 1; column <= text_columns; ++column) {
            const int i = (row - 1) * text_columns + (column - 1);
            const bool cursor_cell = (column == old.cursor_column && row == old.cursor_row) ||
                                     (column == frame.cursor_column && row == frame.cursor_row);
            if (old.cells[i] == frame.cells[i] && !(cursor_moved && cursor_cell)) continue;
            draw_cell(column, row);
            add(changed, column, row);
        }
    return changed;
}

pixel_rect text_screen::tick() {
    const bool text_before = text_shown(), cursor_before = cursor_shown();
    phase = (phase + 1) % ticks_per_blink;
    pixel_rect changed;
    for (int row = 1; row <= text_rows; ++row)
        for (int column = 1; column <= text_columns; ++column) {
            const bool blinks =
                (shown.cells[(row - 1) * text_columns + (column - 1)].attr & 0x80) && text_before != text_shown();
            const bool cursor = !shown.cursor_hidden && column == shown.cursor_column && row == shown.cursor_row &&
                                cursor_before != cursor_shown();
            if (!blinks && !cursor) continue;
            draw_cell(column, row);
            add(changed, column, row);
        }
    return changed;
}

bool text_screen::blinking() const {
    if (!shown.cursor_hidden) return true;
    return std::any_of(shown.cells.begin(), shown.cells.end(), [](const text_cell& c) { return c.attr & 0x80; });
}

}  // namespace web
