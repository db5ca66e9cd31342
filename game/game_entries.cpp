// The game's three answer entries: the exercises' edit field without help.
#include <string>

#include "exercises/answer_field.h"
#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/palette.h"

using namespace kit;

std::optional<std::string> read_decimal_answer(int limit) { return read_field(decimal_answer_field(limit), true); }

std::optional<std::string> read_exponent_answer(bool show_cursor) {
    return read_field(exponent_answer_field, show_cursor);
}

// Kinds 7 and 8 read their exponent here too, with no comma allowed, and the root kinds read their
// answer here. Yellow is set before the field is read.
std::optional<std::string> read_factor_answer(bool comma_allowed) {
    text_color(yellow);
    return read_field(signed_answer_field(comma_allowed), true);
}
