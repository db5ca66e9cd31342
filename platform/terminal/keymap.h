// The keyboard table: what the terminal delivers, as the old keyboard gave it.
//
// ncurses hands over either a typed character (a Unicode code point) or a
// KEY_* code for a function key. Both become a key_stroke here: a character
// code, or 0 with a scan code for the extended keys. The table is pure so that
// it can be checked without a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "kit/device.h"

// Scan codes of the extended keys that no reader asks for. The keys the
// readers know have theirs in kit/keys.h, which this header leaves out: beside
// ncurses' term.h, names such as key_up are terminfo's macros.
namespace scan {
constexpr std::uint8_t centre = 76, f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67,
                       f10 = 68, f11 = 133, f12 = 134, shift_tab = 15;
}  // namespace scan

// A typed character. Enter (CR or LF) is 13, Backspace (DEL or BS) is 8, Esc
// is 27; other characters become their code page 437 code. Nothing when the
// character has no code page 437 code.
std::optional<kit::key_stroke> decode_typed_char(char32_t ch);

// A KEY_* code of ncurses. Nothing for codes that are no key of ours
// (KEY_RESIZE and the mouse are handled by the terminal itself).
std::optional<kit::key_stroke> decode_function_key(int curses_key);

// One row of the function key table.
struct function_key {
    const char* name;  // the ncurses name, "KEY_UP"
    int curses_key;
    kit::key_stroke key;
};
std::span<const function_key> function_key_table();

// Escape sequences that terminfo lacks for some terminals (tmux, xterm),
// taught to ncurses with define_key at start-up.
struct extra_sequence {
    const char* bytes;
    int curses_key;
};
std::span<const extra_sequence> extra_sequences();
