// The theory menu (main-menu key 2): study the pages from the first one, or
// practise with the quiz. Esc goes back to the main menu.
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "theory/theory.h"
#include "theory/theory_tables.h"

using namespace kit;

namespace {

// clang-format off
const screen_text menu_texts[] = {
    {24,  8, yellow, "Choose:"},
    {24, 11, yellow, "1   = Study the theory"},
    {24, 13, yellow, "2   = Practise the theory"},
    {22, 15, yellow, "[Esc] = Back to the main menu"},
};
// clang-format on

const allowed_keys menu_keys{key_escape, '1', '2'};

}  // namespace

const std::span<const screen_text> theory_menu_texts = menu_texts;

// The menu does not look at escape_pressed: a quiz left with Esc comes back
// here, and the next read clears the flag.
void run_theory_menu() {
    for (;;) {
        draw_starfield();
        draw_box({15, 6, 65, 18}, blue, yellow);
        draw_screen_texts(menu_texts);
        hide_cursor();
        const std::uint8_t key = read_choice(menu_keys);
        if (key == '1')
            browse_theory(1);
        else if (key == '2')
            run_theory_quiz();
        else
            return;
    }
}
