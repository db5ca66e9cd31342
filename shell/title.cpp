#include "shell/title.h"

#include <array>
#include <cstdint>

#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"

using namespace kit;

namespace {

// Light grey on blue. Each exponent stands on the row above its base 10,
// starting in the column right after it. The letters are the only cells made
// of the block characters █ ▄ ▀, which is how the animation finds them.
constexpr screen_text title_screen[] = {
    {4, 2, 7, "-2                            3           -2"},
    {2, 3, 7, "10  =                       4.10   x  0,5.10   =                    0"},
    {16, 4, 7, "-4                                                  10  ="},
    {8, 5, 7, "0,5 x 10   ="},
    {20, 7, 7, "▀▀█▀▀ ▄▀▀▀▄ █    █    ▀█▀ █   █ █▀▀▀"},
    {20, 8, 7, "  █   █   █ █    █     █  █   █ █▄▄ "},
    {20, 9, 7, "  █   █▀▀▀█ █    █     █  ▀▄ ▄▀ █   "},
    {66, 9, 7, "-5"},
    {20, 10, 7, "  █   █   █ █▄▄▄ █▄▄▄ ▄█▄   █   █▄▄▄"},
    {64, 10, 7, "10   ="},
    {4, 11, 7, "5     -4"},
    {2, 12, 7, "10  x 10  ="},
    {22, 13, 7, "█▀▀▀▄ ▄▀▀▀▄ █▄  █ ▄▀▀▀ █  █ ▄▀▀▀▄"},
    {22, 14, 7, "█▄▄▄▀ █   █ █▀▄ █ ▀▄▄  █▄▀  █   █"},
    {22, 15, 7, "█ ▀▄  █   █ █ ▀▄█    █ █▀▄  █▀▀▀█"},
    {65, 15, 7, "┌      ┐ -3"},
    {22, 16, 7, "█   █ ▀▄▄▄▀ █  ▀█ ▄▄▄▀ █  █ █   █"},
    {65, 16, 7, "│   -4 │"},
    {65, 17, 7, "│ 10   │   ="},
    {65, 18, 7, "└      ┘"},
    {8, 18, 7, "-4"},
    {6, 19, 7, "10"},
    {5, 20, 7, "─────  ="},
    {8, 21, 7, "5"},
    {6, 22, 7, "10"},
    {65, 21, 7, "3"},
    {57, 22, 7, "V10 x 10  ="},
};

constexpr screen_text press_enter[] = {{28, 23, 14, "press [Enter]"}};

constexpr allowed_keys enter_only{key_enter};

// The characters of the whole screen, [column 1..80][row 1..25].
using screen_copy = std::array<std::array<std::uint8_t, 26>, 81>;

bool is_letter_cell(std::uint8_t ch) { return ch == 219 || ch == 220 || ch == 223; }

// Light grey, or with the odds of `r` a random colour; blue would vanish on
// the blue background and becomes yellow.
int draw_letter_colour(int random_when) {
    const int r = random(5);
    const int colour = (r == 2 || r == random_when) ? random(16) : 7;
    return colour == 1 ? 14 : colour;
}

void recolour(int column, int row, std::uint8_t ch, int colour) {
    goto_xy(column, row);
    text_color(colour);
    write_char(ch);
    text_color(7);
}

// Every cell draws its numbers; letter cells are rewritten at once.
void first_colouring_pass(const screen_copy& copy) {
    for (int column = 1; column <= 80; ++column)
        for (int row = 1; row <= 25; ++row) {
            const int colour = draw_letter_colour(4);
            if (!is_letter_cell(copy[column][row])) continue;
            recolour(column, row, copy[column][row], colour);
            goto_xy(2, 2);
            hide_cursor();
        }
}

// A slower pass, 60 ms after each letter cell; a waiting key ends it at once.
// Returns whether a key is waiting.
bool colouring_pass(const screen_copy& copy) {
    for (int column = 1; column <= 80; ++column)
        for (int row = 1; row <= 25; ++row) {
            const int colour = draw_letter_colour(3);
            if (is_letter_cell(copy[column][row])) {
                recolour(column, row, copy[column][row], colour);
                goto_xy(70, 20);
                delay(60);
            }
            if (key_pressed()) return true;
        }
    return false;
}

}  // namespace

void play_title_animation() {
    console.sound_on = true;
    window(1, 1, 80, 25);
    text_background(1);
    text_color(14);
    clear_window();
    draw_screen_texts(press_enter);
    draw_screen_texts(title_screen);
    text_color(14);
    goto_xy(25, 20);
    write_text(cp437(credit_notice));

    screen_copy copy{};
    for (int column = 1; column <= 80; ++column)
        for (int row = 1; row <= 25; ++row) copy[column][row] = read_screen_char(column, row);

    first_colouring_pass(copy);
    while (!colouring_pass(copy)) {
    }
    read_choice(enter_only);  // the key that stopped the animation comes first
}
