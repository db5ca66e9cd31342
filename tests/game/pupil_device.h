// The fake device with a pupil at the keyboard: at every answer prompt of the
// game it reads the problem off the screen and types the answer (right, or
// wrong for the problems named in `wrong_at`), and it presses Enter at every
// Enter bar. Everything else comes from the script, as on the fake device.
#pragma once

#include <deque>
#include <set>
#include <vector>

#include "tests/game/game_solver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

class pupil_device : public fake_device {
   public:
    std::set<int> wrong_at;      // problem numbers 1..14 answered wrongly
    int escape_at = 0;           // the problem whose answer is Esc
    int stop_at_enter_bar = 0;   // the problem after which the pupil leaves the keyboard
    int stop_at_exercise = 0;    // ... or after the first problem of this exercise
    bool untidy = false;         // types the factor with a final comma and the exponent with "+0" or "-0"
    long think_ms = 0;           // time taken before each answer
    std::vector<int> exercises;  // the exercise of every problem seen, in order

    kit::key_stroke read_key() override {
        seen = kit::console.screen;
        if (!pending.empty()) {
            const kit::key_stroke k = pending.front();
            pending.pop_front();
            return k;
        }
        if (stopped) return fake_device::read_key();
        if (text_is_at("  Please answer and press [Enter]", 20, 20)) {
            const int problem = static_cast<int>(exercises.size()) + 1;
            const auto at = [](int x, int y, int length) { return text_at(15 + x, 4 + y, length); };
            exercises.push_back(game_solver::exercise_on_screen(at));
            advance(think_ms);
            if (problem == escape_at) return {27, 0};
            std::string keys = game_solver::answer_keys(at, wrong_at.contains(problem));
            if (keys.empty()) {
                ADD_FAILURE() << "no problem the pupil knows on the screen:\n" << snapshot_chars();
                stopped = true;
                return fake_device::read_key();
            }
            if (untidy && exercises.back() == 4) keys = untidy_form(keys);
            last_answer = keys;
            for (char c : keys) pending.push_back({static_cast<std::uint8_t>(c), 0});
            return read_key();
        }
        if (text_is_at("         press  [Enter]", 20, 20)) {
            if (static_cast<int>(exercises.size()) == stop_at_enter_bar ||
                (stop_at_exercise != 0 && !exercises.empty() && exercises.back() == stop_at_exercise)) {
                stopped = true;
                return fake_device::read_key();
            }
            return {13, 0};
        }
        return fake_device::read_key();
    }

    std::string last_answer;    // the keys of the last answer typed
    kit::console_model seen{};  // the screen at the last key read

    // "3\r-2\r" becomes "3,\r-02\r": the same values, for the tidy form to undo.
    static std::string untidy_form(const std::string& keys) {
        const auto enter = keys.find('\r');
        std::string factor = keys.substr(0, enter), exponent = keys.substr(enter + 1);
        exponent.pop_back();
        if (factor.find(',') == std::string::npos && factor.size() < 4) factor += ",";
        if (exponent.size() < 3) exponent.insert(exponent[0] == '-' ? 1 : 0, exponent[0] == '-' ? "0" : "+0");
        return factor + "\r" + exponent + "\r";
    }

   private:
    std::deque<kit::key_stroke> pending;
    bool stopped = false;
};
