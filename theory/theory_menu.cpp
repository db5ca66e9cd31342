#include "theory/theory.h"

// Not built yet: the menu returns at once, the page viewer leaves at once.
void run_theory_menu() {}
void browse_theory(int) {}
std::uint8_t show_theory_page(int) { return 27; }
void run_theory_quiz() {}
