// The browser's screen: the 80x25 cells drawn as 640x400 pixels in the VGA
// font and palette, the way the old text mode showed them.
//
// The pixels live here (RGBA, row by row) and the page copies the rectangle
// that changed onto its canvas. A present draws only the runs of cells that
// changed (platform/common/screen_frame.h), and the cells the cursor left or
// entered.
// Blinking cells (attribute bit 7) show their character in the first half of
// the blink period and only their background in the second; the cursor, an
// underline in the colour of its cell's foreground (or a block), blinks twice
// as fast. `tick` moves the blink on by one step.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/common/screen_frame.h"

namespace web {

constexpr int cell_width = 8, cell_height = 16;
constexpr int text_columns = screen_frame::width, text_rows = screen_frame::height;
constexpr int pixel_width = text_columns * cell_width, pixel_height = text_rows * cell_height;

// The 16 colours of the VGA text palette as RGBA words (red in the low byte).
extern const std::array<std::uint32_t, 16> vga_palette;

// Pixels that changed: x, y, width, height; empty when width is 0.
struct pixel_rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width == 0; }
};

// The cursor's pixel rows in its cell for scan lines `start`-`end` of the
// old 8-line cell: the usual 6-7 is the VGA underline on rows 13-14.
int cursor_top(std::uint8_t start);
int cursor_bottom(std::uint8_t end);

class text_screen {
   public:
    text_screen();

    // Shows `frame`; returns the pixels that changed.
    pixel_rect present(const screen_frame& frame);
    // One blink step (a quarter of the character blink's period); returns
    // the pixels that changed.
    pixel_rect tick();
    // Whether anything blinks (a blinking cell or a shown cursor), i.e.
    // whether `tick` can change a pixel.
    bool blinking() const;
    // Cells drawn since the start, for the figures.
    long cells_drawn() const { return drawn; }

    const std::uint32_t* pixels() const { return image.data(); }
    std::uint32_t pixel(int x, int y) const { return image[static_cast<std::size_t>(y * pixel_width + x)]; }

    // Ticks per blink period of the characters (shown, then hidden).
    static constexpr int ticks_per_blink = blink_phase::steps;

   private:
    void draw_cell(int column, int row);
    void add(pixel_rect& rect, int column, int row) const;
    void draw_runs(const std::vector<cell_run>& runs, pixel_rect& changed);
    void draw_cursor_cell(int column, int row, pixel_rect& changed);

    std::array<std::uint32_t, pixel_width * pixel_height> image{};
    screen_frame shown{};
    blink_phase phase{};
    long drawn = 0;
};

}  // namespace web
