/*
 * Text, numbers and line ends all pass through write_char, which turns the window-relative cursor
 * into a screen cell, stores the byte with the current attribute, then advances, wraps or scrolls.
 * All of this works on the one global context, so window, colour and cursor settings stay in force
 * for every later caller. The device is handed the model only in read_key, key_pressed and delay,
 * just before they wait or test. An extended key spans two read_key calls, linked by pending_scan.
 */
#include "kit/console.h"

#include <algorithm>

#include "kit/random_draw.h"

namespace kit {

console_context console;

namespace {

int window_width() { return console.screen.win_x2 - console.screen.win_x1 + 1; }
int window_height() { return console.screen.win_y2 - console.screen.win_y1 + 1; }

// Rows are copied from the top down, so each one is read before it is overwritten. The freed
// bottom row takes the current colours, not those of the text that was there. In a window of one
// row the copy loop does nothing and the row is just blanked.
void scroll_window_up() {
    auto& c = console.screen;
    for (int row = c.win_y1; row < c.win_y2; ++row)
        for (int col = c.win_x1; col <= c.win_x2; ++col) c.at(col, row) = c.at(col, row + 1);
    for (int col = c.win_x1; col <= c.win_x2; ++col) c.at(col, c.win_y2) = {' ', c.attr};
}

void next_line() {
    auto& c = console.screen;
    c.cursor_x = 1;
    if (c.cursor_y < window_height()) {
        ++c.cursor_y;
    } else {
        scroll_window_up();
    }
}

void present() { current_device().present(console.screen); }

}  // namespace

void reset_console() {
    // The assignment below replaces the whole context, device pointer included, so the pointer is
    // carried across it.
    device* const installed = console.dev;
    console = console_context{};
    console.dev = installed;
}

void window(int x1, int y1, int x2, int y2) {
    // A rectangle that is off the screen or inverted is ignored: the previous window and cursor
    // stay as they were.
    if (x1 < 1 || y1 < 1 || x2 > screen_columns || y2 > screen_rows || x1 > x2 || y1 > y2) return;
    auto& c = console.screen;
    c.win_x1 = x1;
    c.win_y1 = y1;
    c.win_x2 = x2;
    c.win_y2 = y2;
    c.cursor_x = 1;
    c.cursor_y = 1;
}

void clear_window() {
    auto& c = console.screen;
    for (int row = c.win_y1; row <= c.win_y2; ++row)
        for (int col = c.win_x1; col <= c.win_x2; ++col) c.at(col, row) = {' ', c.attr};
    c.cursor_x = 1;
    c.cursor_y = 1;
}

void goto_xy(int x, int y) {
    if (x < 1 || y < 1 || x > window_width() || y > window_height()) return;
    console.screen.cursor_x = x;
    console.screen.cursor_y = y;
}

int where_x() { return console.screen.cursor_x; }
int where_y() { return console.screen.cursor_y; }

void text_color(int colour) {
    auto& a = console.screen.attr;
    // Mask 0x70 keeps the background and drops the old blink bit, so a colour without 0x80 also
    // stops blinking. With attribute 0x17, colour 0x8E gives 0x10 | 0x0E | 0x80 = 0x9E.
    a = static_cast<std::uint8_t>((a & 0x70) | (colour & 0x0F) | ((colour & 0x80) ? 0x80 : 0));
}

void text_background(int colour) {
    auto& a = console.screen.attr;
    a = static_cast<std::uint8_t>((a & 0x8F) | ((colour & 0x07) << 4));
}

void write_char(std::uint8_t ch) {
    auto& c = console.screen;
    switch (ch) {
        case control::bell:
            beep();
            return;
        case control::carriage_return:
            c.cursor_x = 1;
            return;
        case control::line_feed: {
            // Line feed: down one row, scrolling at the bottom, column kept.
            if (c.cursor_y < window_height())
                ++c.cursor_y;
            else
                scroll_window_up();
            return;
        }
        case control::backspace:
            if (c.cursor_x > 1) --c.cursor_x;
            return;
        default:
            break;
    }
    // Window origin and cursor both count from 1, hence the minus 1: with win_x1 = 10, cursor_x =
    // 1 lands in column 10.
    c.at(c.win_x1 + c.cursor_x - 1, c.win_y1 + c.cursor_y - 1) = {ch, c.attr};
    if (c.cursor_x < window_width()) {
        ++c.cursor_x;
    } else {
        next_line();
    }
}

void write_text(std::string_view text) {
    for (char ch : text) write_char(static_cast<std::uint8_t>(ch));
}

void write_number(long value, int width) {
    std::string digits = std::to_string(value);
    // Pads only: 42 in width 5 gets three spaces, while a number longer than the width is written
    // whole. A minus sign counts as a digit here.
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    write_text(digits);
}

void write_line_end() {
    write_char(control::carriage_return);
    write_char(control::line_feed);
}

std::uint8_t read_screen_char(int column, int row) {
    if (column < 1 || row < 1 || column > screen_columns || row > screen_rows) return ' ';
    return console.screen.at(column, row).ch;
}

void write_screen_char(int column, int row, std::uint8_t ch) {
    if (column < 1 || row < 1 || column > screen_columns || row > screen_rows) return;
    console.screen.at(column, row).ch = ch;
}

cursor_shape get_cursor_shape() { return {console.screen.cursor_start, console.screen.cursor_end}; }

void set_cursor_shape(cursor_shape shape) {
    console.screen.cursor_start = shape.start;
    console.screen.cursor_end = shape.end;
}

std::uint8_t read_key() {
    if (console.pending_scan) {
        // Cleared before returning, so the scan code is delivered once and the next call asks the
        // device again.
        auto scan = console.pending_scan;
        console.pending_scan = 0;
        return scan;
    }
    present();
    key_stroke k = current_device().read_key();
    if (k.extended()) {
        console.pending_scan = k.scan;
        return 0;
    }
    return k.code;
}

void wait_for_any_key() {
    // A 0 without a pending scan code is a complete key; reading again for it would block until
    // another key came.
    if (read_key() == 0 && console.pending_scan) read_key();
}

bool key_pressed() {
    // The second half of an extended key counts as waiting, so a caller that polls before reading
    // still collects it.
    if (console.pending_scan) return true;
    present();
    return current_device().key_waiting();
}

void sound(int hz) { current_device().tone(hz > 0 ? hz : 0); }
void no_sound() { current_device().tone(0); }
void beep() { current_device().beep(); }

void delay(int ms) {
    present();
    if (ms > 0) current_device().delay(ms);
}

int random(int n) { return draw_below(console.random_seed, n); }

void randomize() {
    clock_reading t = current_device().now();
    // Hundredths of a second since midnight: 01:02:03.04 gives 3723 * 100 + 4 = 372304. The
    // largest value, 8639999, fits an int.
    console.random_seed = static_cast<std::uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths) ^
                          static_cast<std::uint32_t>(t.day) * 0x01000193u;
}

time_of_day get_time() {
    clock_reading t = current_device().now();
    return {t.hour, t.minute, t.second, t.hundredths};
}

calendar_date get_date() {
    clock_reading t = current_device().now();
    return {t.year, t.month, t.day, t.day_of_week};
}

std::int64_t steady_ms() { return current_device().monotonic_ms(); }

std::string report_line(const program_end& end) {
    if (!end.run_time_error) return {};
    std::string line = "run-time error " + std::to_string(end.code);
    if (!end.detail.empty()) line += ": " + end.detail;
    return line;
}

namespace {

[[noreturn]] void end_with(const program_end& end) {
    if (console.dev) console.dev->end(end);
    // Reached only when no device is installed, since the device's end never returns.
    throw end;
}

}  // namespace

void end_program(int code) { end_with({code, false, {}}); }

void run_time_error(int code, std::string detail) { end_with({code, true, std::move(detail)}); }

}  // namespace kit
