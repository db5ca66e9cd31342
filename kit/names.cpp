// Names compared in any letter case, and the pupil a name means.
#include "kit/names.h"

#include <algorithm>
#include <iterator>

#include "kit/case_folding_table.h"
#include "kit/cp437.h"
#include "kit/utf8.h"

namespace kit {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// The runs have to be sorted by their first code point: the binary search finds the first run that
// starts after the letter, which leaves the run just before it as the sole candidate.
char32_t folded_letter(char32_t code_point) {
    using case_folding::run;
    const auto* end = std::end(case_folding::runs);
    // The last run that starts at or before the code point.
    const auto* after = std::upper_bound(std::begin(case_folding::runs), end, code_point,
                                         [](char32_t c, const run& r) { return c < r.first; });
    // A code point below the first run has no run before it, and stepping back would read ahead of
    // the table.
    if (after == std::begin(case_folding::runs)) return code_point;
    const run& r = *(after - 1);
    // A run with step 2 folds every second code point: one that lies 3 past `r.first` leaves
    // remainder 1 and stays as it is.
    if (code_point > r.last || (code_point - r.first) % r.step != 0) return code_point;
    return static_cast<char32_t>(static_cast<std::int64_t>(code_point) + r.delta);
}

std::string folded_name(std::string_view name) {
    while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
    std::string out;
    out.reserve(name.size());
    utf8_decoder decoder;
    std::size_t start = 0;
    for (std::size_t k = 0; k < name.size();) {
        // Keeps the first byte of the sequence being decoded, so that bytes which turn out
        // malformed can be copied from there unchanged.
        if (!decoder.in_sequence()) start = k;
        const char c = name[k];
        if (!decoder.in_sequence() && is_blank(c)) {
            if (out.empty() || out.back() != ' ') out += ' ';
            ++k;
            continue;
        }
        switch (decoder.feed(static_cast<unsigned char>(c))) {
            case utf8_decoder::step::more:
                ++k;
                break;
            case utf8_decoder::step::character:
                ++k;
                append_utf8(out, folded_letter(decoder.character()));
                break;
            case utf8_decoder::step::malformed:
                ++k;
                out.append(name.substr(start, k - start));
                break;
            // `k` stays put: the byte that broke the sequence is no part of it and is examined
            // again on the next turn.
            case utf8_decoder::step::malformed_before_it:
                out.append(name.substr(start, k - start));
                break;
        }
    }
    if (decoder.cut_short()) out.append(name.substr(start));
    return out;
}

bool same_name(std::string_view a, std::string_view b) { return folded_name(a) == folded_name(b); }

// A whole-name match returns at once, even after first names were counted: with "Ana Silva" and
// "Ana", typing "ana" gives 1, while with "Ana Silva" and "Ana Costa" it gives -1.
int pupil_meant(const std::vector<std::string>& names, std::string_view typed) {
    const std::string wanted = folded_name(typed);
    if (wanted.empty()) return -1;
    int first_match = -1, first_matches = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string name = folded_name(names[k]);
        if (name == wanted) return static_cast<int>(k);
        if (name.substr(0, name.find(' ')) == wanted) first_match = static_cast<int>(k), ++first_matches;
    }
    return first_matches == 1 ? first_match : -1;
}

}  // namespace kit
