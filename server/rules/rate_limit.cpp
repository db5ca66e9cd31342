#include "server/rules/rate_limit.h"

#include <algorithm>

namespace server {

std::int64_t failure_limit::wait_ms(std::vector<std::int64_t> failures, std::int64_t now_ms) const {
    std::erase_if(failures, [&](std::int64_t at) { return at <= window_start(now_ms); });
    if (static_cast<int>(failures.size()) < most_) return 0;
    std::sort(failures.begin(), failures.end());
    // Once this one is out of the window, fewer than `most` are left.
    const std::int64_t last_to_go = failures[failures.size() - static_cast<std::size_t>(most_)];
    return std::max<std::int64_t>(1, last_to_go + window_ms_ - now_ms);
}

}  // namespace server
