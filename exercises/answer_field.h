// The edit field in which an answer is typed, in the exercises and the game.
//
// The field starts at the cursor. While it is empty it takes only its first
// keys; then digits, Backspace and Enter, and one comma while the field allows
// one and none is typed. Enter takes a text that is not empty (nor a lone sign
// where that is refused); Backspace blanks the field's erase width and writes
// the shorter text again.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/keys.h"

// The parameters of the edit field.
struct answer_field {
    int max_length;
    kit::allowed_keys first_keys;  // accepted while the field is empty
    bool comma;                    // one comma may be typed after the first character
    bool full_field_tone;          // a character key on a full field sounds the refusal tone
    int erase_width;               // blanks written over the field when a character is deleted
    bool refuse_lone_sign;         // Enter does not take a lone "+" or "-"
};

// The fields of the answers, in the exercises and the game alike.
// A decimal number of up to `max_length` characters: digits, one comma.
constexpr answer_field decimal_answer_field(int max_length) {
    return {.max_length = max_length,
            .first_keys = kit::key_range('0', '9'),
            .comma = true,
            .full_field_tone = true,
            .erase_width = 10,
            .refuse_lone_sign = false};
}
// A whole exponent of up to 3 characters, a sign or a digit first; a full field stays silent.
constexpr answer_field exponent_answer_field{.max_length = 3,
                                             .first_keys = kit::key_range('0', '9') | kit::allowed_keys{'+', '-'},
                                             .comma = false,
                                             .full_field_tone = false,
                                             .erase_width = 4,
                                             .refuse_lone_sign = true};
// A number of up to 4 characters, a sign or a digit first, with one comma when `comma`.
constexpr answer_field signed_answer_field(bool comma) {
    return {.max_length = 4,
            .first_keys = kit::key_range('0', '9') | kit::allowed_keys{'+', '-'},
            .comma = comma,
            .full_field_tone = true,
            .erase_width = 4,
            .refuse_lone_sign = true};
}

// Marks where the answer goes: a question mark at window-relative (x, y), the
// cursor on it, so the first typed character covers it.
void mark_answer_place(int x, int y);

// Reads the field at the cursor, the cursor shown when `show_cursor` (else as
// it is). Returns the typed text, or nothing when `escape_pressed` is or
// becomes 1. With `show_help`, A and a (H and h come as a) call it and the
// field reads on.
std::optional<std::string> read_field(const answer_field& field, bool show_cursor,
                                      const std::function<void()>& show_help = {});
