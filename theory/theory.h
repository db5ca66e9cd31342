// The theory: the menu, the seven pages and their viewer (also the exercises' help), the quiz.
#pragma once

#include <cstdint>

void run_theory_menu();
// Shows the viewer from `first_page` until Esc.
void browse_theory(int first_page);
// Draws page 1..7 in the viewer window (4, 1)-(76, 24), black on cyan, which the
// caller has set up, and returns the key read from that page's set.
std::uint8_t show_theory_page(int page);
void run_theory_quiz();
