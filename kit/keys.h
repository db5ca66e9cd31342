// The restricted key reader and the two program-wide flags.
//
// Every prompt passes a constant set of the keys that make sense at that
// moment. A refused key sounds 500 Hz for 20 ms (when sound is on) and the
// reader keeps waiting. Esc outside the set sets `escape_pressed` and ends the
// read at once: every screen tests the flag right after each read and returns,
// so the activity unwinds to the menu that started it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace kit {

// A set of character codes 0..255, one bit per code (code c is bit c mod 8 of byte c div 8).
struct allowed_keys {
    std::array<std::uint8_t, 32> bits{};

    constexpr allowed_keys() = default;
    constexpr allowed_keys(std::initializer_list<int> codes) {
        for (int c : codes) add(c);
    }
    constexpr allowed_keys& add(int code) {
        bits[(code & 0xFF) >> 3] = static_cast<std::uint8_t>(bits[(code & 0xFF) >> 3] | (1u << (code & 7)));
        return *this;
    }
    constexpr allowed_keys& add_range(int first, int last) {
        for (int c = first; c <= last; ++c) add(c);
        return *this;
    }
    constexpr bool contains(int code) const { return (bits[(code & 0xFF) >> 3] >> (code & 7)) & 1u; }
    constexpr allowed_keys operator|(const allowed_keys& other) const {
        allowed_keys u = *this;
        for (std::size_t i = 0; i < bits.size(); ++i) u.bits[i] = static_cast<std::uint8_t>(u.bits[i] | other.bits[i]);
        return u;
    }
};

constexpr allowed_keys key_range(int first, int last) { return allowed_keys{}.add_range(first, last); }

// Key codes as the readers return them.
constexpr int key_backspace = 8;
constexpr int key_enter = 13;
constexpr int key_escape = 27;
constexpr int key_home = 71;
constexpr int key_up = 72;
constexpr int key_page_up = 73;
constexpr int key_left = 75;
constexpr int key_right = 77;
constexpr int key_end = 79;
constexpr int key_down = 80;
constexpr int key_page_down = 81;
constexpr int key_insert = 82;
constexpr int key_delete = 83;

// The scan codes that follow a leading 0 (Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del).
constexpr allowed_keys extended_key_codes{key_home, key_up,   key_page_up,   key_left,   key_right,
                                          key_end,  key_down, key_page_down, key_insert, key_delete};

// What the readers return when Esc ended the read: never in an allowed set
// that lacks Esc, since it is Esc itself.
constexpr std::uint8_t escape_result = key_escape;

// `console.escape_pressed` and `console.sound_on` (kit/console.h) are the
// two flags the readers and the tones share with every screen.

// Waits for a key of the set and returns it: a full stop comes as a comma,
// h and H come as a; Esc outside the set sets `escape_pressed`.
std::uint8_t read_choice(const allowed_keys& keys);
// The same reader without the h/H translation, for free text.
std::uint8_t read_text_char(const allowed_keys& keys);
// The reset utility's reader: it never clears `esc_flag` (only sets it),
// translates nothing, and rings the console bell on a refused key.
std::uint8_t read_choice_ringing(const allowed_keys& keys, bool& esc_flag);

// The page keys of the page viewers: Page Down and Down turn to the next page,
// Page Up and Up to the previous one. Returns the page to show, or 0 on Esc.
// Each page's allowed keys keep the page within its book.
int turn_page(int page, std::uint8_t key);

// Sounds `hz` for `ms` when sound is on and keeps it sounding until the next
// tone or no_sound; the wait happens with sound off as well.
void play_tone(int hz, int ms);

// The refusal tone: 500 Hz for 20 ms when sound is on (no wait when it is off).
void refusal_tone();

}  // namespace kit
