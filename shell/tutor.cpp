// Start-up and the main loop that starts every activity and draws the menu
// anew when it returns.
#include "shell/tutor.h"

#include "exercises/exercise_menu.h"
#include "game/game.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"
#include "shell/instructions.h"
#include "shell/title.h"
#include "theory/theory.h"

using namespace kit;

namespace {

void start_up() {
    save_cursor_shape();
    console.sound_on = true;
    exercise_score.fill(0);
    randomize();
}

void leave_program() {
    window(1, 1, 80, 25);
    text_color(light_grey);
    text_background(black);
    clear_window();
}

}  // namespace

void tutor_main() {
    // Kept for the whole run and handed to the game; the main loop never reads them.
    std::int16_t game_right_answers = 0;
    std::int16_t game_score = 0;
    std::int16_t joke_count = 1;
    start_up();
    play_title_animation();
    ask_about_sound();
    for (;;) {
        console.escape_pressed = false;
        window(1, 1, 80, 25);
        text_background(black);
        clear_window();
        switch (main_menu_choice()) {
            case '1':
                run_instructions_menu();
                break;
            case '2':
                run_theory_menu();
                break;
            case '3':
                exercise_menu();
                break;
            case '4':
                play_for_high_score(game_right_answers, game_score);
                break;
            case '5':
                show_joke_screen(joke_count);
                break;
            case '9':
                leave_program();
                return;
            default:
                break;
        }
    }
}
