// The tutor's main program: start-up, the welcome screen and sound question,
// the main loop with its menu, the hidden joke screen behind key 5, the exit.
#pragma once

#include <cstdint>

// 1 after start-up; the joke screen shows only while it is 1 and then adds 1.
extern std::int16_t joke_count;
// Kept for the whole run and handed to the game; the main program never reads them.
extern std::int16_t game_right_answers;
extern std::int16_t game_score;

// The whole program, from start-up to the exit of key 9.
void tutor_main();

// The welcome screen and sound question: sets `sound_on` (S or s on, Enter off).
void ask_about_sound();
// The main menu's background: the notice and the stars drawn over it.
void draw_menu_stars();
// Draws the main menu on the black screen and returns the choice: 1, 2, 3, 4, 5 or 9.
std::uint8_t main_menu_choice();
// The joke screen, shown once per run.
void show_joke_screen();
