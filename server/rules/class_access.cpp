/*
 * Builds and splits the keyed names of class links, and converts the end of the school day between
 * text, minutes and seconds left. Nothing is kept between calls. The key alphabet has no '-', so a
 * joined name splits back at its last dash, whatever dashes the name holds.
 */
#include "server/rules/class_access.h"

namespace server {

std::string make_class_key(const std::function<std::uint32_t(std::uint32_t)>& uniform) {
    std::string key;
    for (std::size_t k = 0; k < class_key_length; ++k)
        key += class_key_alphabet[uniform(static_cast<std::uint32_t>(class_key_alphabet.size()))];
    return key;
}

std::string class_link_name(std::string_view name, std::string_view key) {
    return std::string(name) + "-" + std::string(key);
}

std::optional<class_link> split_class_link(std::string_view link) {
    const std::size_t dash = link.rfind('-');
    // A dash at 0 would leave an empty name, so it is refused like a missing dash.
    if (dash == std::string_view::npos || dash == 0) return std::nullopt;
    const std::string_view key = link.substr(dash + 1);
    if (key.size() != class_key_length || key.find_first_not_of(class_key_alphabet) != std::string_view::npos)
        return std::nullopt;
    return class_link{std::string(link.substr(0, dash)), std::string(key)};
}

std::optional<int> parse_day_end(std::string_view text) {
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    for (const char digit : {text[0], text[1], text[3], text[4]})
        if (digit < '0' || digit > '9') return std::nullopt;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 23 || minutes > 59) return std::nullopt;
    return hours * 60 + minutes;
}

std::string day_end_text(int minutes) {
    // The hour wraps at 24, so 1440 gives 00:00, just as 0 does.
    const int hours = minutes / 60 % 24, rest = minutes % 60;
    return std::string{static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10), ':',
                       static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10)};
}

std::int64_t seconds_to_day_end(std::int64_t second_of_day, int day_end) {
    constexpr std::int64_t day = 86400;
    const std::int64_t end = std::int64_t{day_end} * 60;
    const std::int64_t left = end - second_of_day;
    // Exactly at the end, left is 0 and a whole day is given, not 0. With day_end 1020 the end is
    // second 61200: at 61200 the result is 86400, at 64800 it is -3600 + 86400 = 82800.
    return left > 0 ? left : left + day;
}

}  // namespace server
