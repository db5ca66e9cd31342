#include "server/rules/rate_limit.h"

namespace server {

void failure_limit::forget_old(std::deque<std::int64_t>& times, std::int64_t now_ms) const {
    while (!times.empty() && times.front() <= now_ms - window_ms_) times.pop_front();
}

bool failure_limit::allows(const std::string& key, std::int64_t now_ms, std::int64_t* wait_ms) {
    auto found = failures_.find(key);
    if (found == failures_.end()) return true;
    forget_old(found->second, now_ms);
    if (static_cast<int>(found->second.size()) < most_) return true;
    if (wait_ms) *wait_ms = found->second.front() + window_ms_ - now_ms;
    return false;
}

void failure_limit::note_failure(const std::string& key, std::int64_t now_ms) {
    if (failures_.size() >= keys_ && !failures_.count(key)) {
        // Forget every key with nothing left in the window; if none, the one
        // whose last failure is oldest.
        auto quietest = failures_.end();
        for (auto at = failures_.begin(); at != failures_.end();) {
            forget_old(at->second, now_ms);
            if (at->second.empty()) {
                at = failures_.erase(at);
                continue;
            }
            if (quietest == failures_.end() || at->second.back() < quietest->second.back()) quietest = at;
            ++at;
        }
        if (failures_.size() >= keys_ && quietest != failures_.end()) failures_.erase(quietest);
    }
    std::deque<std::int64_t>& times = failures_[key];
    forget_old(times, now_ms);
    times.push_back(now_ms);
}

}  // namespace server
