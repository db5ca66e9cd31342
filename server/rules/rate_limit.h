// Failed sign-ins counted per key (a class, an address) in a window of time:
// after `most` failures within `window_ms` the key is refused until the
// oldest of them is out of the window. Pure: the time comes in. Bounded:
// at most `keys` keys are kept, the quietest forgotten first.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace server {

class failure_limit {
   public:
    failure_limit(int most, std::int64_t window_ms, std::size_t keys = 10000)
        : most_(most), window_ms_(window_ms), keys_(keys) {}
    // Whether `key` may try now; when not, `wait_ms` says how long until it may.
    bool allows(const std::string& key, std::int64_t now_ms, std::int64_t* wait_ms = nullptr);
    void note_failure(const std::string& key, std::int64_t now_ms);

   private:
    void forget_old(std::deque<std::int64_t>& times, std::int64_t now_ms) const;
    int most_;
    std::int64_t window_ms_;
    std::size_t keys_;
    std::map<std::string, std::deque<std::int64_t>> failures_;
};

}  // namespace server
