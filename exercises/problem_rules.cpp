// The problems of the seven exercises drawn from a seed and the answers
// judged: pure, no screen, so that the game on the console and the class
// server, which draws a game's problems again from its seed, share them.
#include <cmath>
#include <string>

#include "exercises/power_texts.h"
#include "exercises/problems.h"
#include "kit/random_draw.h"

using kit::draw_below;

// ---- exponent texts and whole numbers

std::string next_exponent_text(std::uint32_t& seed, char plus_sign) {
    const int n = draw_below(seed, 6);
    // Drawn even when n is 0, so that every exponent text costs two draws and the problems that
    // follow from the same seed stay the same.
    const int s = draw_below(seed, 2);
    const char sign = n == 0 ? ' ' : (s == 0 ? '-' : plus_sign);
    return std::string{sign, static_cast<char>('0' + n)};
}

int whole_number_of(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    bool negative = false;
    // The increment steps past the sign whichever it is; only a minus makes the result negative.
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == text.size()) return 0;
    int value = 0;
    for (; i < text.size(); ++i) {
        // The limit is tested before the multiplication, so `value` can reach 1000009 at most and
        // the int cannot overflow. A trailing blank is no digit and makes the whole text count as
        // 0.
        if (text[i] < '0' || text[i] > '9' || value > 100000) return 0;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string whole_number_text(int value) { return std::to_string(value); }

bool same_whole_number(const std::string& expected, const std::string& answer) {
    // Comparing values instead of texts lets "5", "+5" and "05" all match an expected "5".
    return whole_number_of(expected) == whole_number_of(answer);
}

namespace {

std::string tidy_decimal_answer(std::string answer) {
    // The zero before a comma stops the removal: "00,5" becomes "0,5" and the remaining rounds
    // change nothing. More than six surplus zeros are not all removed.
    for (int k = 0; k < 6; ++k)
        if (!answer.empty() && answer[0] == '0' && (answer.size() < 2 || answer[1] != ',')) answer.erase(0, 1);
    if (!answer.empty() && answer.back() == ',') answer.pop_back();
    return answer;
}

}  // namespace

bool is_accepted_decimal(const std::string& answer, const std::string& plain, std::size_t longest) {
    const std::string typed = tidy_decimal_answer(answer);
    if (typed == plain) return true;
    if (typed.size() > longest) return false;
    // The plain decimal, a comma when it has none, and one or more zeros.
    const std::string stem = plain.find(',') == std::string::npos ? plain + ',' : plain;
    // At least one character must follow the stem. With plain "100" the stem is "100,", so "100,0"
    // passes and "1000" does not; with plain "3,5" the stem is "3,5" itself and "3,50" passes.
    if (typed.size() <= stem.size() || typed.compare(0, stem.size(), stem) != 0) return false;
    return typed.find_first_not_of('0', stem.size()) == std::string::npos;
}

// ---- exercise 1

namespace {

// The length of "0,00001", the longest plain text here. "10000,0" still fits, but "100000,0" has 8
// characters and is refused.
constexpr std::size_t longest_decimal1_answer = 7;

// The plain decimal of 10^n: 1, 10 .. 100000, 0,1 .. 0,00001.
std::string power_of_ten_text(const std::string& exponent) {
    // For a negative n the digit 1 is the n-th decimal, so -n - 1 zeros come before it: -3 gives
    // "0,001".
    const int n = whole_number_of(exponent);
    if (n >= 0) return "1" + std::string(static_cast<std::size_t>(n), '0');
    return "0," + std::string(static_cast<std::size_t>(-n - 1), '0') + "1";
}

}  // namespace

decimal1_problem next_decimal1_problem(std::uint32_t& seed) {
    decimal1_problem p;
    p.exponent = next_exponent_text(seed, '+');
    p.expected = power_of_ten_text(p.exponent);
    return p;
}

bool check_decimal1_answer(const std::string& exponent, const std::string& answer) {
    // The plain decimal is worked out again from the exponent, so a caller needs to keep only that
    // text to judge an answer.
    return is_accepted_decimal(answer, power_of_ten_text(exponent), longest_decimal1_answer);
}

// ---- exercise 2

namespace {

// The length of a result such as "0,000047", from 4,7 x 10^-5.
constexpr std::size_t longest_decimal2_answer = 8;

char digit(int value) { return static_cast<char>('0' + value); }

// The value 10a + b times 10^p written by moving the comma, both digits kept.
std::string moved_comma_text(char a, char b, int p) {
    // With digits 3 and 5, p = 1 gives "350", p = -1 gives "3,5" and p = -3 gives "0,035". The
    // case p = -1 stands apart because the last form needs -p - 2 zeros, which would be negative.
    std::string text;
    if (p >= 0)
        text = std::string{a, b} + std::string(static_cast<std::size_t>(p), '0');
    else if (p == -1)
        text = std::string{a, ',', b};
    else
        text = "0," + std::string(static_cast<std::size_t>(-p - 2), '0') + a + b;
    // A first digit of 0 goes when another digit follows: 0 and 5 with p = 1 give "050" and then
    // "50", but "0,5" keeps its zero.
    if (text.size() > 1 && text[0] == '0' && text[1] != ',') text.erase(0, 1);
    return text;
}

// The plain decimal D: no leading zeros but the one before a comma below 1,
// no trailing zeros after the comma, no comma for a whole number.
std::string plain_decimal(const std::string& exponent, const std::string& factor) {
    // Three characters mean the form "3,5", two the form "35". The comma is left out of the digits
    // and made up for by lowering the power by one.
    const bool tenths = factor.size() == 3;
    const char a = factor[0], b = factor[tenths ? 2 : 1];
    const int p = whole_number_of(exponent) - (tenths ? 1 : 0);
    std::string digits = std::string{a, b};
    if (p >= 0) {
        digits += std::string(static_cast<std::size_t>(p), '0');
        // Relies on at least one digit not being 0, as `next_decimal2_problem` ensures; "00" would
        // be erased to an empty text.
        digits.erase(0, digits.find_first_not_of('0'));
        return digits;
    }
    const std::size_t decimals = static_cast<std::size_t>(-p);
    // Pads until one digit is left before the comma. For "35" with p = -3 it needs four digits, so
    // "0035" splits into "0" and "035", giving "0,035".
    if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - decimals);
    std::string fraction = digits.substr(digits.size() - decimals);
    whole.erase(0, whole.find_first_not_of('0'));
    if (whole.empty()) whole = "0";
    // When the fraction is all zeros the search finds nothing, and npos + 1 wraps to 0, so
    // everything is erased: "30" with p = -1 comes back as "3" without a comma.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return fraction.empty() ? whole : whole + ',' + fraction;
}

}  // namespace

