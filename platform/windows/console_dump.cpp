/*
 * Saves the console's picture as a text file each time the screen code calls the registered
 * watcher. dump_console_when_asked takes the path from the environment and registers write_dump,
 * which reads the cells, cursor and window back from the buffer, has format_console_dump turn them
 * into text and puts the file in place. The path and the picture counter are shared between these
 * calls, so both are set before registration.
 */
#include "platform/windows/console_dump.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "kit/cp437.h"
#include "platform/windows/console_screen.h"

using kit::append_utf8;

std::string format_console_dump(const console_dump& dump) {
    std::string out = "picture " + std::to_string(dump.picture) + "\ncursor " + std::to_string(dump.cursor_column) +
                      " " + std::to_string(dump.cursor_row) + " " + (dump.cursor_visible ? "1" : "0") + " " +
                      std::to_string(dump.cursor_size) + "\nbuffer " + std::to_string(dump.buffer_width) + " " +
                      std::to_string(dump.buffer_height) + " window " + std::to_string(dump.window_left) + " " +
                      std::to_string(dump.window_top) + " " + std::to_string(dump.window_right) + " " +
                      std::to_string(dump.window_bottom) + "\nscreen " + std::to_string(dump.screen_left) + " " +
                      std::to_string(dump.screen_top) + "\n";
    for (int row = 0; row < console_dump::height; ++row) {
        for (int column = 0; column < console_dump::width; ++column) {
            const char16_t g = dump.cells[static_cast<std::size_t>(row * console_dump::width + column)].glyph;
            // A cell holds one UTF-16 unit, and half of a surrogate pair has no UTF-8 form; the
            // '?' keeps the line at 80 glyphs.
            append_utf8(out, g >= 0xD800 && g <= 0xDFFF ? U'?' : static_cast<char32_t>(g));
        }
        out += '\n';
    }
    for (int row = 0; row < console_dump::height; ++row) {
        for (int column = 0; column < console_dump::width; ++column) {
            char hex[8];
            // Padded to four digits with nothing between them, so 0x07 becomes "0007" and a row is
            // 320 characters long.
            std::snprintf(hex, sizeof hex, "%04x",
                          dump.cells[static_cast<std::size_t>(row * console_dump::width + column)].attr);
            out += hex;
        }
        out += '\n';
    }
    return out;
}

namespace {

std::wstring dump_path;
unsigned long pictures = 0;

void write_dump(void* screen_buffer, int left, int top) {
    const HANDLE screen = screen_buffer;
    constexpr int columns = console_dump::width, rows = console_dump::height;
    std::array<CHAR_INFO, columns * rows> buffer{};
    // ReadConsoleOutputW leaves entries for cells outside the buffer untouched, so those come out
    // as grey blanks.
    for (CHAR_INFO& c : buffer) {
        c.Char.UnicodeChar = L' ';
        c.Attributes = 0x07;
    }
    // The rectangle includes its right and bottom edges: from left 0 it runs to column 79.
    SMALL_RECT area{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(left + columns - 1),
                    static_cast<SHORT>(top + rows - 1)};
    if (!ReadConsoleOutputW(screen, buffer.data(), COORD{columns, rows}, COORD{0, 0}, &area)) return;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleScreenBufferInfo(screen, &info);
    GetConsoleCursorInfo(screen, &cursor);
    console_dump dump;
    // Counted once the cells are read, before the file is written, so a failed write leaves a gap
    // in the numbers.
    dump.picture = ++pictures;
    // Windows counts positions from 0 and the dump from 1, hence the + 1 on positions but not on
    // sizes.
    dump.cursor_column = info.dwCursorPosition.X + 1;
    dump.cursor_row = info.dwCursorPosition.Y + 1;
    dump.cursor_visible = cursor.bVisible != 0;
    dump.cursor_size = static_cast<int>(cursor.dwSize);
    dump.buffer_width = info.dwSize.X;
    dump.buffer_height = info.dwSize.Y;
    dump.window_left = info.srWindow.Left + 1;
    dump.window_top = info.srWindow.Top + 1;
    dump.window_right = info.srWindow.Right + 1;
    dump.window_bottom = info.srWindow.Bottom + 1;
    dump.screen_left = left + 1;
    dump.screen_top = top + 1;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        dump.cells[i].glyph = buffer[i].Char.UnicodeChar;
        dump.cells[i].attr = buffer[i].Attributes;
    }
    const std::string text = format_console_dump(dump);
    // Written beside the target and then renamed over it, so that a reader of dump_path does not
    // meet a half-written picture. After a failed or short write the earlier picture stays.
    const std::wstring part = dump_path + L".part";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(file);
    if (ok) MoveFileExW(part.c_str(), dump_path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

void dump_console_when_asked() {
    const wchar_t* path = _wgetenv(L"TUTOR_CONSOLE_DUMP");
    if (!path || !*path) return;
    dump_path = path;
    pictures = 0;
    watch_console_pictures(write_dump);
}
