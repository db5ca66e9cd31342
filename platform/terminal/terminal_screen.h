// The terminal as the console's screen and keyboard, through ncursesw.
//
// The screen shows the last model it was given: only the cells that changed
// since the last present, then one refresh. An 80x25 screen in a larger
// window stands centred on black; a smaller window shows a short notice until
// it is big enough again (resizes arrive with the keys), and the keys typed
// meanwhile are dropped. A window smaller than 80x25 at the start is asked
// once to grow, and asked for its old size at the end. Keys come back in the
// old keyboard's codes (platform/keymap.h).
#pragma once

#include <string>

#include "kit/device.h"
#include "platform/common/screen_frame.h"

// Opens the terminal: checks it, sets up the locale, ncurses, colours and
// keys. Returns an empty text on success, else the reason it cannot be used,
// as one short line without the program name.
std::string open_terminal_screen();
// Gives the terminal back as it was; safe to call twice.
void close_terminal_screen();
// Writes the terminal's reset bytes and the saved tty modes with calls that
// are safe inside a signal handler.
void restore_terminal_in_signal_handler();
// After a resume from suspend: ncurses sets the tty up again and redraws, but
// leaves the keypad in the shell's mode, where the arrows send other bytes;
// this puts it back, safely inside a signal handler.
void resume_keypad_in_signal_handler();

void show_frame(const screen_frame& frame);
// Forgets what the terminal shows: the next present draws every cell, and
// ncurses sends the whole screen.
void redraw_whole_screen_at_next_present();
kit::key_stroke wait_for_key();
bool terminal_key_waiting();
void ring_terminal_bell();
