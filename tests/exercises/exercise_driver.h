// Driving the exercises on the fake device: the answers that the next
// questions of a run expect (the run draws nothing but its problems), and the
// keys that answer them right or wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exercises/exercises.h"
#include "exercises/problems.h"
#include "kit/console.h"
#include "tests/support/fake_device.h"

// The expected answers of the next `count` questions of a run of exercise 1, 3, 6 or 7,
// read from a copy of the random generator.
inline std::vector<std::string> next_expected_answers(int exercise, int count) {
    const std::uint32_t keep = kit::console.random_seed;
    std::vector<std::string> out;
    std::vector<std::string> exponents;
    while (static_cast<int>(out.size()) < count) {
        switch (exercise) {
            case 1: {
                const auto p = make_decimal1_problem();
                bool repeated = false;
                for (const auto& e : exponents) repeated = repeated || e == p.exponent;
                if (repeated) continue;
                exponents.push_back(p.exponent);
                out.push_back(p.expected);
                break;
            }
            case 3:
                out.push_back(make_multiply1_problem().expected);
                break;
            case 6:
                out.push_back(make_divide_problem().expected);
                break;
            default:
                out.push_back(make_raise_problem().expected);
                break;
        }
    }
    kit::console.random_seed = keep;
    return out;
}

// A wrong answer of the exercise's form for an expected answer.
inline std::string wrong_answer(int exercise, const std::string& expected) {
    if (exercise == 1) return expected == "1" ? "2" : "1";
    return std::to_string(std::stoi(expected) + 1);
}

inline void run_exercise_number(int exercise, std::int16_t& score) {
    switch (exercise) {
        case 1:
            run_exercise_decimal1(score);
            break;
        case 3:
            run_exercise_multiply1(score);
            break;
        case 6:
            run_exercise_divide(score);
            break;
        default:
            run_exercise_raise(score);
            break;
    }
}

// Types the answers of a run: 'r' for right, 'w' for wrong, each followed by
// Enter at the field and Enter at the pop-up.
inline void answer_questions(fake_device& dev, int exercise, const std::string& pattern) {
    const auto expected = next_expected_answers(exercise, static_cast<int>(pattern.size()));
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        dev.type(pattern[i] == 'r' ? expected[i] : wrong_answer(exercise, expected[i]));
        dev.type("\r\r");
    }
}

// Runs the exercise until the scripted keys run out; false when it returned first.
inline bool run_until_keys_run_out(int exercise, std::int16_t& score) {
    try {
        run_exercise_number(exercise, score);
    } catch (const keys_exhausted&) {
        return true;
    }
    return false;
}
