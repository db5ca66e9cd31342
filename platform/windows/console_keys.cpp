#include "platform/windows/console_keys.h"

#include "kit/cp437.h"

using namespace kit;

namespace {

constexpr key_stroke extended(std::uint8_t scan) { return {0, scan}; }
constexpr key_stroke plain(std::uint8_t code) { return {code, 0}; }

struct virtual_key {
    WORD vk;
    key_stroke key;
};

// The scan codes are those of the terminal's table (platform/terminal/keymap.h); the
// keypad's keys with Num Lock off come as these same virtual keys, and its 5
// as VK_CLEAR, the centre.
constexpr virtual_key extended_keys[] = {
    {VK_HOME, extended(71)},  {VK_UP, extended(72)},     {VK_PRIOR, extended(73)},  {VK_LEFT, extended(75)},
    {VK_CLEAR, extended(76)}, {VK_RIGHT, extended(77)},  {VK_END, extended(79)},    {VK_DOWN, extended(80)},
    {VK_NEXT, extended(81)},  {VK_INSERT, extended(82)}, {VK_DELETE, extended(83)}, {VK_F1, extended(59)},
    {VK_F2, extended(60)},    {VK_F3, extended(61)},     {VK_F4, extended(62)},     {VK_F5, extended(63)},
    {VK_F6, extended(64)},    {VK_F7, extended(65)},     {VK_F8, extended(66)},     {VK_F9, extended(67)},
    {VK_F10, extended(68)},   {VK_F11, extended(133)},   {VK_F12, extended(134)},
};

bool shift_down(const KEY_EVENT_RECORD& event) { return (event.dwControlKeyState & SHIFT_PRESSED) != 0; }

// A typed character, as the terminal's table takes it: the control codes are
// theirs, and the glyphs of Backspace, Enter and Esc (◘, ♪, ←) typed as
// characters are those glyphs, never the keys.
std::optional<key_stroke> typed(char32_t ch) {
    if (ch == 0) return std::nullopt;
    if (ch == U'\r' || ch == U'\n') return plain(13);
    if (ch == 0x7F || ch == U'\b') return plain(8);
    if (auto code = unicode_to_cp437(ch); code && (ch < 0x20 || (*code != 8 && *code != 13 && *code != 27)))
        return plain(*code);
    return std::nullopt;
}

}  // namespace

std::optional<key_stroke> decode_key_event(const KEY_EVENT_RECORD& event) {
    const char32_t ch = event.uChar.UnicodeChar;
    if (!event.bKeyDown) {
        // A character typed as Alt and its code on the keypad arrives with the
        // release of Alt.
        if (event.wVirtualKeyCode == VK_MENU && ch != 0) return typed(ch);
        return std::nullopt;
    }
    switch (event.wVirtualKeyCode) {
        case VK_ESCAPE:
            return plain(27);
        case VK_RETURN:
            return plain(13);
        case VK_BACK:
            return plain(8);
        case VK_TAB:
            return shift_down(event) ? extended(15) : plain(9);
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_APPS:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return std::nullopt;
        default:
            break;
    }
    // A key with a character is that character (the keypad's digits with Num
    // Lock on, AltGr's characters); the keys of the table have none.
    if (ch != 0) {
        // A lone surrogate is half of a character outside code page 437.
        if (ch >= 0xD800 && ch <= 0xDFFF) return std::nullopt;
        return typed(ch);
    }
    for (const auto& k : extended_keys)
        if (k.vk == event.wVirtualKeyCode) return k.key;
    return std::nullopt;
}
