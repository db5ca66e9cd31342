// The welcome screen over the stars and its question whether sound is wanted.
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "shell/tutor.h"

using namespace kit;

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

}  // namespace

void ask_about_sound() {
    console.sound_on = true;
    draw_starfield();
    draw_box({12, 3, 70, 21}, 1, 14);
    draw_screen_texts(welcome_texts);
    hide_cursor();
    for (;;) {
        console.escape_pressed = false;
        const std::uint8_t key = read_choice(sound_answers);
        if (console.escape_pressed) {
            write_char(7);  // the console's beep; the question stays
            continue;
        }
        console.sound_on = key != key_enter;
        return;
    }
}
