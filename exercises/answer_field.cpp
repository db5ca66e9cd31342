/*
 * Edits a text in place, one key at a time: each pass builds the set of keys that suit the present
 * text, read_choice() returns one of them, and the text and the screen are changed together.
 */
#include "exercises/answer_field.h"

#include "kit/console.h"
#include "kit/screen_kit.h"

using namespace kit;

namespace {

constexpr allowed_keys help_keys{'a', 'A'};
constexpr allowed_keys later_keys = key_range('0', '9') | allowed_keys{key_backspace, key_enter};

bool is_lone_sign(const std::string& text) { return text == "+" || text == "-"; }

}  // namespace

void mark_answer_place(int x, int y) {
    write_at(x, y, "?");
    goto_xy(x, y);
}

std::optional<std::string> read_field(const answer_field& field, bool show_cursor,
                                      const std::function<void()>& show_help) {
    if (console.escape_pressed) return std::nullopt;
    if (show_cursor) restore_cursor_shape();
    const int start_x = where_x(), start_y = where_y();
    std::string text;
    bool comma_typed = false;
    for (;;) {
        allowed_keys keys = text.empty() ? field.first_keys : later_keys;
        // The comma counts towards the length, and deleting it allows another: "12," and Backspace
        // give "12", which may take a comma again.
        if (!text.empty() && field.comma && !comma_typed) keys.add(',');
        if (show_help) keys = keys | help_keys;
        const std::uint8_t key = read_choice(keys);
        // Checked before the key is looked at, so Escape drops whatever was typed.
        if (console.escape_pressed) return std::nullopt;
        if (show_help && help_keys.contains(key)) {
            show_help();
            continue;
        }
        const int length = static_cast<int>(text.size());
        if (key == key_enter) {
            if (length > 0 && !(field.refuse_lone_sign && is_lone_sign(text))) return text;
        } else if (key == key_backspace) {
            if (length > 0) {
                if (text.back() == ',') comma_typed = false;
                text.pop_back();
                goto_xy(start_x, start_y);
                // Blanking and then rewriting from the start leaves the cursor just after the last
                // remaining character.
                write_text(std::string(static_cast<std::size_t>(field.erase_width), ' '));
                goto_xy(start_x, start_y);
                write_text(text);
            }
        } else if (length < field.max_length) {
            if (key == ',') comma_typed = true;
            text += static_cast<char>(key);
            write_char(key);
        } else if (field.full_field_tone) {
            refusal_tone();
        }
    }
}
