// The main menu: the maker's notice under the stars, the blue panel with the
// choices and the bottom bar with the credit line. Key 5 is not listed.
#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "shell/maker_texts.h"
#include "shell/tutor.h"

using namespace kit;

namespace {

// clang-format off
constexpr screen_text menu_texts[] = {
    {27,  7, yellow, "TALLIVERONSKA"},
    {27, 10, yellow, "1 = Instructions"},
    {27, 11, yellow, "2 = Theory"},
    {27, 12, yellow, "3 = Practise"},
    {27, 13, yellow, "4 = Play"},
    {27, 14, yellow, "9 = End"},
    {27, 17, yellow, "Make a choise"},
};
// clang-format on

constexpr allowed_keys menu_keys{key_escape, '1', '2', '3', '4', '5', '9'};

}  // namespace

// The notice, then 250 small dots (the 200th wipes the notice and the dots
// over it before it lands) and 80 full stops, all blue on black.
void draw_menu_stars() {
    text_color(blue);
    write_at(24, 5, cp437(maker_notice));
    for (int i = 1; i <= 250; ++i) {
        const int x = random(80) + 1;
        if (i == 200) write_at(24, 5, "                                      ");
        const int y = random(25) + 1;
        goto_xy(x, y);
        write_char(glyph::small_dot);
    }
    for (int i = 0; i < 80; ++i) {
        const int x = random(80) + 1;
        const int y = random(25) + 1;
        goto_xy(x, y);
        write_char('.');
    }
}

std::uint8_t main_menu_choice() {
    draw_menu_stars();

    fill_block(blue, yellow, 12, 3, 68, 20);
    draw_console_frame(12, 3, 68, 20);
    draw_screen_texts(menu_texts);

    fill_block(blue, yellow, 15, 23, 65, 25);
    draw_console_frame(15, 23, 65, 25);
    goto_xy(16, 24);
    write_credit_line();
    hide_cursor();

    std::uint8_t key;
    do key = read_choice(menu_keys);
    while (key == key_escape);
    return key;
}
