/*
 * Keeps a pixel image in step with the last frame given, repainting whole cells and returning one
 * rectangle that encloses them. Both present and tick first change the state (the frame or the
 * blink phase), then compare old with new and repaint the differing cells from the new state. The
 * cursor's cells are repainted in a separate step after that.
 */
#include "platform/web/text_screen.h"

#include <algorithm>

#include "platform/web/vga_font.h"

namespace web {

namespace {

// Swaps red and blue and sets full alpha: 0xAA5500 becomes 0xFF0055AA.
constexpr std::uint32_t rgba(std::uint32_t rgb) {
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace

// The clamp keeps large scan lines inside the cell: 8 would give row 17 and is cut to 15.
int cursor_top(std::uint8_t start) { return std::min(start * 2 + 1, cell_height - 1); }
int cursor_bottom(std::uint8_t end) { return std::min(end * 2, cell_height - 1); }

const std::array<std::uint32_t, 16> vga_palette = {
    rgba(0x000000), rgba(0x0000AA), rgba(0x00AA00), rgba(0x00AAAA), rgba(0xAA0000), rgba(0xAA00AA),
    rgba(0xAA5500), rgba(0xAAAAAA), rgba(0x555555), rgba(0x5555FF), rgba(0x55FF55), rgba(0x55FFFF),
    rgba(0xFF5555), rgba(0xFF55FF), rgba(0xFFFF55), rgba(0xFFFFFF),
};

// Paints every cell once, because present draws only differences and would leave cells equal to
// the initial frame as zero pixels.
text_screen::text_screen() {
    for (int row = 1; row <= text_rows; ++row)
        for (int column = 1; column <= text_columns; ++column) draw_cell(column, row);
    drawn = 0;
}

void text_screen::draw_cell(int column, int row) {
    const frame_cell cell = shown.at(column, row);
    // Three bits only, since bit 7 is the blink flag: 0x9E is colour 14 on 1, blinking.
    const std::uint32_t background = vga_palette[(cell.attr >> 4) & 0x07];
    const std::uint32_t foreground = vga_palette[cell.attr & 0x0F];
    const bool text = !(cell.attr & 0x80) || phase.text_shown();
    const auto& glyph = vga_font[cell.ch].rows;
    const bool cursor_here =
        !shown.cursor_hidden && phase.cursor_shown() && shown.cursor_column == column && shown.cursor_row == row;
    const int top = cursor_top(shown.cursor_start), bottom = cursor_bottom(shown.cursor_end);
    std::uint32_t* out = image.data() + (row - 1) * cell_height * pixel_width + (column - 1) * cell_width;
    for (int y = 0; y < cell_height; ++y, out += pixel_width) {
        std::uint8_t bits = text ? glyph[static_cast<std::size_t>(y)] : 0;
        // Set after the blink test, so the cursor stays visible over a character in its hidden
        // half.
        if (cursor_here && y >= top && y <= bottom) bits = 0xFF;
        for (int x = 0; x < cell_width; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
    }
    ++drawn;
}

void text_screen::add(pixel_rect& rect, int column, int row) const {
    const int x = (column - 1) * cell_width, y = (row - 1) * cell_height;
    // Merging with an empty rectangle would stretch the result to the corner at 0,0.
    if (rect.empty()) {
        rect = {x, y, cell_width, cell_height};
        return;
    }
    // The far edges are taken before x and y move, as they depend on the old origin.
    const int right = std::max(rect.x + rect.width, x + cell_width);
    const int bottom = std::max(rect.y + rect.height, y + cell_height);
    rect.x = std::min(rect.x, x);
    rect.y = std::min(rect.y, y);
    rect.width = right - rect.x;
    rect.height = bottom - rect.y;
}

void text_screen::draw_runs(const std::vector<cell_run>& runs, pixel_rect& changed) {
    for (const cell_run& run : runs)
        for (int column = run.first_column; column <= run.last_column; ++column) {
            draw_cell(column, run.row);
            add(changed, column, run.row);
        }
}

// The cursor is part of its cell's pixels: the cell is drawn again.
void text_screen::draw_cursor_cell(int column, int row, pixel_rect& changed) {
    // A cursor position may lie off the screen, where draw_cell would write outside the image.
    if (column < 1 || column > text_columns || row < 1 || row > text_rows) return;
    draw_cell(column, row);
    add(changed, column, row);
}

pixel_rect text_screen::present(const screen_frame& frame) {
    pixel_rect changed;
    const screen_frame old = shown;
    // Must precede the drawing: draw_cell reads shown, so repainting the old cursor cell erases
    // the cursor there.
    shown = frame;
    draw_runs(changed_runs(old, frame), changed);
    const bool cursor_moved = old.cursor_hidden != frame.cursor_hidden || old.cursor_column != frame.cursor_column ||
                              old.cursor_row != frame.cursor_row || old.cursor_start != frame.cursor_start ||
                              old.cursor_end != frame.cursor_end;
    if (cursor_moved) {
        draw_cursor_cell(old.cursor_column, old.cursor_row, changed);
        draw_cursor_cell(frame.cursor_column, frame.cursor_row, changed);
    }
    return changed;
}

pixel_rect text_screen::tick() {
    const blink_phase before = phase;
    phase = phase.next();
    pixel_rect changed;
    draw_runs(changed_runs(as_shown(shown, before), as_shown(shown, phase)), changed);
    if (!shown.cursor_hidden && before.cursor_shown() != phase.cursor_shown())
        draw_cursor_cell(shown.cursor_column, shown.cursor_row, changed);
    return changed;
}

bool text_screen::blinking() const { return !shown.cursor_hidden || any_cell_blinks(shown); }

}  // namespace web
