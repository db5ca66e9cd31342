// The keyboard table of the Windows console: a key event of ReadConsoleInputW
// as the old keyboard gave it.
//
// A key event carries a virtual key, the typed character (UTF-16) and the
// state of the modifiers. The keys without a character (arrows, Page Up/Down,
// Home/End, Ins/Del, F1-F12, Shift+Tab) become 0 with their scan code, as on
// the terminal; Esc, Enter and Backspace are 27, 13 and 8 whatever character
// the console puts with them; a typed character becomes its code page 437
// code. Key-ups, lone modifiers and characters without a code page 437 code
// are no key. Pure: no console is touched.
#pragma once

#include <windows.h>

#include <optional>

#include "kit/device.h"

// The key of one key event, if it is one of ours.
std::optional<kit::key_stroke> decode_key_event(const KEY_EVENT_RECORD& event);
