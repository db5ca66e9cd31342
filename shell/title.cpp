#include "shell/title.h"

#include <array>
#include <cstdint>

#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"

using namespace kit;

namespace {

// Light grey on blue. Each exponent stands on the row above its base 10,
// starting in the column right after it. The letters are the only cells made
// of the block characters █ ▄ ▀, which is how the animation finds them.
// clang-format off
constexpr screen_text title_screen[] = {
    { 4,  2, light_grey, "-2                            3           -2"},
    { 2,  3, light_grey, "10  =                       4.10   x  0,5.10   =                    0"},
    {16,  4, light_grey, "-4                                                  10  ="},
    { 8,  5, light_grey, "0,5 x 10   ="},
    {20,  7, light_grey, "▀▀█▀▀ ▄▀▀▀▄ █    █    ▀█▀ █   █ █▀▀▀"},
    {20,  8, light_grey, "  █   █   █ █    █     █  █   █ █▄▄ "},
    {20,  9, light_grey, "  █   █▀▀▀█ █    █     █  ▀▄ ▄▀ █   "},
    {66,  9, light_grey, "-5"},
    {20, 10, light_grey, "  █   █   █ █▄▄▄ █▄▄▄ ▄█▄   █   █▄▄▄"},
    {64, 10, light_grey, "10   ="},
    { 4, 11, light_grey, "5     -4"},
    { 2, 12, light_grey, "10  x 10  ="},
    {22, 13, light_grey, "█▀▀▀▄ ▄▀▀▀▄ █▄  █ ▄▀▀▀ █  █ ▄▀▀▀▄"},
    {22, 14, light_grey, "█▄▄▄▀ █   █ █▀▄ █ ▀▄▄  █▄▀  █   █"},
    {22, 15, light_grey, "█ ▀▄  █   █ █ ▀▄█    █ █▀▄  █▀▀▀█"},
    {65, 15, light_grey, "┌      ┐ -3"},
    {22, 16, light_grey, "█   █ ▀▄▄▄▀ █  ▀█ ▄▄▄▀ █  █ █   █"},
    {65, 16, light_grey, "│   -4 │"},
    {65, 17, light_grey, "│ 10   │   ="},
    {65, 18, light_grey, "└      ┘"},
    { 8, 18, light_grey, "-4"},
    { 6, 19, light_grey, "10"},
    { 5, 20, light_grey, "─────  ="},
    { 8, 21, light_grey, "5"},
    { 6, 22, light_grey, "10"},
    {65, 21, light_grey, "3"},
    {57, 22, light_grey, "V10 x 10  ="},
};
// clang-format on

constexpr screen_text press_enter[] = {{28, 23, yellow, "press [Enter]"}};

constexpr allowed_keys enter_only{key_enter};

// The characters of the whole screen, [column 1..80][row 1..25].
using screen_copy = std::array<std::array<std::uint8_t, 26>, 81>;

std::uint8_t copied(const screen_copy& copy, int column, int row) {
    return copy[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

bool is_letter_cell(std::uint8_t ch) {
    return ch == glyph::full_block || ch == glyph::lower_half_block || ch == glyph::upper_half_block;
}

// Light grey, or with the odds of `r` a random colour; blue would vanish on
// the blue background and becomes yellow.
int draw_letter_colour(int random_when) {
    const int r = random(5);
    const int colour = (r == 2 || r == random_when) ? random(16) : light_grey;
    return colour == blue ? yellow : colour;
}

void recolour(int column, int row, std::uint8_t ch, int colour) {
    goto_xy(column, row);
    text_color(colour);
    write_char(ch);
    text_color(light_grey);
}

// Every cell draws its numbers; letter cells are rewritten at once.
void first_colouring_pass(const screen_copy& copy) {
    for (int column = 1; column <= 80; ++column)
        for (int row = 1; row <= 25; ++row) {
            const int colour = draw_letter_colour(4);
            if (!is_letter_cell(copied(copy, column, row))) continue;
            recolour(column, row, copied(copy, column, row), colour);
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
            if (is_letter_cell(copied(copy, column, row))) {
                recolour(column, row, copied(copy, column, row), colour);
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
    text_background(blue);
    text_color(yellow);
    clear_window();
    draw_screen_texts(press_enter);
    draw_screen_texts(title_screen);
    text_color(yellow);
    goto_xy(25, 20);
    write_text(cp437(credit_notice));

    screen_copy copy{};
    for (int column = 1; column <= 80; ++column)
        for (int row = 1; row <= 25; ++row)
            copy[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = read_screen_char(column, row);

    first_colouring_pass(copy);
    while (!colouring_pass(copy)) {
    }
    read_choice(enter_only);  // the key that stopped the animation comes first
}
