// The theory: the menu, the seven pages and their viewer (also the exercises' help), the quiz.
#pragma once

#include <cstdint>
#include <string_view>

void run_theory_menu();
// Shows the viewer from `first_page` until Esc. A `footer` (an exercise's
// help) stands at (3, 25) of the blue screen in place of the theory's own.
void browse_theory(int first_page, std::string_view footer = {});
// Draws page 1..7 in the viewer window (4, 1)-(76, 24), black on cyan, which the
// caller has set up, and returns the key read from that page's set.
std::uint8_t show_theory_page(int page);
void run_theory_quiz();
