/*
 * Turns lists of past failure times into waiting times and combines two such counts into one
 * verdict on a sign-in. Nothing is kept between calls, so the caller passes the failures each
 * time. The name's lock is judged before the address's budget.
 */
#include "server/rules/rate_limit.h"

#include <algorithm>

namespace server {

std::int64_t failure_limit::wait_ms(std::vector<std::int64_t> failures, std::int64_t now_ms) const {
    std::erase_if(failures, [&](std::int64_t at) { return at <= window_start(now_ms); });
    if (static_cast<int>(failures.size()) < most_) return 0;
    // Sorted so that counting back from the newest finds the failure to wait for. With most 3, a
    // window of 100 and failures at 10, 20, 30 and 40, at time 50 that is 20, and the wait is 70.
    std::sort(failures.begin(), failures.end());
    // Once this one is out of the window, fewer than `most` are left.
    const std::int64_t last_to_go = failures[failures.size() - static_cast<std::size_t>(most_)];
    return std::max<std::int64_t>(1, last_to_go + window_ms_ - now_ms);
}

std::int64_t pause_limit::wait_ms(const std::vector<std::int64_t>& failures, std::int64_t now_ms) const {
    std::int64_t last = 0;
    int within = 0;
    for (const std::int64_t at : failures)
        if (at > window_start(now_ms)) {
            ++within;
            last = std::max(last, at);
        }
    if (within < free_) return 0;
    return std::max<std::int64_t>(0, last + pause_ms_ - now_ms);
}

sign_in_verdict judge_sign_in(const sign_in_counts& counts, std::int64_t now_ms) {
    const failure_limit name_lock(pupil_lock_failures, sign_in_window_ms);
    const failure_limit budget(address_budget, sign_in_window_ms);
    sign_in_verdict verdict;
    if (const std::int64_t wait = name_lock.wait_ms(counts.pupil, now_ms)) {
        verdict.what = sign_in_verdict::kind::name_locked;
        verdict.wait_ms = wait;
        return verdict;
    }
    const std::int64_t spent = budget.wait_ms(counts.address, now_ms);
    // An address over its budget may still try a name it has not failed on within the window, but
    // its wrong code then adds nothing to that name's lock.
    verdict.counts_for_name = spent == 0;
    const auto tried = std::count_if(counts.address_pupil.begin(), counts.address_pupil.end(),
                                     [&](std::int64_t at) { return at > budget.window_start(now_ms); });
    if (spent > 0 && tried > 0) {
        verdict.what = sign_in_verdict::kind::address_spent;
        verdict.wait_ms = spent;
    }
    return verdict;
}

}  // namespace server
