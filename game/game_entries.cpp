// The game's three answer entries: the exercises' edit field without help.
#include <string>

#include "exercises/answer_field.h"
#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/palette.h"

using namespace kit;

namespace {

constexpr allowed_keys digits = key_range('0', '9');
constexpr allowed_keys signs_and_digits = allowed_keys{'+', '-'} | digits;

}  // namespace

std::optional<std::string> read_decimal_answer(int limit) {
    return read_field({.max_length = limit,
                       .first_keys = digits,
                       .comma = true,
                       .full_field_tone = true,
                       .erase_width = 10,
                       .refuse_lone_sign = false},
                      true);
}

std::optional<std::string> read_exponent_answer(bool show_cursor) {
    return read_field({.max_length = 3,
                       .first_keys = signs_and_digits,
                       .comma = false,
                       .full_field_tone = false,
                       .erase_width = 4,
                       .refuse_lone_sign = true},
                      show_cursor);
}

std::optional<std::string> read_factor_answer(bool comma_allowed) {
    text_color(yellow);
    return read_field({.max_length = 4,
                       .first_keys = signs_and_digits,
                       .comma = comma_allowed,
                       .full_field_tone = true,
                       .erase_width = 4,
                       .refuse_lone_sign = true},
                      true);
}
