// The practice menu: the seven exercises over the stars, each line light grey
// when its last run had every answer right, yellow otherwise.
#include "exercises/exercise_menu.h"

#include "exercises/exercises.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"

using namespace kit;

std::array<std::int16_t, 8> exercise_score{};

namespace {

struct menu_exercise {
    const char* line;
    void (*run)(std::int16_t& score);
};

// Indexed by exercise number minus 1; each line is drawn at row 4 + 2k of the menu box.
constexpr menu_exercise menu_exercises[] = {
    {"     1  =  Write as a decimal number (level 1)", run_exercise_decimal1},
    {"     2  =  Write as a decimal number (level 2)", run_exercise_decimal2},
    {"     3  =  Multiplicate (level 1)", run_exercise_multiply1},
    {"     4  =  Multiplicate (level 2)", run_exercise_multiply2},
    {"     5  =  Multiplicate with the square root of ten", run_exercise_root},
    {"     6  =  Divide", run_exercise_divide},
    {"     7  =  Raise a power of ten", run_exercise_raise},
};

constexpr allowed_keys menu_keys = allowed_keys{key_escape} | key_range('1', '7');

void draw_exercise_menu() {
    draw_starfield();
    draw_box({6, 2, 78, 24}, blue, yellow);
    write_at(4, 3, "     Choose an exercise:");
    for (int k = 1; k <= 7; ++k) {
        const menu_exercise& e = menu_exercises[k - 1];
        const auto slot = static_cast<std::size_t>(k);
        text_color(exercise_score[slot] == questions_per_run[slot] ? light_grey : yellow);
        write_at(4, 4 + 2 * k, e.line);
    }
    text_color(yellow);
    write_at(4, 20, "  [Esc] =  Back to the main menu");
    hide_cursor();
}

}  // namespace

void exercise_menu() {
    for (;;) {
        draw_exercise_menu();
        const std::uint8_t key = read_choice(menu_keys);
        if (key == key_escape) return;
        const int k = key - '0';
        menu_exercises[k - 1].run(exercise_score[static_cast<std::size_t>(k)]);
    }
}
