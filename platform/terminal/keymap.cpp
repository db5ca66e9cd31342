#include "platform/terminal/keymap.h"

#include <curses.h>

#include "kit/cp437.h"
#include "kit/keys.h"

using namespace kit;

namespace {

constexpr key_stroke extended(std::uint8_t code) { return {0, code}; }
constexpr key_stroke plain(std::uint8_t code) { return {code, 0}; }

// Every enter and backspace variant is a plain key; the keypad's corners are
// the keys they stand for (7 Home, 9 PgUp, 1 End, 3 PgDn, 5 the centre).
const function_key keys[] = {
    {"KEY_HOME", KEY_HOME, extended(key_home)},
    {"KEY_UP", KEY_UP, extended(key_up)},
    {"KEY_PPAGE", KEY_PPAGE, extended(key_page_up)},
    {"KEY_LEFT", KEY_LEFT, extended(key_left)},
    {"KEY_B2", KEY_B2, extended(scan::centre)},
    {"KEY_RIGHT", KEY_RIGHT, extended(key_right)},
    {"KEY_END", KEY_END, extended(key_end)},
    {"KEY_LL", KEY_LL, extended(key_end)},
    {"KEY_DOWN", KEY_DOWN, extended(key_down)},
    {"KEY_NPAGE", KEY_NPAGE, extended(key_page_down)},
    {"KEY_IC", KEY_IC, extended(key_insert)},
    {"KEY_DC", KEY_DC, extended(key_delete)},
    {"KEY_A1", KEY_A1, extended(key_home)},
    {"KEY_A3", KEY_A3, extended(key_page_up)},
    {"KEY_C1", KEY_C1, extended(key_end)},
    {"KEY_C3", KEY_C3, extended(key_page_down)},
    {"KEY_BTAB", KEY_BTAB, extended(scan::shift_tab)},
    {"KEY_F(1)", KEY_F(1), extended(scan::f1)},
    {"KEY_F(2)", KEY_F(2), extended(scan::f2)},
    {"KEY_F(3)", KEY_F(3), extended(scan::f3)},
    {"KEY_F(4)", KEY_F(4), extended(scan::f4)},
    {"KEY_F(5)", KEY_F(5), extended(scan::f5)},
    {"KEY_F(6)", KEY_F(6), extended(scan::f6)},
    {"KEY_F(7)", KEY_F(7), extended(scan::f7)},
    {"KEY_F(8)", KEY_F(8), extended(scan::f8)},
    {"KEY_F(9)", KEY_F(9), extended(scan::f9)},
    {"KEY_F(10)", KEY_F(10), extended(scan::f10)},
    {"KEY_F(11)", KEY_F(11), extended(scan::f11)},
    {"KEY_F(12)", KEY_F(12), extended(scan::f12)},
    {"KEY_ENTER", KEY_ENTER, plain(key_enter)},
    {"KEY_BACKSPACE", KEY_BACKSPACE, plain(key_backspace)},
};

// The keypad in application mode (which the terminal's keypad setting turns
// on) sends ESC O and a letter for its digits and signs; terminfo knows at
// most the corners and the centre. Each of the others comes back as a code of
// our own, keypad_key_base + the character it stands for, far above the codes
// that ncurses gives the terminal's extended keys (from KEY_MAX up) and below
// the 16 bits its key table holds.
constexpr int keypad_key_base = 0x3000;
constexpr int keypad(char ch) { return keypad_key_base + static_cast<unsigned char>(ch); }

// Home and End as tmux, xterm and the VT220 family send them, the keypad's
// Enter in application mode, and its digits and signs.
const extra_sequence sequences[] = {
    {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},   {"\033[8~", KEY_END},
    {"\033[H", KEY_HOME},    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
    {"\033OM", KEY_ENTER},   {"\033Op", keypad('0')}, {"\033Oq", keypad('1')}, {"\033Or", keypad('2')},
    {"\033Os", keypad('3')}, {"\033Ot", keypad('4')}, {"\033Ou", keypad('5')}, {"\033Ov", keypad('6')},
    {"\033Ow", keypad('7')}, {"\033Ox", keypad('8')}, {"\033Oy", keypad('9')}, {"\033On", keypad('.')},
    {"\033Ol", keypad(',')}, {"\033Ok", keypad('+')}, {"\033Om", keypad('-')}, {"\033Oj", keypad('*')},
    {"\033Oo", keypad('/')}, {"\033OX", keypad('=')},
};

}  // namespace

std::optional<key_stroke> decode_typed_char(char32_t ch) {
    switch (ch) {
        case U'\r':
        case U'\n':
            return plain(key_enter);
        case 0x7F:
        case U'\b':
            return plain(key_backspace);
        case 0:
            return std::nullopt;  // Ctrl-Space: no key of the old keyboard
        default:
            break;
    }
    // The glyphs of Backspace, Enter and Esc (◘, ♪, ←; ← is AltGr+Z on some
    // layouts) are typed characters, never those keys: only the terminal's own
    // control codes above are.
    if (auto code = unicode_to_cp437(ch);
        code && (ch < 0x20 || (*code != key_backspace && *code != key_enter && *code != key_escape)))
        return plain(*code);
    return std::nullopt;
}

std::optional<key_stroke> decode_function_key(int curses_key) {
    // Only the printable characters a keypad sends; any other code of the
    // range would be a key 0 without a scan code.
    if (curses_key > keypad(' ') && curses_key < keypad('\x7f'))
        return plain(static_cast<std::uint8_t>(curses_key - keypad_key_base));
    for (const auto& k : keys)
        if (k.curses_key == curses_key) return k.key;
    return std::nullopt;
}

std::span<const function_key> function_key_table() { return keys; }
std::span<const extra_sequence> extra_sequences() { return sequences; }
