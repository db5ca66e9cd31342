#include "platform/windows/console_dump.h"

#include <cstdio>

#include "kit/cp437.h"

using kit::append_utf8;

std::string format_console_dump(const console_dump& dump) {
    std::string out = "picture " + std::to_string(dump.picture) + "\ncursor " + std::to_string(dump.cursor_column) +
                      " " + std::to_string(dump.cursor_row) + " " + (dump.cursor_visible ? "1" : "0") + " " +
                      std::to_string(dump.cursor_size) + "\nbuffer " + std::to_string(dump.buffer_width) + " " +
                      std::to_string(dump.buffer_height) + " window " + std::to_string(dump.window_left) + " " +
                      std::to_string(dump.window_top) + " " + std::to_string(dump.window_right) + " " +
                      std::to_string(dump.window_bottom) + "\n";
    for (int row = 0; row < console_dump::height; ++row) {
        for (int column = 0; column < console_dump::width; ++column) {
            const char16_t g = dump.cells[static_cast<std::size_t>(row * console_dump::width + column)].glyph;
            append_utf8(out, g >= 0xD800 && g <= 0xDFFF ? U'?' : static_cast<char32_t>(g));
        }
        out += '\n';
    }
    for (int row = 0; row < console_dump::height; ++row) {
        for (int column = 0; column < console_dump::width; ++column) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x",
                          dump.cells[static_cast<std::size_t>(row * console_dump::width + column)].attr);
            out += hex;
        }
        out += '\n';
    }
    return out;
}
