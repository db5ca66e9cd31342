// Exercise 5: multiplying with the square root of ten.
//
// A question is V10 x 10^n or 10^n x V10 (n = -5..5); the pupil types the
// exponent of the product, n + 0,5, as a decimal number with a comma. The
// generator works in tenths: the ordinary factor's exponent times ten plus the
// five tenths of the root gives the answer in tenths.
#include <cmath>
#include <string>

#include "exercises/problems.h"
#include "kit/console.h"

namespace {

// A whole number of tenths (one digit before the comma at most) as a decimal
// text of 4 characters: 5 -> "0,5 ", -5 -> "-0,5", -25 -> "-2,5", 30 -> "3,0 ".
std::string tenths_text(const std::string& tenths) {
    if (tenths.size() == 1) return "0,5 ";
    if (tenths[0] == '-' && tenths.size() == 2) return std::string("-0,") + tenths[1];
    if (tenths[0] == '-') return std::string("-") + tenths[1] + ',' + tenths[2];
    return std::string(1, tenths[0]) + ',' + tenths[1] + ' ';
}

// Drops ",0" from a whole exponent: "-3,0" -> "-3", "3,0 " -> "3 ".
std::string drop_zero_tenths(std::string text) {
    if (text[0] == '-' && text.size() >= 4 && text[3] == '0')
        text.erase(2, 2);
    else if (text.size() >= 3 && text[2] == '0')
        text.erase(1, 2);
    return text;
}

std::string without_leading_blanks(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Commas count as the decimal point; plus signs and blanks are dropped;
// missing digits count as 0.
double read_decimal(const std::string& text) {
    bool negative = false;
    double whole = 0.0, fraction = 0.0, scale = 1.0;
    bool after_point = false;
    for (char ch : text) {
        if (ch == '+' || ch == ' ') continue;
        if (ch == '-') {
            negative = true;
        } else if (ch == ',' || ch == '.') {
            after_point = true;
        } else if (ch >= '0' && ch <= '9') {
            if (after_point) {
                scale /= 10.0;
                fraction += (ch - '0') * scale;
            } else {
                whole = whole * 10.0 + (ch - '0');
            }
        }
    }
    double value = whole + fraction;
    return negative ? -value : value;
}

}  // namespace

root_problem make_root_problem() {
    std::string mark[2] = {" ", " "};
    std::string provisional[2];
    for (int k = 0; k < 2; ++k) {
        int m = random(6);
        int s = random(2);
        int v = random(2);
        char sign = (s == 0 && m != 0) ? '-' : ' ';
        provisional[k] = std::string(1, sign) + static_cast<char>('0' + m);
        if (k == 0 && v == 1) mark[0] = "V";
        if (k == 1 && mark[0] != "V") mark[1] = "V";
    }
    const int root = mark[0] == "V" ? 0 : 1;

    // In tenths: the ordinary exponent times ten, the root's five tenths.
    std::string tenths[2];
    for (int k = 0; k < 2; ++k) tenths[k] = k == root ? std::string("5") : provisional[k] + '0';
    const int sum = std::stoi(tenths[0]) + std::stoi(tenths[1]);

    root_problem p;
    p.mark1 = mark[0];
    p.mark2 = mark[1];
    p.expected = tenths_text(std::to_string(sum));
    std::string exponent[2];
    for (int k = 0; k < 2; ++k)
        exponent[k] =
            k == root ? std::string(4, ' ') : drop_zero_tenths(tenths_text(without_leading_blanks(tenths[k])));
    p.exponent1 = exponent[0];
    p.exponent2 = exponent[1];
    return p;
}

bool check_root_answer(const std::string& expected, const std::string& answer) {
    return std::fabs(read_decimal(expected) - read_decimal(answer)) < 0.000001;
}
