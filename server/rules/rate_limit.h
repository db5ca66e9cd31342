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

// After `free` failures within the window, one try after a pause from the
// last failure: a right answer then always gets in, however many wrong ones
// someone else sends from the same address, only later.
class pause_limit {
   public:
    pause_limit(int free, std::int64_t pause_ms, std::int64_t window_ms)
        : free_(free), pause_ms_(pause_ms), window_ms_(window_ms) {}
    std::int64_t wait_ms(const std::vector<std::int64_t>& failures, std::int64_t now_ms) const;
    std::int64_t window_start(std::int64_t now_ms) const { return now_ms - window_ms_; }

   private:
    int free_;
    std::int64_t pause_ms_;
    std::int64_t window_ms_;
};

// The limits of the pupils' sign-in, each counted in one window of time, so
// that no prank can shut a class out: wrong codes lock only the name they
// were typed for (which the teacher can unlock), and an address with more
// wrong codes than a class of 30 behind it makes by typing may lock no more
// names, and may no longer try the names it has failed on.
inline constexpr std::int64_t sign_in_window_ms = 10 * 60 * 1000;
// The teacher's wrong passwords are counted per address in this scope.
inline constexpr const char* teacher_failure_scope = "teacher address";
inline constexpr const char* teacher_name_failure_scope = "teacher name";
inline constexpr int pupil_lock_failures = 10;  // wrong codes for one name
inline constexpr int address_budget = 100;      // wrong codes from one address

struct sign_in_counts {
    std::vector<std::int64_t> pupil;          // the name's failures, from anywhere
    std::vector<std::int64_t> address;        // the address's, for any name
    std::vector<std::int64_t> address_pupil;  // the address's for this name
};
struct sign_in_verdict {
    enum class kind { may_try, name_locked, address_spent } what = kind::may_try;
    std::int64_t wait_ms = 0;
    bool counts_for_name = true;  // whether a wrong code now counts for the name's lock
};
sign_in_verdict judge_sign_in(const sign_in_counts& counts, std::int64_t now_ms);

}  // namespace server
