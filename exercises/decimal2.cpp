// Exercise 2: writing a power of ten as a decimal number, level 2.
//
// A question is a two-digit factor (47, 05, 3,5 or 0,5) times 10^n with
// n = -5..5; the pupil types the value as a decimal number. The checker tidies
// the typed text and compares it with the plain decimal of the value and its
// spellings with trailing zeros after the comma.
#include <string>

#include "exercises/problems.h"
#include "kit/console.h"

namespace {

constexpr std::size_t longest_answer = 8;

char digit(int value) { return static_cast<char>('0' + value); }

// The value 10a + b times 10^p written by moving the comma, both digits kept.
std::string moved_comma_text(char a, char b, int p) {
    std::string text;
    if (p >= 0)
        text = std::string{a, b} + std::string(static_cast<std::size_t>(p), '0');
    else if (p == -1)
        text = std::string{a, ',', b};
    else
        text = "0," + std::string(static_cast<std::size_t>(-p - 2), '0') + a + b;
    if (text.size() > 1 && text[0] == '0' && text[1] != ',') text.erase(0, 1);
    return text;
}

int exponent_value(const std::string& exponent) {
    int n = exponent[1] - '0';
    return exponent[0] == '-' ? -n : n;
}

// The plain decimal D: no leading zeros but the one before a comma below 1,
// no trailing zeros after the comma, no comma for a whole number.
std::string plain_decimal(const std::string& exponent, const std::string& factor) {
    const bool tenths = factor.size() == 3;
    const char a = factor[0], b = factor[tenths ? 2 : 1];
    const int p = exponent_value(exponent) - (tenths ? 1 : 0);
    std::string digits = std::string{a, b};
    if (p >= 0) {
        digits += std::string(static_cast<std::size_t>(p), '0');
        digits.erase(0, digits.find_first_not_of('0'));
        return digits;
    }
    const std::size_t decimals = static_cast<std::size_t>(-p);
    if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - decimals);
    std::string fraction = digits.substr(digits.size() - decimals);
    whole.erase(0, whole.find_first_not_of('0'));
    if (whole.empty()) whole = "0";
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return fraction.empty() ? whole : whole + ',' + fraction;
}

std::string tidy_answer(std::string answer) {
    for (int k = 0; k < 6; ++k)
        if (!answer.empty() && answer[0] == '0' && (answer.size() < 2 || answer[1] != ',')) answer.erase(0, 1);
    if (!answer.empty() && answer.back() == ',') answer.pop_back();
    return answer;
}

}  // namespace

decimal2_problem make_decimal2_problem() {
    int a = random(15) + 1;
    int f = random(2);
    int b = random(10);
    if (a >= 10) a = 0;
    if (a == 0 && b == 0) b = random(9) + 1;
    int m = random(6);
    int s = random(2);

    decimal2_problem p;
    p.factor = f == 1 ? std::string{digit(a), digit(b)} : std::string{digit(a), ',', digit(b)};
    const char sign = m == 0 ? ' ' : (s == 0 ? '-' : '+');
    p.exponent = std::string{sign, digit(m)};
    const int n = s == 0 ? -m : m;
    p.expected = moved_comma_text(digit(a), digit(b), f == 1 ? n : n - 1);
    return p;
}

bool check_decimal2_answer(const std::string& exponent, const std::string& factor, const std::string& answer) {
    const std::string typed = tidy_answer(answer);
    const std::string d = plain_decimal(exponent, factor);
    if (typed == d) return true;
    if (typed.size() > longest_answer) return false;
    // D followed by a comma (when it has none) and one or more zeros.
    const std::string stem = d.find(',') == std::string::npos ? d + ',' : d;
    if (typed.size() <= stem.size() || typed.compare(0, stem.size(), stem) != 0) return false;
    return typed.find_first_not_of('0', stem.size()) == std::string::npos;
}
