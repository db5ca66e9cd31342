// The instructions submenu and the page viewer of its two books.
#include "shell/instructions.h"

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "shell/instruction_pages.h"

using namespace kit;

namespace {

// clang-format off
constexpr screen_text submenu_texts[] = {
    {24,  8, yellow, "Choose:"},
    {24, 11, yellow, "1   = Working of the program"},
    {24, 13, yellow, "2   = Information"},
    {22, 15, yellow, "[Esc] = Back to the main menu"},
};
// clang-format on

constexpr screen_text page_footer[] = {
    {5, 25, yellow, "[Esc] back      [Page Up] last page         [Page Down] next page"},
};

// A new menu entry needs its key here and a case in run_instructions_menu; with the key alone, it
// would fall into the default there and leave the menu.
constexpr allowed_keys submenu_keys{key_escape, '1', '2'};

// The keys of each page keep the page number within 1..2.
constexpr allowed_keys first_page_keys{key_escape, key_down, key_page_down};
constexpr allowed_keys last_page_keys{key_escape, key_up, key_page_up};

// The window limits the clearing to rows 2 to 24, so the old page disappears while the footer on
// row 25 stays.
void set_page_box() {
    window(3, 2, 75, 24);
    text_background(cyan);
    text_color(black);
    clear_window();
}

// Draws the page afresh, then waits for a key that is valid on it and returns that key for
// turn_page.
std::uint8_t show_page(instruction_book book, int page) {
    set_page_box();
    draw_frame(3, 2, 75, 24);
    draw_screen_texts(instruction_page(book, page));
    hide_cursor();
    return read_choice(page == 1 ? first_page_keys : last_page_keys);
}

}  // namespace

// Draws the footer once on the full screen, then shows pages until turn_page returns 0. Page Down
// on page 1 leads to 2, and Page Up there leads back to 1.
void browse_instruction_pages(instruction_book book) {
    window(1, 1, 80, 25);
    text_color(yellow);
    text_background(blue);
    clear_window();
    draw_screen_texts(page_footer);
    set_page_box();
    for (int page = 1; page != 0;) page = turn_page(page, show_page(book, page));
}

void run_instructions_menu() {
    for (;;) {
        // Redrawn on every round, because a book covers the whole screen before it returns here.
        draw_starfield();
        draw_box({15, 6, 65, 18}, blue, yellow);
        draw_screen_texts(submenu_texts);
        hide_cursor();
        switch (read_choice(submenu_keys)) {
            case '1':
                browse_instruction_pages(instruction_book::working);
                break;
            case '2':
                browse_instruction_pages(instruction_book::information);
                break;
            default:
                return;  // Esc
        }
    }
}
