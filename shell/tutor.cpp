// Start-up, the welcome screen with its sound question, and the main loop
// that starts every activity and draws the menu anew when it returns.
#include "shell/tutor.h"

#include "exercises/exercise_menu.h"
#include "game/game.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "shell/instructions.h"
#include "shell/title.h"
#include "theory/theory.h"

std::int16_t joke_count = 1;
std::int16_t game_right_answers = 0;
std::int16_t game_score = 0;

namespace {

// The welcome box (12, 3)-(70, 21); texts at its window-relative (11, row).
constexpr screen_text welcome_texts[] = {
    {22, 7, 14, "Welcome in this program!"},
    {22, 9, 14, "In a nice way you will learn how"},
    {22, 10, 14, "to calculate with powers of ten."},
    {22, 11, 14, "And if you want, you can even"},
    {22, 12, 14, "obtain a high score."},
    {22, 14, 14, "To turn on the sound, press  S ."},
    {22, 16, 14, "Otherwise, press  [Enter] ."},
};

constexpr allowed_keys sound_answers{key_enter, 'S', 's'};

void start_up() {
    save_cursor_shape();
    sound_on = 1;
    exercise_score.fill(0);
    randomize();
    joke_count = 1;
}

void leave_program() {
    window(1, 1, 80, 25);
    text_color(7);
    text_background(0);
    clear_window();
}

}  // namespace

void ask_about_sound() {
    sound_on = 1;
    draw_starfield();
    draw_box({12, 3, 70, 21}, 1, 14);
    draw_screen_texts(welcome_texts);
    hide_cursor();
    for (;;) {
        escape_pressed = 0;
        const std::uint8_t key = read_choice(sound_answers);
        if (escape_pressed) {
            write_char(7);  // the console's beep; the question stays
            continue;
        }
        sound_on = key == key_enter ? 0 : 1;
        return;
    }
}

void tutor_main() {
    start_up();
    play_title_animation();
    ask_about_sound();
    for (;;) {
        escape_pressed = 0;
        window(1, 1, 80, 25);
        text_background(0);
        clear_window();
        switch (main_menu_choice()) {
            case '1': run_instructions_menu(); break;
            case '2': run_theory_menu(); break;
            case '3': exercise_menu(); break;
            case '4': play_for_high_score(game_right_answers, game_score); break;
            case '5': show_joke_screen(); break;
            case '9': leave_program(); return;
            default: break;
        }
    }
}