decimal2_problem next_decimal2_problem(std::uint32_t& seed) {
    // Draws 1 to 15 and turns 10 to 15 into 0, so a first digit of 0 comes up more often than any
    // other digit.
    int a = draw_below(seed, 15) + 1;
    int f = draw_below(seed, 2);
    int b = draw_below(seed, 10);
    if (a >= 10) a = 0;
    // Avoids a factor of zero. This extra draw happens only when both digits are 0, so a problem's
    // number of draws depends on the seed; the order a, f, b, then the exponent must stay as it
    // is.
    if (a == 0 && b == 0) b = draw_below(seed, 9) + 1;

    decimal2_problem p;
    p.factor = f == 1 ? std::string{digit(a), digit(b)} : std::string{digit(a), ',', digit(b)};
    p.exponent = next_exponent_text(seed, '+');
    const int n = whole_number_of(p.exponent);
    // "3,5" is 35 tenths, hence one power less. With exponent "+2" the power is 1 and the text
    // "350".
    p.expected = moved_comma_text(digit(a), digit(b), f == 1 ? n : n - 1);
    return p;
}

bool check_decimal2_answer(const std::string& exponent, const std::string& factor, const std::string& answer) {
    // Judges against the shortest form, not the problem's `expected`. For "3,0" x 10^0 the latter
    // is "3,0", but the plain form is "3", so "3", "3,0" and "3,00" are all right.
    return is_accepted_decimal(answer, plain_decimal(exponent, factor), longest_decimal2_answer);
}

// ---- exercises 3, 6 and 7

multiply1_problem next_multiply1_problem(std::uint32_t& seed) {
    multiply1_problem p;
    p.a = next_exponent_text(seed, ' ');
    p.b = next_exponent_text(seed, ' ');
    // The blank sign is skipped on reading: " 3" and "-5" give "-2". Two exponents of -5..5 give a
    // sum in -10..10.
    p.expected = whole_number_text(whole_number_of(p.a) + whole_number_of(p.b));
    return p;
}

bool check_multiply1_answer(const std::string& expected, const std::string& answer) {
    return same_whole_number(expected, answer);
}

