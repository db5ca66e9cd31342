// The Windows console as the tutor's 80x25 screen and keyboard.
//
// The screen is a screen buffer of its own, made active at the start and as
// large as the console's window, so that it has no scroll bars; a window
// smaller than 80x25 is asked once to grow to it where the display has room.
// The 80x25 screen stands centred on black in a larger window; a smaller one shows
// a short notice (platform/common/screen_window.h) until it is big enough
// again, and the keys typed meanwhile are dropped. A resize (the event the
// console sends when its buffer changes, or a window of another size found
// when the program wakes) fits the buffer to the window again and draws
// every cell where play was. At the end the console's own buffer is active
// again, as it was (window, cursor, modes), its text written back so that
// every console shows it again. Cells go out with WriteConsoleOutputW
// through the code page 437 table, only the rows' runs of cells that changed
// since the last picture.
//
// Attribute bit 7 is a bright background on Windows, so the screen blinks
// itself: a blinking cell shows its character and, every other 267 ms, a
// blank in its background colour.
//
// A watcher set with watch_console_pictures sees the buffer after each
// picture that changes it: the programs' test variants write it out, so
// that tests can check the colours the console really holds (console_dump.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/console.h"
#include "kit/device.h"

// Opens the console: checks it, makes the 80x25 buffer active, sets the input
// modes. Returns an empty text on success, else one short line saying why
// the console cannot be used.
std::string open_console_screen();
// Gives the console back as it was; safe to call twice and from the control
// handler's thread.
void close_console_screen();

// Shows `model` (the cells that changed, the cursor).
void show_model(const kit::console_model& model);

// Called with the screen buffer's handle after every picture that changed
// it (cells, cursor, a blink step, the notice), and the first column and row
// (from 0) of the 80x25 screen in it, 0 and 0 for the notice; none by default.
using picture_watcher = void (*)(void* screen_buffer, int left, int top);
void watch_console_pictures(picture_watcher watch);

// The next key. With `wait_ms` < 0 waits as long as it takes; otherwise
// nothing when no key came within `wait_ms`. Blinking and resizes are served
// meanwhile.
std::optional<kit::key_stroke> take_console_key(int wait_ms);
// Whether a key waits, without waiting.
bool console_key_waiting();
// Serves blinking and resizes until the monotonic clock reaches `deadline_ms`
// (used by delays); returns at once when nothing blinks.
void wait_on_screen_until(std::int64_t deadline_ms);

// Milliseconds on a clock that never jumps.
std::int64_t console_monotonic_ms();

// The console's bell.
void ring_console_bell();
