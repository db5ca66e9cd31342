// The problems on one line, for the record.
#include "exercises/problems.h"

namespace {

// A field of the problem without the blanks that place it on the screen.
std::string unblanked(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ') out += c;
    return out;
}

std::string power(const std::string& exponent) { return "10^" + unblanked(exponent); }

}  // namespace

std::string problem_text(const decimal1_problem& p) { return power(p.exponent); }

std::string problem_text(const decimal2_problem& p) {
    std::string factor = p.factor;
    // A leading zero of a whole factor is not shown.
    if (factor.size() > 1 && factor[0] == '0' && factor[1] != ',') factor.erase(0, 1);
    return factor + " x " + power(p.exponent);
}

std::string problem_text(const multiply1_problem& p) { return power(p.a) + " x " + power(p.b); }

std::string problem_text(const multiply2_problem& p) {
    return unblanked(p.f1) + " x " + power(p.e1) + " x " + unblanked(p.f2) + " x " + power(p.e2);
}

std::string problem_text(const root_problem& p) {
    return p.mark1 == "V" ? "V10 x " + power(p.exponent2) : power(p.exponent1) + " x V10";
}

std::string problem_text(const divide_problem& p) { return power(p.a) + " / " + power(p.b); }

std::string problem_text(const raise_problem& p) { return "(" + power(p.a) + ")^" + unblanked(p.b); }