divide_problem next_divide_problem(std::uint32_t& seed) {
    divide_problem p;
    p.a = next_exponent_text(seed, ' ');
    p.b = next_exponent_text(seed, ' ');
    // The order counts here: " 3" and "-2" give "5", not "1".
    p.expected = whole_number_text(whole_number_of(p.a) - whole_number_of(p.b));
    return p;
}

bool check_divide_answer(const std::string& expected, const std::string& answer) {
    return same_whole_number(expected, answer);
}

raise_problem next_raise_problem(std::uint32_t& seed) {
    raise_problem p;
    p.a = next_exponent_text(seed, ' ');
    p.b = next_exponent_text(seed, ' ');
    // The product lies in -25..25, and a zero in either text gives "0" with no sign.
    p.expected = whole_number_text(whole_number_of(p.a) * whole_number_of(p.b));
    return p;
}

bool check_raise_answer(const std::string& expected, const std::string& answer) {
    return same_whole_number(expected, answer);
}

// ---- exercise 4

namespace {

std::string digit_text(int digit) { return std::string(1, static_cast<char>('0' + digit)); }

std::string next_multiply2_exponent(std::uint32_t& seed) {
    int m = draw_below(seed, 6);
    int s = draw_below(seed, 2);
    // A minus stands for s = 1 here but for s = 0 in `next_exponent_text`. Sharing one function
    // would change the problems a seed gives.
    char sign = (s == 1 && m != 0) ? '-' : ' ';
    return sign + digit_text(m);
}

std::string next_multiply2_factor(std::uint32_t& seed) {
    int a = draw_below(seed, 15);
    // Must stay although its result is dropped: without it every later draw from the seed would
    // shift.
    draw_below(seed, 3);  // drawn, never used
    int c = draw_below(seed, 9) + 1;
    int d = draw_below(seed, 5);
    int e = draw_below(seed, 3);
    // The values 10 to 14 join 0, so six of the fifteen draws lead to the branches below: a tenth
    // when e is 2, otherwise a fresh digit 1 to 9. No path yields a factor of 0.
    if (a >= 10) a = 0;
    std::string sign = d == 0 ? "-" : " ";
    if (a != 0) return sign + digit_text(a);
    if (e == 2) return sign + "0," + digit_text(c);
    int f = draw_below(seed, 9) + 1;
    return sign + digit_text(f);
}

// Leading blanks, an optional sign, then the digits; `pos` ends after the digits.
std::size_t skip_blanks_and_sign(const std::string& text, bool& negative) {
    std::size_t pos = text.find_first_not_of(' ');
    // `negative` is not set on this path, so callers give it a value beforehand. The returned size
    // tells them there is nothing left to read.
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

multiply2_problem next_multiply2_problem(std::uint32_t& seed) {
    multiply2_problem p;
    p.e1 = next_multiply2_exponent(seed);
    p.e2 = next_multiply2_exponent(seed);
    p.f1 = next_multiply2_factor(seed);
    p.f2 = next_multiply2_factor(seed);
    // More than two characters means a tenth, such as " 0,7". Two tenths would give hundredths,
    // which the judge's rounding to tenths cannot hold, so the first factor becomes a whole digit
    // with the second one's sign: "-0,3" and " 0,7" with g = 4 become " 4" and " 0,7".
    if (p.f1.size() > 2 && p.f2.size() > 2) {
        int g = draw_below(seed, 9) + 1;
        p.f1 = p.f2.substr(0, 1) + digit_text(g);
    }
    return p;
}

std::optional<double> real_of(const std::string& text) {
    std::string t = text;
    for (char& ch : t) {
        if (ch == ',') ch = '.';
        // A plus becomes a blank, which is skipped in front but breaks the number anywhere else.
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
    // The whole text must be used up, so "5 " and an empty text are refused. "5," reads as 5, and
    // a comma alone counts as 0.
    if ((!digits && !point) || pos != t.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::int16_t> integer_of(const std::string& text) {
    std::string t = text;
    for (char& ch : t)
        if (ch == '+') ch = ' ';
    bool negative = false;
    std::size_t pos = skip_blanks_and_sign(t, negative);
    long value = 0;
    bool digits = false;
    // Stopping once the value passes 32768 keeps it at 327689 or less, within a long of any size.
    // What was cut off is then refused, by the range test or by the characters left over.
    for (; pos < t.size() && is_digit(t[pos]) && value <= 32768; ++pos) {
        value = value * 10 + (t[pos] - '0');
        digits = true;
    }
    if (negative) value = -value;
    // Tested after the sign is applied, because -32768 is allowed and 32768 is not.
    if (!digits || pos != t.size() || value > 32767 || value < -32768) return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// Tenths have no exact binary form, so products that are equal on paper can differ in their last
// bits.
bool close_enough(double x, double y) { return std::fabs(x - y) < 1e-7; }

multiply2_verdict judge_multiply2_answer(const std::string& f1, const std::string& f2, const std::string& e1,
                                         const std::string& e2, const std::string& typed_factor,
                                         const std::string& typed_exponent) {
    // The empty braces set `right` to false, so the early return below means a wrong answer.
    multiply2_verdict verdict{};
    // Every text read in the order the checker reads them; one that is no
    // number counts as 0 and is named.
    const auto real = [&](const std::string& text) {
        const std::optional<double> value = real_of(text);
        if (!value) verdict.unread.emplace_back("str_real");
        return value.value_or(0.0);
    };
    const auto integer = [&](const std::string& text) {
        const std::optional<std::int16_t> value = integer_of(text);
        if (!value) verdict.unread.emplace_back("str_integer");
        return static_cast<int>(value.value_or(0));
    };
    const int s = integer(e1) + integer(e2);
    verdict.re = (s < 0 ? "" : " ") + std::to_string(s);

    const double p = real(f1) * real(f2);
    // Rounded, not cut off: a product of 2,1 may be held as slightly less, and cutting would give
    // 20 tenths instead of 21.
    const long d = std::lround(p * 10.0);
    std::string t = std::to_string(d);
    // A final 0 means a whole product: 240 tenths give " 24" and -240 give "-24". The other cases
    // give 5 as " 0,5", -5 as "-0,5", 21 as "2,1" and -21 as "-2,1".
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

    const double a = real(typed_factor);
    // Both typed texts are read before the exponent's distance is tested, so each unreadable one
    // is named in `unread` even when the answer is far off.
    const int f = integer(typed_exponent);
    const int shift = f - s;
    // This also keeps the index into `powers` within 0..3.
    if (shift < -3 || shift > 3) return verdict;
    static constexpr double powers[] = {1.0, 10.0, 100.0, 1000.0};
    // Brings the typed factor to the exponent s. For 24 x 10^3, a typed 2,4 and 4 give shift 1 and
    // 2,4 x 10 = 24; a typed 240 and 2 give shift -1 and 240 / 10 = 24.
    const double value = shift >= 0 ? a * powers[shift] : a / powers[-shift];
    verdict.right = close_enough(p, value);
    return verdict;
}

// ---- exercise 5

namespace {

// A whole number of tenths (one digit before the comma at most) as a decimal
// text of 4 characters: 5 -> "0,5 ", -5 -> "-0,5", -25 -> "-2,5", 30 -> "3,0 ".
std::string tenths_text(const std::string& tenths) {
    // The only one-character text that arrives is "5", the sum for an exponent of 0. That exponent
    // itself arrives as "00" and gives "0,0 ".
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
    // Less strict than `real_of`: a minus counts wherever it stands, other characters are passed
    // over, and no text is refused.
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

root_problem next_root_problem(std::uint32_t& seed) {
    std::string mark[2] = {" ", " "};
    std::string provisional[2];
    for (int k = 0; k < 2; ++k) {
        int m = draw_below(seed, 6);
        int s = draw_below(seed, 2);
        // Drawn in both rounds though only the first uses it, so a problem always takes six draws.
        int v = draw_below(seed, 2);
        char sign = (s == 0 && m != 0) ? '-' : ' ';
        provisional[k] = std::string(1, sign) + static_cast<char>('0' + m);
        if (k == 0 && v == 1) mark[0] = "V";
        // The second place gets the root exactly when the first did not, so one mark is "V" and
        // the other a blank. The exponent drawn for the root's place is dropped.
        if (k == 1 && mark[0] != "V") mark[1] = "V";
    }
    const int root = mark[0] == "V" ? 0 : 1;

    // In tenths: the ordinary exponent times ten, the root's five tenths.
    std::string tenths[2];
    for (int k = 0; k < 2; ++k) tenths[k] = k == root ? std::string("5") : provisional[k] + '0';
    // `stoi` skips the leading blank: " 30" and "5" give 35, shown as "3,5 ", while "-30" and "5"
    // give -25, shown as "-2,5".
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
