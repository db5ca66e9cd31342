/*
 * Tells dated copies of a table from other files by name alone, and orders them by age.
 * dated_copy_from_path reads a name from its end and dated_copy_path builds that same form, so the
 * two must change together. The stamp has a fixed width with its largest unit first, which is why
 * comparing stamps as text is enough for ordering and for the split at now_stamp.
 */
#include "kit/table_copies.h"

#include <algorithm>
#include <string_view>

namespace kit {

namespace {

constexpr std::string_view stamp_shape = "9999-99-99-999999";

bool has_stamp_shape(std::string_view text) {
    if (text.size() != stamp_shape.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (stamp_shape[k] == '9' ? (text[k] < '0' || text[k] > '9') : text[k] != stamp_shape[k]) return false;
    return true;
}

bool newer(const dated_copy& a, const dated_copy& b) {
    if (a.stamp != b.stamp) return a.stamp > b.stamp;  // the stamps sort as their times do
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    // The path settles full ties, so the result does not depend on the order the copies came in.
    return a.path > b.path;
}

// Whether `body` ends in ".<stamp>" at `end`.
bool stamp_ends_at(std::string_view body, std::size_t end) {
    // The length test comes first because the subtractions below are unsigned: stamp and dot need
    // 18 characters, and a smaller end would wrap round.
    return end >= stamp_shape.size() + 1 &&
           has_stamp_shape(body.substr(end - stamp_shape.size(), stamp_shape.size())) &&
           body[end - stamp_shape.size() - 1] == '.';
}

}  // namespace

std::optional<dated_copy> dated_copy_from_path(const std::string& path) {
    if (path.empty() || path.back() != '~') return std::nullopt;
    const std::string_view body(path.data(), path.size() - 1);
    // The plain form is tried first, since a stamp has dashes of its own: in
    // "t.2026-12-25-104922~" the last dash lies inside the stamp.
    if (stamp_ends_at(body, body.size()))
        return dated_copy{path, std::string(body.substr(body.size() - stamp_shape.size())), 1};
    // ".<stamp>-<n>": n from 2 to 99, without a leading zero.
    const std::size_t dash = body.rfind('-');
    if (dash == std::string_view::npos || !stamp_ends_at(body, dash)) return std::nullopt;
    const std::string_view digits = body.substr(dash + 1);
    if (digits.empty() || digits.size() > 2 || digits.front() == '0') return std::nullopt;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 2) return std::nullopt;
    return dated_copy{path, std::string(body.substr(dash - stamp_shape.size(), stamp_shape.size())), n};
}

std::string dated_copy_path(const std::string& table_path, const std::string& stamp, int sequence) {
    return table_path + "." + stamp + (sequence > 1 ? "-" + std::to_string(sequence) : std::string()) + "~";
}

std::string dated_copy_time(const std::string& path) {
    const std::optional<dated_copy> copy = dated_copy_from_path(path);
    if (!copy) return {};
    const std::string& s = copy->stamp;
    return s.substr(0, 10) + " " + s.substr(11, 2) + ":" + s.substr(13, 2) + ":" + s.substr(15, 2) +
           (copy->sequence > 1 ? " (" + std::to_string(copy->sequence) + ")" : std::string());
}

ordered_copies order_dated_copies(std::vector<dated_copy> copies, const std::string& now_stamp) {
    std::sort(copies.begin(), copies.end(), newer);
    ordered_copies ordered;
    for (dated_copy& copy : copies)
        (copy.stamp > now_stamp ? ordered.ahead : ordered.in_time).push_back(std::move(copy));
    return ordered;
}

std::vector<std::string> dated_copies_beyond(const std::vector<dated_copy>& copies, const std::string& now_stamp,
                                             int kept) {
    const ordered_copies ordered = order_dated_copies(copies, now_stamp);
    std::vector<std::string> beyond;
    // At least one copy stays even when kept is 0 or negative, and a negative number never reaches
    // the unsigned index. With kept 3 and five copies in time, places 3 and 4 go, the two oldest.
    for (std::size_t k = static_cast<std::size_t>(std::max(kept, 1)); k < ordered.in_time.size(); ++k)
        beyond.push_back(ordered.in_time[k].path);
    return beyond;
}

}  // namespace kit
