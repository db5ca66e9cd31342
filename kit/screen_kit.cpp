/*
 * Draws frames, blocks, stars and shadowed pop-ups, partly by absolute cell and partly through the
 * window and cursor. open_popup ties the pieces together: it saves the characters underneath,
 * darkens the shadow's area, then has draw_box set the window and the frame. The saved characters
 * and the cursor shape sit in `console`, one copy of each, so a later save overwrites an earlier
 * one.
 */
#include "kit/screen_kit.h"

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/palette.h"

namespace kit {

const std::string_view credit_notice = "Talliveronska - the tutor's authors";

void draw_frame(int x1, int y1, int x2, int y2) {
    const int keep_x = where_x(), keep_y = where_y();
    write_screen_char(x1, y1, glyph::frame_top_left);
    for (int x = x1 + 1; x <= x2 - 1; ++x) write_screen_char(x, y1, glyph::frame_horizontal);
    write_screen_char(x2, y1, glyph::frame_top_right);
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        write_screen_char(x1, y, glyph::frame_vertical);
        write_screen_char(x2, y, glyph::frame_vertical);
    }
    write_screen_char(x1, y2, glyph::frame_bottom_left);
    for (int x = x1 + 1; x <= x2 - 1; ++x) write_screen_char(x, y2, glyph::frame_horizontal);
    write_screen_char(x2, y2, glyph::frame_bottom_right);
    goto_xy(keep_x, keep_y);
}

void draw_console_frame(int x1, int y1, int x2, int y2) {
    auto put = [](int x, int y, std::uint8_t ch) {
        goto_xy(x, y);
        write_char(ch);
    };
    put(x1, y1, glyph::frame_top_left);
    put(x1, y2, glyph::frame_bottom_left);
    put(x2, y1, glyph::frame_top_right);
    put(x2, y2, glyph::frame_bottom_right);
    for (int x = x1 + 1; x <= x2 - 1; ++x) {
        put(x, y1, glyph::frame_horizontal);
        put(x, y2, glyph::frame_horizontal);
    }
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        put(x1, y, glyph::frame_vertical);
        put(x2, y, glyph::frame_vertical);
    }
}

void fill_block(int colour, int text_colour_after, int x1, int y1, int x2, int y2) {
    // The background stays at `colour` afterwards; only the text colour is set anew.
    text_background(colour);
    text_color(colour);
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y) {
            goto_xy(x, y);
            write_char(glyph::full_block);
        }
    text_color(text_colour_after);
}

void draw_starfield() {
    window(1, 1, 80, 25);
    text_background(black);
    text_color(blue);
    clear_window();
    for (int i = 0; i < 250; ++i) {
        int x = random(80) + 1;
        int y = random(25) + 1;
        goto_xy(x, y);
        write_char(glyph::small_dot);
    }
    for (int i = 0; i < 80; ++i) {
        int x = random(80) + 1;
        int y = random(25) + 1;
        goto_xy(x, y);
        write_char('.');
    }
}

namespace {

// The saved character of the cell at (x, y), both from 1.
std::int16_t& saved_char(int x, int y) {
    // The index is not checked here: both callers first test for columns 1 to 80 and rows 1 to 25.
    return console.saved_screen_chars[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
}

}  // namespace

void save_screen_chars(int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            if (x >= 1 && x <= 80 && y >= 1 && y <= 25) saved_char(x, y) = read_screen_char(x, y);
}

void restore_screen_chars(int x1, int y1, int x2, int y2) {
    if (x2 < x1 || y2 < y1) return;
    // Only characters come back, not their colours, which lets open_popup show the old text in the
    // shadow's colours.
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            if (x >= 1 && x <= 80 && y >= 1 && y <= 25)
                write_screen_char(x, y, static_cast<std::uint8_t>(saved_char(x, y)));
}

void draw_box(screen_rect box, int background, int text_colour) {
    window(box.x1, box.y1, box.x2, box.y2);
    text_background(background);
    text_color(text_colour);
    clear_window();
    draw_frame(box.x1, box.y1, box.x2, box.y2);
}

void open_popup(screen_rect box, screen_rect save, int background, int text_colour) {
    save_screen_chars(save.x1, save.y1, save.x2, save.y2);
    // The shadow is the box moved one column and one row, cut off at column 80 and row 25: a box
    // from 10,5 to 30,12 gets 11,6 to 31,13, of which column 31 and row 13 stay visible.
    const int sx2 = box.x2 + 1 > 80 ? 80 : box.x2 + 1;
    const int sy2 = box.y2 + 1 > 25 ? 25 : box.y2 + 1;
    window(box.x1 + 1, box.y1 + 1, sx2, sy2);
    text_background(black);
    text_color(dark_grey);
    clear_window();
    // clear_window has just blanked this area, so the saved text is written back before the box
    // covers its part.
    restore_screen_chars(box.x1 + 1, box.y1 + 1, sx2, sy2);
    draw_box(box, background, text_colour);
}

void write_credit_line() {
    write_text("            ");
    write_text(credit_notice);
}

// The old shape is not kept here, so save_cursor_shape must run first if restore_cursor_shape is
// to bring it back.
void hide_cursor() { set_cursor_shape({32, get_cursor_shape().end}); }

void save_cursor_shape() {
    auto shape = get_cursor_shape();
    console.saved_cursor_shape = {shape.start, shape.end};
}

void restore_cursor_shape() { set_cursor_shape({console.saved_cursor_shape.start, console.saved_cursor_shape.end}); }

void write_at(int x, int y, std::string_view text) {
    goto_xy(x, y);
    write_text(text);
}

void write_ending_at(int x_end, int y, std::string_view text) {
    // One byte counts as one cell: five characters ending in column 20 start at 20 + 1 - 5 = 16.
    write_at(x_end + 1 - static_cast<int>(text.size()), y, text);
}

}  // namespace kit
