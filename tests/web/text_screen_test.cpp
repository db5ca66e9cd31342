// The browser's screen: glyphs, colours, blink and cursor in pixels, and
// that a present redraws only what changed.
#include "platform/web/text_screen.h"

#include <gtest/gtest.h>

#include "kit/cp437.h"
#include "platform/web/vga_font.h"

namespace {

using web::pixel_rect;
using web::text_screen;
using web::vga_palette;

screen_frame frame_with(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    screen_frame frame;
    frame.cells[(row - 1) * web::text_columns + (column - 1)] = {ch, attr};
    return frame;
}

// The 16 rows of a cell as bits: 1 where the pixel is `colour`.
std::array<std::uint8_t, 16> cell_bits(const text_screen& screen, int column, int row, std::uint32_t colour) {
    std::array<std::uint8_t, 16> bits{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            if (screen.pixel((column - 1) * 8 + x, (row - 1) * 16 + y) == colour) bits[y] |= 0x80 >> x;
    return bits;
}

const std::array<std::uint8_t, 16> blank_cell{};

TEST(WebFont, EveryCodeHasTheGlyphOfItsCharacter) {
    for (int code = 1; code < 256; ++code)
        EXPECT_EQ(web::vga_font[code].code_point, kit::cp437_to_unicode(static_cast<std::uint8_t>(code))) << code;
    // The VGA 'A', the full block, and a blank for 0, the space and 255.
    const std::array<std::uint8_t, 16> letter_a = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                                   0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(web::vga_font['A'].rows, letter_a);
    for (auto row : web::vga_font[219].rows) EXPECT_EQ(row, 0xFF);
    for (int code : {0, 32, 255})
        for (auto row : web::vga_font[code].rows) EXPECT_EQ(row, 0) << code;
    // Every other code draws something.
    for (int code = 1; code < 255; ++code) {
        if (code == 32) continue;
        int set = 0;
        for (auto row : web::vga_font[code].rows) set += row != 0;
        EXPECT_GT(set, 0) << code;
    }
}

TEST(WebScreen, ACellShowsItsGlyphInItsColoursAndOnlyItIsRedrawn) {
    text_screen screen;
    const long before = screen.cells_drawn();
    // Yellow 'A' on blue at column 3, row 2.
    pixel_rect changed = screen.present(frame_with(3, 2, 'A', 0x1E));
    EXPECT_EQ(screen.cells_drawn() - before, 1);
    EXPECT_EQ(changed.x, 16);
    EXPECT_EQ(changed.y, 16);
    EXPECT_EQ(changed.width, 8);
    EXPECT_EQ(changed.height, 16);
    EXPECT_EQ(cell_bits(screen, 3, 2, vga_palette[14]), web::vga_font['A'].rows);
    std::array<std::uint8_t, 16> background{};
    for (int y = 0; y < 16; ++y) background[y] = static_cast<std::uint8_t>(~web::vga_font['A'].rows[y]);
    EXPECT_EQ(cell_bits(screen, 3, 2, vga_palette[1]), background);
    // The same frame again draws nothing.
    EXPECT_TRUE(screen.present(frame_with(3, 2, 'A', 0x1E)).empty());
    EXPECT_EQ(screen.cells_drawn() - before, 1);
    // Two far cells: both drawn, the rectangle spans them.
    screen_frame two = frame_with(3, 2, 'A', 0x1E);
    two.cells[24 * 80 + 79] = {'B', 0x4F};
    changed = screen.present(two);
    EXPECT_EQ(screen.cells_drawn() - before, 2);
    EXPECT_EQ(changed.x + changed.width, 640);
    EXPECT_EQ(changed.y + changed.height, 400);
    EXPECT_EQ(cell_bits(screen, 80, 25, vga_palette[15]), web::vga_font['B'].rows);
}

TEST(WebScreen, PaletteIsTheVgaTextPalette) {
    // RGBA in memory: red, green, blue, opaque.
    const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = expected[i];
        const std::uint32_t rgba = 0xFF000000u | (rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        EXPECT_EQ(vga_palette[i], rgba) << i;
    }
}

TEST(WebScreen, BlinkingTextShowsHalfThePeriodAndOnlyBlinkingCellsAreRedrawn) {
    text_screen screen;
    screen_frame frame = frame_with(10, 5, 'X', 0x80 | 0x2F);  // blinking white on green
    frame.cells[0] = {'Y', 0x07};
    screen.present(frame);
    EXPECT_TRUE(screen.blinking());
    const std::array<std::uint8_t, 16> none{};
    // Ticks 0 and 1 show the character, 2 and 3 only the background.
    const bool shown[] = {true, false, false, true, true, false};
    for (int step = 0; step < 6; ++step) {
        const long before = screen.cells_drawn();
        pixel_rect changed = screen.tick();
        const bool now_shown = shown[step];
        EXPECT_EQ(cell_bits(screen, 10, 5, vga_palette[15]), now_shown ? web::vga_font['X'].rows : none) << step;
        const bool toggled = step == 1 || step == 3 || step == 5;
        EXPECT_EQ(screen.cells_drawn() - before, toggled ? 1 : 0) << step;
        EXPECT_EQ(changed.empty(), !toggled) << step;
    }
    EXPECT_EQ(cell_bits(screen, 1, 1, vga_palette[7]), web::vga_font['Y'].rows);
    screen.present(frame_with(10, 5, 'X', 0x2F));
    EXPECT_FALSE(screen.blinking());
}

TEST(WebScreen, CursorIsABlinkingUnderlineWhereShownAndGoneWhenHidden) {
    text_screen screen;
    screen_frame frame = frame_with(7, 3, ' ', 0x1E);
    frame.cursor_column = 7;
    frame.cursor_row = 3;
    frame.cursor_hidden = false;
    screen.present(frame);
    EXPECT_TRUE(screen.blinking());
    std::array<std::uint8_t, 16> underline{};
    underline[13] = underline[14] = 0xFF;
    EXPECT_EQ(cell_bits(screen, 7, 3, vga_palette[14]), underline);
    screen.tick();
    EXPECT_EQ(cell_bits(screen, 7, 3, vga_palette[14]), blank_cell);
    screen.tick();
    EXPECT_EQ(cell_bits(screen, 7, 3, vga_palette[14]), underline);
    // A block cursor (from the top line) fills the cell but its last row.
    frame.cursor_start = 0;
    screen.present(frame);
    std::array<std::uint8_t, 16> block{};
    for (int y = 1; y <= 14; ++y) block[y] = 0xFF;
    EXPECT_EQ(cell_bits(screen, 7, 3, vga_palette[14]), block);
    // Moving the cursor redraws the cell it left and the one it entered.
    frame.cursor_start = 6;
    screen.present(frame);
    frame.cursor_column = 8;
    const long before = screen.cells_drawn();
    screen.present(frame);
    EXPECT_EQ(screen.cells_drawn() - before, 2);
    EXPECT_EQ(cell_bits(screen, 7, 3, vga_palette[14]), blank_cell);
    EXPECT_EQ(cell_bits(screen, 8, 3, vga_palette[7]), underline);
    // Hidden: nothing blinks, no underline.
    frame.cursor_hidden = true;
    screen.present(frame);
    EXPECT_FALSE(screen.blinking());
    EXPECT_EQ(cell_bits(screen, 8, 3, vga_palette[7]), blank_cell);
}

}  // namespace
