// The console's key events as the old keyboard gave them.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

namespace {

// Builds console key records by hand, passes each through decode_key_event and compares the code
// and scan that come back, or checks that no key comes. The table covers keys without a character,
// keys with one, characters typed through modifiers, and events that must yield nothing. Key-ups
// yield nothing, except that of Alt when it carries a character: releasing it with U+00E9 gives
// code 130.
KEY_EVENT_RECORD event(WORD vk, wchar_t ch, bool down = true, DWORD state = 0) {
    // The record starts zeroed and its virtual scan code stays 0, so the expected scans, such as
    // 72 for Up, have to come from the virtual key code.
    KEY_EVENT_RECORD e{};
    e.bKeyDown = down;
    e.wRepeatCount = 1;
    e.wVirtualKeyCode = vk;
    e.uChar.UnicodeChar = ch;
    e.dwControlKeyState = state;
    return e;
}

// One row: a name for failure messages, the event, and the expected pair. A key without a
// character has code 0 and its number in scan, as F1 has 0 and 59.
struct key_case {
    const char* what;
    KEY_EVENT_RECORD event;
    int code, scan;  // -1: no key
};

TEST(console_keys, events_become_the_terminals_key_codes) {
    const key_case cases[] = {
        {"Up", event(VK_UP, 0), 0, 72},
        {"Down", event(VK_DOWN, 0), 0, 80},
        {"Left", event(VK_LEFT, 0), 0, 75},
        {"Right", event(VK_RIGHT, 0), 0, 77},
        {"Page Up", event(VK_PRIOR, 0), 0, 73},
        {"Page Down", event(VK_NEXT, 0), 0, 81},
        {"Home", event(VK_HOME, 0), 0, 71},
        {"End", event(VK_END, 0), 0, 79},
        {"Insert", event(VK_INSERT, 0), 0, 82},
        {"Delete", event(VK_DELETE, 0), 0, 83},
        {"keypad 5 without Num Lock", event(VK_CLEAR, 0), 0, 76},
        {"F1", event(VK_F1, 0), 0, 59},
        {"F10", event(VK_F10, 0), 0, 68},
        {"F12", event(VK_F12, 0), 0, 134},
        {"Shift+Tab", event(VK_TAB, L'\t', true, SHIFT_PRESSED), 0, 15},
        {"Tab", event(VK_TAB, L'\t'), 9, 0},
        // Wine gives Esc no character, Windows gives it 27.
        {"Esc under wine", event(VK_ESCAPE, 0), 27, 0},
        {"Esc", event(VK_ESCAPE, 27), 27, 0},
        {"Enter", event(VK_RETURN, L'\r'), 13, 0},
        {"Ctrl+Enter", event(VK_RETURN, L'\n', true, LEFT_CTRL_PRESSED), 13, 0},
        {"Backspace", event(VK_BACK, L'\b'), 8, 0},
        {"a", event('A', L'a'), 'a', 0},
        {"keypad 7 with Num Lock", event(VK_NUMPAD7, L'7'), '7', 0},
        {"e acute", event(0, L'\u00e9'), 130, 0},
        {"e diaeresis", event('E', L'\u00eb'), 137, 0},
        {"n tilde typed with AltGr", event('N', L'\u00f1', true, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), 164, 0},
        {"Ctrl+A", event('A', 1, true, LEFT_CTRL_PRESSED), 1, 0},
        {"the glyph of Esc typed", event('Z', L'\u2190'), -1, 0},
        {"the glyph of Enter typed", event('M', L'\u266a'), -1, 0},
        {"a character outside code page 437", event('E', L'\u20ac'), -1, 0},
        {"half of a surrogate pair", event(0, static_cast<wchar_t>(0xD83D)), -1, 0},
        {"Shift alone", event(VK_SHIFT, 0, true, SHIFT_PRESSED), -1, 0},
        {"Ctrl alone", event(VK_CONTROL, 0, true, LEFT_CTRL_PRESSED), -1, 0},
        {"Alt alone", event(VK_MENU, 0, true, LEFT_ALT_PRESSED), -1, 0},
        {"Caps Lock", event(VK_CAPITAL, 0), -1, 0},
        {"a key-up", event('A', L'a', false), -1, 0},
        {"the release of Up", event(VK_UP, 0, false), -1, 0},
        {"Alt released after a code on the keypad", event(VK_MENU, L'\u00e9', false), 130, 0},
        {"a key of no meaning", event(VK_F13, 0), -1, 0},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto key = decode_key_event(c.event);
        // A negative code alone marks a row without a key; its scan is not looked at.
        if (c.code < 0) {
            EXPECT_FALSE(key.has_value());
            continue;
        }
        // The key is dereferenced below, so a missing one must end the test here.
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->code, c.code);
        EXPECT_EQ(key->scan, c.scan);
    }
}

}  // namespace
