/*
 * Draws signed exponent texts, places them on the screen, converts them to and from numbers, and
 * judges typed answers. Exponent answers are compared as numbers, so their spelling does not
 * matter, while decimal answers are compared as texts after tidying. Nothing is kept between calls
 * except what the random generator and the console hold.
 */
#include "exercises/power_texts.h"

#include "kit/console.h"
#include "kit/screen_kit.h"

using namespace kit;

std::string draw_exponent_text(char plus_sign) {
    const int n = random(6);
    const int s = random(2);
    const char sign = n == 0 ? ' ' : (s == 0 ? '-' : plus_sign);
    return std::string{sign, static_cast<char>('0' + n)};
}

void write_exponent(int column, int row, const std::string& exponent) {
    write_at(!exponent.empty() && exponent[0] == '-' ? column : column - 1, row, exponent);
}

int whole_number_of(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == text.size()) return 0;
    int value = 0;
    for (; i < text.size(); ++i) {
        // The limit is tested before each further digit, so the value stays at or below 1000009
        // and cannot overflow an int.
        if (text[i] < '0' || text[i] > '9' || value > 100000) return 0;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string whole_number_text(int value) { return std::to_string(value); }

bool same_whole_number(const std::string& expected, const std::string& answer) {
    return whole_number_of(expected) == whole_number_of(answer);
}

namespace {

std::string tidy_decimal_answer(std::string answer) {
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
    // At least one character must follow the stem. For plain 1 the stem is "1,", so 1,00 passes
    // here and 1,05 fails on the last line.
    if (typed.size() <= stem.size() || typed.compare(0, stem.size(), stem) != 0) return false;
    return typed.find_first_not_of('0', stem.size()) == std::string::npos;
}
