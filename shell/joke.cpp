// The hidden joke screen behind main-menu key 5: faces scattered over a black
// screen to a rising tone, four nested boxes in random colours and a short
// text. It shows once per run.
#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"
#include "shell/tutor.h"

using namespace kit;

namespace {

// Written at (5, 2) of the white-on-blue box; ☺ is glyph::face, ☻ glyph::filled_face.
// clang-format off
constexpr std::string_view joke_texts[9] = {
    "Just kidding",
    "  Una broma   ☺☻",
    "  Grapke☻☻☺",
    "  A little joke",
    "  Una pequeña broma",
    " Just a little bit joking",
    "☺☺☺☺☺☺",
    "☻☻☻☻☻☻",
    "  just joking  ",
};
// clang-format on

void face_at_random_cell(std::uint8_t face) {
    const int x = random(80) + 1;
    const int y = random(25) + 1;
    goto_xy(x, y);
    write_char(face);
}

}  // namespace

void show_joke_screen(std::int16_t& joke_count) {
    if (joke_count != 1) return;

    window(1, 1, 80, 25);
    text_background(black);
    text_color(yellow + blink);
    clear_window();

    const int a = random(100);
    for (int i = a; i <= a + 100; ++i) {
        play_tone(2 * i + 200, 8);
        face_at_random_cell(glyph::face);
        face_at_random_cell(glyph::filled_face);
    }
    no_sound();

    constexpr screen_rect rings[] = {{26, 7, 64, 18}, {27, 8, 63, 17}, {28, 9, 62, 16}, {29, 10, 61, 15}};
    for (const auto& r : rings) {
        text_background(random(6));
        window(r.x1, r.y1, r.x2, r.y2);
        clear_window();
    }

    window(30, 11, 60, 14);
    text_background(blue);
    text_color(white);
    clear_window();
    goto_xy(5, 2);
    write_text(cp437(joke_texts[random(9)]));

    hide_cursor();
    delay(1200);
    ++joke_count;
}
