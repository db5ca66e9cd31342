#include "platform/web/web_keys.h"

#include "kit/cp437.h"

namespace web {

namespace {

constexpr kit::key_stroke extended(std::uint8_t scan) { return {0, scan}; }
constexpr kit::key_stroke plain(std::uint8_t code) { return {code, 0}; }

struct named_key {
    std::string_view name;
    kit::key_stroke key;
};

// The keypad's keys with Num Lock off arrive under the names of the keys
// they stand for ("Home", "ArrowUp", "Clear" for its centre). F11 and F12,
// which the tutor does not use, stay the browser's (full screen, tools).
constexpr named_key named_keys[] = {
    {"Home", extended(71)},     {"ArrowUp", extended(72)},    {"PageUp", extended(73)}, {"ArrowLeft", extended(75)},
    {"Clear", extended(76)},    {"ArrowRight", extended(77)}, {"End", extended(79)},    {"ArrowDown", extended(80)},
    {"PageDown", extended(81)}, {"Insert", extended(82)},     {"Delete", extended(83)}, {"F1", extended(59)},
    {"F2", extended(60)},       {"F3", extended(61)},         {"F4", extended(62)},     {"F5", extended(63)},
    {"F6", extended(64)},       {"F7", extended(65)},         {"F8", extended(66)},     {"F9", extended(67)},
    {"F10", extended(68)},      {"Enter", plain(13)},         {"Backspace", plain(8)},  {"Escape", plain(27)},
    {"Tab", plain(9)},
};

// The one code point of a UTF-8 text, if it holds exactly one.
std::optional<char32_t> single_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || text.size() != length) return std::nullopt;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        point = (point << 6) | (next & 0x3F);
    }
    return point;
}

}  // namespace

std::optional<kit::key_stroke> decode_dom_key(std::string_view key, key_modifiers modifiers) {
    if ((modifiers.ctrl || modifiers.alt || modifiers.meta) && !modifiers.alt_graph) return std::nullopt;
    if (key == "Tab" && modifiers.shift) return extended(15);
    for (const auto& k : named_keys)
        if (k.name == key) return k.key;
    auto point = single_code_point(key);
    if (!point || *point < 0x20 || *point == 0x7F) return std::nullopt;
    // The glyphs of Backspace, Enter and Esc (◘, ♪, ←) are typed characters,
    // never those keys.
    auto code = kit::unicode_to_cp437(*point);
    if (!code || *code == 8 || *code == 13 || *code == 27) return std::nullopt;
    return plain(*code);
}

}  // namespace web
