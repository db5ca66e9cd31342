// The console: an 80x25 text screen of code page 437 cells with windows,
// colours, a cursor, the keyboard, the speaker and the clock.
//
// The model is the truth: every screen draws into it and the tests read it;
// the device shows it whenever the program waits (a delay, a key read or a
// key test), never after each cell.
//
// Coordinates count from 1. Window, cursor and colours work as on the old
// text console: writing wraps at the window's right edge and scrolls the
// window up at its bottom (a character written into its bottom-right cell
// scrolls it), the bell character beeps and moves nothing, and a line end
// moves to the start of the next row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/device.h"
#include "kit/palette.h"

namespace kit {

struct allowed_keys;

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

// Attribute byte: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
// The place of the cell at (column, row), both from 1, in a row-major array
// of the whole screen.
constexpr std::size_t cell_index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * screen_columns + (column - 1));
}

struct screen_cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = cell_attribute(light_grey, black);
};

struct console_model {
    std::array<screen_cell, screen_columns * screen_rows> cells{};
    // The window in absolute cells, the cursor relative to the window.
    int win_x1 = 1, win_y1 = 1, win_x2 = screen_columns, win_y2 = screen_rows;
    int cursor_x = 1, cursor_y = 1;
    // The current colours.
    std::uint8_t attr = cell_attribute(light_grey, black);
    std::uint8_t cursor_start = 6, cursor_end = 7;  // start line 32 hides the cursor

    screen_cell& at(int column, int row) { return cells[cell_index(column, row)]; }
    const screen_cell& at(int column, int row) const { return cells[cell_index(column, row)]; }
    bool cursor_hidden() const { return cursor_start >= 32; }
};

// How a program ends from deep inside: the device ends it (device::end),
// the edition restores its machine, prints the report line of a run-time
// error, and exits with `code`.
struct program_end {
    int code;
    bool run_time_error;
    std::string detail;
};
// The report line of a run-time error, "run-time error 101: <detail>"; empty
// for a plain end.
std::string report_line(const program_end& end);

struct saved_cursor {
    std::uint8_t start = 6, end = 7;
};

// Everything the kit keeps for the whole run of a program, in one place.
struct console_context {
    // The one screen of the program.
    console_model screen;
    // Characters (never colours) saved from the screen, [column 1..80][row 1..25],
    // for the shadowed pop-ups and the exercises' help. A save overwrites only the
    // cells it covers.
    std::array<std::array<std::int16_t, 26>, 81> saved_screen_chars{};
    // The cursor's scan lines as read at start-up.
    saved_cursor saved_cursor_shape{};
    // The scan code of an extended key, returned by the next read_key.
    std::uint8_t pending_scan = 0;
    // True while an Esc outside a prompt's allowed keys is unwinding the
    // current activity; every key read clears it first.
    bool escape_pressed = false;
    // True when tones are played (the welcome question sets it).
    bool sound_on = true;
    // The random generator's state; a program that never calls randomize
    // starts from 0 at every run.
    std::uint32_t random_seed = 0;
    // The device in use, installed by the program or a test before anything draws.
    device* dev = nullptr;
    // The keys the prompt now reading takes (read_choice and its kin); null
    // while no prompt reads, or any key will do. For a device that offers the
    // keys itself (the browser's on-screen keys).
    const allowed_keys* awaited_keys = nullptr;
};

extern console_context console;

// Back to the start-up state: black screen, whole window, light grey, the
// flags, the saved characters and the random generator as at start-up. The
// installed device stays.
void reset_console();

// Windows, cursor and colours.
void window(int x1, int y1, int x2, int y2);
void clear_window();
void goto_xy(int x, int y);
int where_x();
int where_y();
void text_color(int colour);       // black .. white, plus blink to blink (kit/palette.h)
void text_background(int colour);  // black .. light_grey

// Writing at the cursor in the current colours. Texts are code page 437 bytes.
void write_text(std::string_view text);
void write_char(std::uint8_t ch);
void write_number(long value, int width = 0);  // right-aligned in `width`
void write_line_end();

// One cell in absolute coordinates, the colour untouched, the window ignored.
std::uint8_t read_screen_char(int column, int row);
void write_screen_char(int column, int row, std::uint8_t ch);

// Cursor shape: start and end scan lines.
struct cursor_shape {
    std::uint8_t start, end;
};
cursor_shape get_cursor_shape();
void set_cursor_shape(cursor_shape shape);

// Keyboard: a key without a character returns 0 and its scan code at the next call.
std::uint8_t read_key();
bool key_pressed();
// Waits for any key and drops it; an extended key is taken whole, so no
// stray scan code reaches the next prompt.
void wait_for_any_key();

// Speaker and time.
void sound(int hz);
void no_sound();
void delay(int ms);
void beep();

// Random numbers: the classic 32-bit linear congruential generator.
int random(int n);  // 0 .. n-1
void randomize();   // seed from the clock

struct time_of_day {
    int hour, minute, second, hundredths;
};
struct calendar_date {
    int year, month, day, day_of_week;
};
time_of_day get_time();
calendar_date get_date();
// Milliseconds on the device's steady clock, which setting the time of day
// does not move: the measure of every duration.
std::int64_t steady_ms();

// How a program ends from deep inside: through the device's `end`, or
// thrown as program_end when no device is installed.
[[noreturn]] void end_program(int code);
[[noreturn]] void run_time_error(int code, std::string detail = {});

// Run-time error numbers.
constexpr int error_file_not_found = 2;
constexpr int error_path_not_found = 3;
constexpr int error_access_denied = 5;
constexpr int error_disk_read = 100;
constexpr int error_disk_write = 101;

}  // namespace kit
