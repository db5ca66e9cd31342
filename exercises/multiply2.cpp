// Exercise 4: multiplying, level 2.
//
// A question is F1.10^E1 x F2.10^E2 with single-digit or tenth factors that
// may be negative. The pupil answers with a factor and an exponent; every
// pair whose exponent lies within 3 of E1 + E2 and whose value equals the
// product counts. The checker compares reals, not texts.
#include <cmath>
#include <string>

#include "exercises/problems.h"
#include "kit/console.h"

namespace {

std::string digit_text(int digit) { return std::string(1, static_cast<char>('0' + digit)); }

std::string make_exponent() {
    int m = random(6);
    int s = random(2);
    char sign = (s == 1 && m != 0) ? '-' : ' ';
    return sign + digit_text(m);
}

std::string make_factor() {
    int a = random(15);
    random(3);  // drawn, never used
    int c = random(9) + 1;
    int d = random(5);
    int e = random(3);
    if (a >= 10) a = 0;
    std::string sign = d == 0 ? "-" : " ";
    if (a != 0) return sign + digit_text(a);
    if (e == 2) return sign + "0," + digit_text(c);
    int f = random(9) + 1;
    return sign + digit_text(f);
}

void conversion_failed(const char* function) {
    write_text(std::string("Fout opgetreden in function ") + function);
    write_line_end();
}

// Leading blanks, an optional sign, then the digits; `pos` ends after the digits.
std::size_t skip_blanks_and_sign(const std::string& text, bool& negative) {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) return text.size();
    negative = false;
    if (text[pos] == '-' || text[pos] == '+') {
        negative = text[pos] == '-';
        ++pos;
    }
    return pos;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

multiply2_problem make_multiply2_problem() {
    multiply2_problem p;
    p.e1 = make_exponent();
    p.e2 = make_exponent();
    p.f1 = make_factor();
    p.f2 = make_factor();
    if (p.f1.size() > 2 && p.f2.size() > 2) {
        int g = random(9) + 1;
        p.f1 = p.f2.substr(0, 1) + digit_text(g);
    }
    return p;
}

double str_real(const std::string& text) {
    std::string t = text;
    for (char& ch : t) {
        if (ch == ',') ch = '.';
        if (ch == '+') ch = ' ';
    }
    bool negative = false;
    std::size_t pos = skip_blanks_and_sign(t, negative);
    double value = 0.0;
    bool digits = false, point = false;
    for (; pos < t.size() && is_digit(t[pos]); ++pos) {
        value = value * 10.0 + (t[pos] - '0');
        digits = true;
    }
    if (pos < t.size() && t[pos] == '.') {
        point = true;
        double scale = 1.0;
        for (++pos; pos < t.size() && is_digit(t[pos]); ++pos) {
            scale /= 10.0;
            value += (t[pos] - '0') * scale;
        }
    }
    if ((!digits && !point) || pos != t.size()) {
        conversion_failed("str_real");
        return 0.0;
    }
    return negative ? -value : value;
}

std::int16_t str_integer(const std::string& text) {
    std::string t = text;
    for (char& ch : t)
        if (ch == '+') ch = ' ';
    bool negative = false;
    std::size_t pos = skip_blanks_and_sign(t, negative);
    long value = 0;
    bool digits = false;
    for (; pos < t.size() && is_digit(t[pos]) && value <= 32768; ++pos) {
        value = value * 10 + (t[pos] - '0');
        digits = true;
    }
    if (negative) value = -value;
    if (!digits || pos != t.size() || value > 32767 || value < -32768) {
        conversion_failed("str_integer");
        return 0;
    }
    return static_cast<std::int16_t>(value);
}

bool close_enough(double x, double y) { return std::fabs(x - y) < 1e-7; }

multiply2_verdict check_multiply2_answer(const std::string& f1, const std::string& f2, const std::string& e1,
                                         const std::string& e2, const std::string& typed_factor,
                                         const std::string& typed_exponent) {
    multiply2_verdict verdict{};
    const int s = str_integer(e1) + str_integer(e2);
    verdict.re = (s < 0 ? "" : " ") + std::to_string(s);

    const double p = str_real(f1) * str_real(f2);
    const long d = std::lround(p * 10.0);
    std::string t = std::to_string(d);
    if (t.back() == '0') {
        t.pop_back();
        verdict.rf = t[0] == '-' ? t : " " + t;
    } else if (t.size() == 1) {
        verdict.rf = " 0," + t;
    } else if (t.size() == 2 && t[0] == '-') {
        verdict.rf = "-0," + t.substr(1);
    } else {
        // Two digits, or a minus sign and two digits: a comma before the last digit.
        verdict.rf = t.substr(0, t.size() - 1) + ',' + t.back();
    }

    const double a = str_real(typed_factor);
    const int f = str_integer(typed_exponent);
    const int shift = f - s;
    if (shift < -3 || shift > 3) return verdict;
    static constexpr double powers[] = {1.0, 10.0, 100.0, 1000.0};
    const double value = shift >= 0 ? a * powers[shift] : a / powers[-shift];
    verdict.right = close_enough(p, value);
    return verdict;
}
