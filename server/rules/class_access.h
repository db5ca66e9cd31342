// Who may learn of a class, and for how long a pupil stays signed in.
// A class's link carries a random key of its own: /c/NAME-KEY/. Nothing of a
// class (its pupils' names, that it exists at all) is told to a request that
// has not shown the key, or signed in. Pure: the randomness and the time of
// day come in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace server {

inline constexpr std::size_t class_key_length = 10;
// The pupils' codes' letters and digits: a key copied from paper is read right.
inline constexpr std::string_view class_key_alphabet = "abcdefghjkmnpqrstuvwxyz23456789";

// A key of class_key_length characters; `uniform(n)` gives a number in [0, n).
std::string make_class_key(const std::function<std::uint32_t(std::uint32_t)>& uniform);

// "NAME-KEY", as the class's link and the pupils' routes carry it.
std::string class_link_name(std::string_view name, std::string_view key);
struct class_link {
    std::string name;
    std::string key;
};
// The name and the key of "NAME-KEY" (a name may hold '-' itself: the key
// follows the last one); nullopt when there is no key of the right form.
std::optional<class_link> split_class_link(std::string_view link);

// A pupil's session ends at the class's end of the school day, in minutes
// after the server's local midnight (default 17:00); signed in after it, at
// that time the next day.
inline constexpr int default_day_end = 17 * 60;
// The end of the day as "HH:MM", or nullopt when `text` is not one.
std::optional<int> parse_day_end(std::string_view text);
std::string day_end_text(int minutes);
// Seconds from a time of day (seconds after local midnight) to the next end of the day.
std::int64_t seconds_to_day_end(std::int64_t second_of_day, int day_end);

}  // namespace server
