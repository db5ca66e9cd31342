// A pupil who reads a game problem off the screen and works out the keys of
// its answer, right or deliberately wrong. The screen is read through
// `read_cells(x, y, length)`, which gives the UTF-8 text of `length` cells at
// (x, y) of the game window; the fake device and the tmux tests both use it.
#pragma once

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace game_solver {

using cell_reader = std::function<std::string(int x, int y, int length)>;

inline std::string trimmed(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline int number_of(const std::string& text) { return std::atoi(trimmed(text).c_str()); }

// The plain decimal of digits x 10^power: no leading zeros but the one before
// a comma, no trailing zeros after the comma, no comma for a whole number.
inline std::string decimal_of(long digits, int power) {
    std::string s = std::to_string(digits);
    if (power >= 0) return s + std::string(static_cast<std::size_t>(power), '0');
    const auto shift = static_cast<std::size_t>(-power);
    while (s.size() <= shift) s.insert(0, "0");
    s.insert(s.size() - shift, ",");
    while (s.back() == '0') s.pop_back();
    if (s.back() == ',') s.pop_back();
    return s;
}

// A product of tenths: d tenths written with a comma.
inline std::string tenths_of(long d) {
    if (d % 10 == 0) return std::to_string(d / 10);
    const std::string sign = d < 0 ? "-" : "";
    return sign + std::to_string(std::labs(d) / 10) + "," + std::to_string(std::labs(d) % 10);
}

inline double factor_value(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    return std::atof(trimmed(text).c_str());
}

// Which exercise (1..7) the game window shows, 0 when none.
inline int exercise_on_screen(const cell_reader& at) {
    if (at(12, 6, 8) == "10     =") return 1;
    if (at(15, 6, 10) == " x 10    =") return 2;
    if (at(10, 6, 8) == ".10   x ") return 4;
    if (at(12, 6, 7) == "───────") return 6;
    if (at(13, 4, 1) == "┌") return 7;
    // Kinds 9 and 10 write a root mark over the blank before either "10".
    if (at(12, 6, 5) == "10  x" && at(19, 6, 10) == "10   =  10")
        return at(11, 6, 1) == "V" || at(18, 6, 1) == "V" ? 5 : 3;
    return 0;
}

// The keys of the answer, Enter included (kinds 7 and 8: both fields).
inline std::string answer_keys(const cell_reader& at, bool wrong) {
    switch (exercise_on_screen(at)) {
        case 1: {
            const std::string right = decimal_of(1, number_of(at(14, 5, 2)));
            return (wrong ? std::string(right == "3" ? "4" : "3") : right) + "\r";
        }
        case 2: {
            std::string factor = trimmed(at(11, 6, 3));
            const bool comma = factor.find(',') != std::string::npos;
            std::string digits;
            for (char c : factor)
                if (c != ',') digits += c;
            const std::string right = decimal_of(std::atol(digits.c_str()), number_of(at(20, 5, 2)) - (comma ? 1 : 0));
            return (wrong ? std::string(right == "3" ? "4" : "3") : right) + "\r";
        }
        case 3:
            return std::to_string(number_of(at(13, 5, 4)) + number_of(at(20, 5, 4)) + (wrong ? 1 : 0)) + "\r";
        case 4: {
            const double p = factor_value(at(6, 6, 4)) * factor_value(at(18, 6, 4));
            const int s = number_of(at(12, 5, 4)) + number_of(at(24, 5, 4));
            return tenths_of(std::lround(p * 10)) + "\r" + std::to_string(wrong ? s + 5 : s) + "\r";
        }
        case 5: {
            const std::string e1 = trimmed(at(14, 5, 2)), e2 = trimmed(at(21, 5, 2));
            const int n = number_of(e1.empty() ? e2 : e1);
            if (wrong) return "9\r";
            return (n < 0 ? "-" + std::to_string(-n - 1) : std::to_string(n)) + ",5\r";
        }
        case 6:
            return std::to_string(number_of(at(15, 4, 3)) - number_of(at(15, 7, 3)) + (wrong ? 1 : 0)) + "\r";
        case 7:
            return std::to_string(number_of(at(16, 5, 3)) * number_of(at(21, 4, 3)) + (wrong ? 1 : 0)) + "\r";
        default:
            return {};
    }
}

}  // namespace game_solver
