// The game's three answer entries. They share one pattern: the first key
// from a set of its own, later keys from a second set (with the comma while
// one is allowed and none is typed), a limit, the erase width of Backspace,
// and whether Enter takes a lone sign.
#include <string>

#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/keys.h"

namespace {

struct entry_rules {
    allowed_keys first_keys;
    allowed_keys later_keys;  // without the comma
    bool comma_allowed;
    int limit;
    bool tone_at_limit;
    int erase_width;
    bool lone_sign_refused;
    bool show_cursor;
};

constexpr allowed_keys digits = key_range('0', '9');
constexpr allowed_keys signs_and_digits = allowed_keys{'+', '-'} | digits;
constexpr allowed_keys editing_and_digits = allowed_keys{key_backspace, key_enter} | digits;

bool is_lone_sign(const std::string& text) { return text == "+" || text == "-"; }

std::optional<std::string> read_answer(const entry_rules& rules) {
    if (escape_pressed == 1) return std::nullopt;
    if (rules.show_cursor) restore_cursor_shape();
    const int x0 = where_x(), y0 = where_y();
    bool comma_typed = false;
    std::string text;
    for (;;) {
        allowed_keys keys = rules.first_keys;
        if (!text.empty()) {
            keys = rules.later_keys;
            if (rules.comma_allowed && !comma_typed) keys.add(',');
        }
        const std::uint8_t key = read_choice(keys);
        if (escape_pressed == 1) return std::nullopt;
        const int n = static_cast<int>(text.size());
        if (key == key_enter) {
            if (n > 0 && !(rules.lone_sign_refused && is_lone_sign(text))) return text;
        } else if (key == key_backspace) {
            if (n > 0) {
                if (text.back() == ',') comma_typed = false;
                text.pop_back();
                goto_xy(x0, y0);
                write_text(std::string(static_cast<std::size_t>(rules.erase_width), ' '));
                goto_xy(x0, y0);
                write_text(text);
            }
        } else if (n < rules.limit) {
            if (key == ',') comma_typed = true;
            text.push_back(static_cast<char>(key));
            write_char(key);
        } else if (rules.tone_at_limit) {
            refusal_tone();
        }
    }
}

}  // namespace

std::optional<std::string> read_decimal_answer(int limit) {
    return read_answer({digits, editing_and_digits, true, limit, true, 10, false, true});
}

std::optional<std::string> read_exponent_answer(bool show_cursor) {
    return read_answer({signs_and_digits, editing_and_digits, false, 3, false, 4, true, show_cursor});
}

std::optional<std::string> read_factor_answer(bool comma_allowed) {
    text_color(14);
    return read_answer({signs_and_digits, editing_and_digits, comma_allowed, 4, true, 4, true, true});
}
