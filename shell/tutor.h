// The tutor's main program: start-up, the welcome screen and sound question,
// the main loop with its menu, the hidden joke screen behind key 5, the exit.
#pragma once

#include <cstdint>

// The whole program, from start-up to the exit of key 9.
void tutor_main();

// The welcome screen and sound question: sets `sound_on` (S or s on, Enter off).
void ask_about_sound();
// The main menu's background: the notice and the stars drawn over it.
void draw_menu_stars();
// Draws the main menu on the black screen and returns the choice: 1, 2, 3, 4, 5 or 9.
std::uint8_t main_menu_choice();
// The joke screen: shown only while `joke_count` is 1 (as after start-up),
// which it then raises, so that it shows once per run.
void show_joke_screen(std::int16_t& joke_count);
