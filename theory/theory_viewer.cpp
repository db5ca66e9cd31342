// The page viewer: the theory menu's "Study the theory" and the help of every
// exercise. The viewer window (4, 1)-(76, 24) is black on cyan inside the
// blue screen with the footer on row 25.
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "theory/theory.h"
#include "theory/theory_tables.h"

using namespace kit;

namespace {

const screen_text viewer_footer[] = {
    {5, 25, yellow, "[Esc] back      [Page Up] last page         [Page Down] next page"},
};

}  // namespace

std::uint8_t show_theory_page(int page) {
    // The page starts from black on cyan whatever the previous page left as
    // the text colour, so that the frame is always black.
    text_background(cyan);
    text_color(black);
    clear_window();
    draw_frame(4, 1, 76, 24);
    draw_screen_texts(theory_page_texts(page));
    hide_cursor();
    return read_choice(theory_page_keys(page));
}

void browse_theory(int first_page, std::string_view footer) {
    window(1, 1, 80, 25);
    text_background(blue);
    text_color(yellow);
    clear_window();
    if (footer.empty())
        draw_screen_texts(viewer_footer);
    else
        write_at(3, 25, footer);
    window(4, 1, 76, 24);
    text_color(black);
    text_background(cyan);
    clear_window();
    for (int page = first_page; page != 0;) page = turn_page(page, show_theory_page(page));
}
