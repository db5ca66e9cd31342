// Driving exercises 2, 4 and 5 on the fake device: the problems that the next
// questions of a run will show (read from a copy of the random generator; a run
// draws nothing but its problems), and the keys that answer them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exercises/exercises.h"
#include "exercises/problems.h"
#include "kit/console.h"
#include "tests/support/fake_device.h"

inline std::string without_blanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The next `count` problems, without drawing them from the real generator.
template <class problem>
std::vector<problem> next_problems(problem (*make)(), int count) {
    const std::uint32_t keep = kit::console.random_seed;
    std::vector<problem> out;
    for (int k = 0; k < count; ++k) out.push_back(make());
    kit::console.random_seed = keep;
    return out;
}

// Exercise 2 draws a question again until its exponent is new in the run.
inline std::vector<decimal2_problem> next_decimal2_problems(int count) {
    const std::uint32_t keep = kit::console.random_seed;
    std::vector<decimal2_problem> out;
    while (static_cast<int>(out.size()) < count) {
        const decimal2_problem p = make_decimal2_problem();
        bool repeated = false;
        for (const auto& q : out) repeated = repeated || q.exponent == p.exponent;
        if (!repeated) out.push_back(p);
    }
    kit::console.random_seed = keep;
    return out;
}

// The keys of one answer, 'r' right or 'w' wrong, with Enter at the field.
inline std::string root_keys(const root_problem& p, char how) {
    return (how == 'r' ? without_blanks(p.expected) : std::string("9,9")) + "\r";
}
inline std::string decimal2_keys(const decimal2_problem& p, char how) {
    return (how == 'r' ? p.expected : std::string("9999999")) + "\r";
}
inline multiply2_verdict expected_pair(const multiply2_problem& p) {
    return check_multiply2_answer(p.f1, p.f2, p.e1, p.e2, "0", "0");
}
// A wrong answer keeps the factor and puts the exponent 4 away from the sum.
inline std::string multiply2_keys(const multiply2_problem& p, char how) {
    const multiply2_verdict v = expected_pair(p);
    const int exponent = std::stoi(v.re) + (how == 'r' ? 0 : 4);
    return without_blanks(v.rf) + "\r" + std::to_string(exponent) + "\r";
}

// Types a run's answers by a pattern such as "rwrr", each followed by Enter at the pop-up.
inline void answer_root(fake_device& dev, const std::string& pattern) {
    const auto problems = next_problems(make_root_problem, static_cast<int>(pattern.size()));
    for (std::size_t i = 0; i < pattern.size(); ++i) dev.type(root_keys(problems[i], pattern[i]) + "\r");
}
inline void answer_decimal2(fake_device& dev, const std::string& pattern) {
    const auto problems = next_decimal2_problems(static_cast<int>(pattern.size()));
    for (std::size_t i = 0; i < pattern.size(); ++i) dev.type(decimal2_keys(problems[i], pattern[i]) + "\r");
}
inline void answer_multiply2(fake_device& dev, const std::string& pattern) {
    const auto problems = next_problems(make_multiply2_problem, static_cast<int>(pattern.size()));
    for (std::size_t i = 0; i < pattern.size(); ++i) dev.type(multiply2_keys(problems[i], pattern[i]) + "\r");
}

// Runs until the scripted keys run out; false when the run returned first.
inline bool runs_until_keys_run_out(void (*run)(std::int16_t&), std::int16_t& score) {
    try {
        run(score);
    } catch (const keys_exhausted&) {
        return true;
    }
    return false;
}
