#include "kit/keys.h"

#include "kit/console.h"
#include "kit/palette.h"

namespace kit {

namespace {

bool holds_extended(const allowed_keys& keys) {
    for (int code = 0; code < 256; ++code)
        if (extended_key_codes.contains(code) && keys.contains(code)) return true;
    return false;
}

// Names the set of the read under way in the console context while it lasts.
class awaiting {
   public:
    explicit awaiting(const allowed_keys& keys) : before(console.awaited_keys) { console.awaited_keys = &keys; }
    ~awaiting() { console.awaited_keys = before; }
    awaiting(const awaiting&) = delete;
    awaiting& operator=(const awaiting&) = delete;

   private:
    const allowed_keys* before;
};

enum class translation { full, stop_only, none };

// One key in the reading mode of the set: in extended mode a leading 0 is
// followed by its scan code, which is returned untranslated. A key without a
// code (no scan code follows its 0) is 0 in either mode, which no set holds.
std::uint8_t next_key(bool extended, translation tr) {
    std::uint8_t key = read_key();
    if (extended && key == 0 && console.pending_scan != 0) return read_key();
    if (tr == translation::none) return key;
    if (key == '.') return ',';
    if (tr == translation::full && (key == 'h' || key == 'H')) return 'a';
    return key;
}

std::uint8_t read_with(const allowed_keys& keys, translation tr) {
    console.escape_pressed = false;
    const awaiting reading(keys);
    const bool extended = holds_extended(keys);
    for (;;) {
        std::uint8_t key = next_key(extended, tr);
        if (key == key_escape && !keys.contains(key_escape)) {
            console.escape_pressed = true;
            return escape_result;
        }
        if (keys.contains(key)) return key;
        refusal_tone();
    }
}

}  // namespace

int turn_page(int page, std::uint8_t key) {
    switch (key) {
        case key_page_down:
        case key_down:
            return page + 1;
        case key_page_up:
        case key_up:
            return page - 1;
        case key_escape:
            return 0;
        default:
            return page;
    }
}

void play_tone(int hz, int ms) {
    if (console.sound_on) sound(hz);
    delay(ms);
}

void refusal_tone() {
    if (!console.sound_on) return;
    sound(500);
    delay(20);
    no_sound();
}

std::uint8_t read_choice(const allowed_keys& keys) { return read_with(keys, translation::full); }

std::uint8_t read_text_char(const allowed_keys& keys) { return read_with(keys, translation::stop_only); }

std::uint8_t read_choice_ringing(const allowed_keys& keys, bool& esc_flag) {
    const awaiting reading(keys);
    const bool extended = holds_extended(keys);
    for (;;) {
        std::uint8_t key = next_key(extended, translation::none);
        if (key == key_escape && !keys.contains(key_escape)) {
            esc_flag = true;
            return escape_result;
        }
        if (keys.contains(key)) return key;
        write_char(control::bell);
    }
}

}  // namespace kit
