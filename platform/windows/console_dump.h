// The picture of the console buffer that the programs' test variants
// (tutor_testing.exe, scoreclean_testing.exe; never in the zip) write for
// the tests under wine: with the environment variable TUTOR_CONSOLE_DUMP
// naming a file, every picture that changes the buffer is read back from it
// (ReadConsoleOutputW) and written to that file.
//
// A text file in UTF-8:
//     picture <n>                       (1 for the first picture, then counting)
//     cursor <column> <row> <visible 0|1> <size 1-100>
//     buffer <width> <height> window <left> <top> <right> <bottom>
//     screen <left> <top>               (where the 80x25 screen stands in the buffer)
//     25 lines of 80 glyphs, the cells' characters
//     25 lines of 80 attributes, four hex digits each (the console's WORD)
// Columns and rows count from 1. The cells are those of the 80x25 screen;
// while a window too small shows its notice, the buffer's from its top left.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct console_dump {
    static constexpr int width = 80, height = 25;
    struct cell {
        char16_t glyph = u' ';
        std::uint16_t attr = 0x07;
    };
    unsigned long picture = 0;
    int cursor_column = 1, cursor_row = 1;
    bool cursor_visible = false;
    int cursor_size = 25;
    int buffer_width = 80, buffer_height = 25;
    int window_left = 1, window_top = 1, window_right = 80, window_bottom = 25;
    int screen_left = 1, screen_top = 1;
    std::array<cell, width * height> cells{};
};

std::string format_console_dump(const console_dump& dump);

// Starts dumping when TUTOR_CONSOLE_DUMP names a file (console_screen.h's
// watcher); does nothing otherwise.
void dump_console_when_asked();
