// The welcome screen over the stars and its question whether sound is wanted.
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "shell/tutor.h"

using namespace kit;

namespace {

// The welcome box (12, 3)-(70, 21); texts at its window-relative (11, row).
// clang-format off
constexpr screen_text welcome_texts[] = {
    {22,  7, yellow, "Welcome in this program!"},
    {22,  9, yellow, "In a nice way you will learn how"},
    {22, 10, yellow, "to calculate with powers of ten."},
    {22, 11, yellow, "And if you want, you can even"},
    {22, 12, yellow, "obtain a high score."},
    {22, 14, yellow, "To turn on the sound, press  S ."},
    {22, 16, yellow, "Otherwise, press  [Enter] ."},
};
// clang-format on

constexpr allowed_keys sound_answers{key_enter, 'S', 's'};

}  // namespace

void ask_about_sound() {
    console.sound_on = true;
    draw_starfield();
    draw_box({12, 3, 70, 21}, blue, yellow);
    draw_screen_texts(welcome_texts);
    hide_cursor();
    for (;;) {
        console.escape_pressed = false;
        const std::uint8_t key = read_choice(sound_answers);
        if (console.escape_pressed) {
            write_char(control::bell);  // the console's beep; the question stays
            continue;
        }
        console.sound_on = key != key_enter;
        return;
    }
}
