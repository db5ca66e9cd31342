#include "exercises/power_texts.h"

#include "kit/console.h"

std::string draw_exponent_text(char plus_sign) {
    const int n = random(6);
    const int s = random(2);
    const char sign = n == 0 ? ' ' : (s == 0 ? '-' : plus_sign);
    return std::string{sign, static_cast<char>('0' + n)};
}

int whole_number_of(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == text.size()) return 0;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || value > 100000) return 0;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string whole_number_text(int value) { return std::to_string(value); }

bool same_whole_number(const std::string& expected, const std::string& answer) {
    return whole_number_of(expected) == whole_number_of(answer);
}
