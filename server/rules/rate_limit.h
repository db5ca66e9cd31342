// Failed sign-ins counted per key (a class, an address) in a window of time:
// after `most` failures within `window_ms` the key is refused until enough
// of them are out of the window. Pure: the failures and the time come in
// (the store keeps the failures, so that every server on one database, and
// a server started again, counts the same ones).
#pragma once

#include <cstdint>
#include <vector>

namespace server {

class failure_limit {
   public:
    failure_limit(int most, std::int64_t window_ms) : most_(most), window_ms_(window_ms) {}
    // How long a key must wait before it may try, given the times of its
    // failures (any order); 0 when it may try now.
    std::int64_t wait_ms(std::vector<std::int64_t> failures, std::int64_t now_ms) const;
    // Failures at or before this are out of the window.
    std::int64_t window_start(std::int64_t now_ms) const { return now_ms - window_ms_; }

   private:
    int most_;
    std::int64_t window_ms_;
};

}  // namespace server
