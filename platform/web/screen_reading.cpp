#include "platform/web/screen_reading.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "kit/cp437.h"

namespace web {

namespace reading {

constexpr int columns = screen_frame::width, rows = screen_frame::height;

// A word of a row: its columns (from 0) and what is said for it.
struct piece {
    int first = 0, last = 0;
    std::string text;  // UTF-8
    bool raw = false;  // as on the screen yet: it may still be an exponent
    bool box = false;  // lines of a box or a brace
    bool bar = false;  // a fraction's bar
};

// The characters of the screen, row by row from 0.
struct grid {
    std::array<char32_t, columns * rows> cells{};
    char32_t& at(int r, int c) { return cells[static_cast<std::size_t>(r * columns + c)]; }
    char32_t at(int r, int c) const { return cells[static_cast<std::size_t>(r * columns + c)]; }
};

bool is_block(char32_t c) { return c == U'\u2588' || c == U'\u2580' || c == U'\u2584'; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The letters of the block alphabet, row by row from the top, each row
// without its trailing blanks.
struct block_letter {
    char letter;
    std::array<std::string_view, 4> rows;
};
// clang-format off
constexpr block_letter block_letters[] = {
    {'A', {"▄▀▀▀▄", "█   █", "█▀▀▀█", "█   █"}},
    {'E', {"█▀▀▀", "█▄▄", "█", "█▄▄▄"}},
    {'I', {"▀█▀", " █", " █", "▄█▄"}},
    {'K', {"█  █", "█▄▀", "█▀▄", "█  █"}},
    {'L', {"█", "█", "█", "█▄▄▄"}},
    {'N', {"█▄  █", "█▀▄ █", "█ ▀▄█", "█  ▀█"}},
    {'O', {"▄▀▀▀▄", "█   █", "█   █", "▀▄▄▄▀"}},
    {'R', {"█▀▀▀▄", "█▄▄▄▀", "█ ▀▄", "█   █"}},
    {'S', {"▄▀▀▀", "▀▄▄", "   █", "▄▄▄▀"}},
    {'T', {"▀▀█▀▀", "  █", "  █", "  █"}},
    {'V', {"█   █", "█   █", "▀▄ ▄▀", "  █"}},
};
// clang-format on

std::string trimmed_right(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The word that rows `top`..`top`+3 spell in block letters from column
// `first` to `last`, or nothing when a letter is none of the alphabet's.
std::optional<std::string> block_word(const grid& g, int top, int first, int last) {
    std::string word;
    int column = first;
    while (column <= last) {
        auto inked = [&](int c) {
            for (int r = top; r < top + 4; ++r)
                if (is_block(g.at(r, c))) return true;
            return false;
        };
        if (!inked(column)) {
            ++column;
            continue;
        }
        int end = column;
        while (end + 1 <= last && inked(end + 1)) ++end;
        std::vector<std::string> shape;
        for (int r = top; r < top + 4; ++r) {
            std::string cells;
            for (int c = column; c <= end; ++c) kit::append_utf8(cells, g.at(r, c));
            shape.push_back(trimmed_right(cells));
        }
        const auto known = std::find_if(std::begin(block_letters), std::end(block_letters), [&](const block_letter& l) {
            return std::equal(shape.begin(), shape.end(), l.rows.begin());
        });
        if (known == std::end(block_letters)) return std::nullopt;
        word += known->letter;
        column = end + 1;
    }
    return word;
}

// Finds the words in block letters: bands of exactly four rows with block
// cells. Each word goes to `found` at its band's first row; the cells are
// blanked. Bands that spell nothing are blanked too (a filled box, a bar).
void read_block_words(grid& g, std::vector<std::vector<piece>>& found) {
    auto has_blocks = [&](int r) {
        for (int c = 0; c < columns; ++c)
            if (is_block(g.at(r, c))) return true;
        return false;
    };
    std::optional<int> last_word_row;
    int last_band_end = -10;
    for (int top = 0; top < rows;) {
        if (!has_blocks(top)) {
            ++top;
            continue;
        }
        int bottom = top;
        while (bottom + 1 < rows && has_blocks(bottom + 1)) ++bottom;
        if (bottom - top == 3) {
            int first = columns, last = -1;
            for (int r = top; r <= bottom; ++r)
                for (int c = 0; c < columns; ++c)
                    if (is_block(g.at(r, c))) first = std::min(first, c), last = std::max(last, c);
            if (const auto word = block_word(g, top, first, last)) {
                // A word's letters go on in the band right under it.
                if (last_word_row && top - last_band_end <= 3) {
                    found[static_cast<std::size_t>(*last_word_row)].back().text += *word;
                } else {
                    found[static_cast<std::size_t>(top)].push_back({first, last, *word});
                    last_word_row = top;
                }
                last_band_end = bottom;
            }
        }
        for (int r = top; r <= bottom; ++r)
            for (int c = 0; c < columns; ++c)
                if (is_block(g.at(r, c))) g.at(r, c) = U' ';
        top = bottom + 1;
    }
}

bool exponent_character(char32_t c) {
    return is_digit(c) || c == U'-' || c == U'+' || c == U',' || c == U'?' || c == U'n' || c == U'x' || c == U'\u00bd';
}

bool exponent_word(const std::u32string_view word) {
    return word.size() <= 6 && std::all_of(word.begin(), word.end(), exponent_character);
}

// An exponent in words: "-4" is "minus 4", "3+2" "(3 plus 2)".
std::string spoken_exponent(const std::string& exponent) {
    std::string out;
    int operators = 0;
    for (std::size_t i = 0; i < exponent.size(); ++i) {
        const char c = exponent[i];
        const std::string_view word = c == '-' ? "minus" : c == '+' ? "plus" : c == 'x' ? "times" : "";
        if (word.empty()) {
            if (c != ' ') out += c;
            continue;
        }
        if (i > 0) ++operators;
        if (!out.empty() && out.back() != ' ') out += ' ';
        out += word;
        out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return operators > 0 ? "(" + out + ")" : out;
}

// A word of a row in words: x is times, the dot between a number and 10
// is times, V before a number the square root.
std::string spoken_word(const std::string& word) {
    if (word == "x") return "times";
    std::string out;
    std::size_t i = 0;
    if (word.size() > 1 && word[0] == 'V' && is_digit(static_cast<unsigned char>(word[1]))) {
        out = "the square root of ";
        i = 1;
    }
    const auto number = [&](std::size_t k) { return is_digit(static_cast<unsigned char>(word[k])) || word[k] == '?'; };
    for (; i < word.size(); ++i) {
        const char c = word[i];
        const bool before_number = i + 1 < word.size() && number(i + 1);
        const bool after_number = i > 0 && number(i - 1);
        if (c == '.' && before_number && (after_number || i == 0)) {
            if (!out.empty()) out += ' ';
            out += "times ";
        } else if (c == '.' && word.compare(i, 3, "...") == 0 && after_number) {
            out += " ... ";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The words of row `r` (runs of characters other than blanks).
std::vector<piece> row_pieces(const grid& g, int r) {
    std::vector<piece> out;
    for (int c = 0; c < columns;) {
        if (g.at(r, c) == U' ') {
            ++c;
            continue;
        }
        piece p{c, c, {}};
        std::u32string_view cells(&g.cells[static_cast<std::size_t>(r * columns + c)], 0);
        // (A bracket's corner may touch its exponent: ┐-4.)
        while (c < columns && g.at(r, c) != U' ' && !(c > p.first && g.at(r, c - 1) == U'\u2510'))
            kit::append_utf8(p.text, g.at(r, c++));
        p.last = c - 1;
        cells = std::u32string_view(cells.data(), static_cast<std::size_t>(p.last - p.first + 1));
        p.raw = exponent_word(cells);
        p.box = std::all_of(cells.begin(), cells.end(), [](char32_t k) { return k >= U'\u2500' && k <= U'\u257f'; }) ||
                std::any_of(cells.begin(), cells.end(), [](char32_t k) {
                    return k == U'\u2514' || k == U'\u2518' || k == U'\u250c' || k == U'\u2510';
                });
        p.bar = cells.size() >= 2 && std::all_of(cells.begin(), cells.end(), [](char32_t k) { return k == U'\u2500'; });
        if (!p.raw) p.text = spoken_word(p.text);
        out.push_back(std::move(p));
    }
    return out;
}

bool blank(const grid& g, int r, int first, int last) {
    for (int c = std::max(first, 0); c <= std::min(last, columns - 1); ++c)
        if (g.at(r, c) != U' ') return false;
    return true;
}

// What is said for `p`, once it is no exponent.
std::string& said(piece& p) {
    if (p.raw) {
        p.text = spoken_word(p.text);
        p.raw = false;
    }
    return p.text;
}

class reader {
   public:
    explicit reader(const screen_frame& frame) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const frame_cell cell = frame.at(c + 1, r + 1);
                char32_t ch = kit::cp437_to_unicode(cell.ch);
                const bool star = (ch == U'\u00b7' || ch == U'.') && (cell.attr & 0x7F) == 1;
                const bool frame_line = ch >= U'\u2550' && ch <= U'\u256c';
                const bool shade = ch >= U'\u2591' && ch <= U'\u2593';
                if (star || frame_line || shade || ch == 0 || ch == U'\u00a0') ch = U' ';
                g.at(r, c) = ch;
            }
        read_block_words(g, lines);
        for (int r = 0; r < rows; ++r)
            for (piece& p : row_pieces(g, r)) line_at(r).push_back(std::move(p));
        for (auto& line : lines)
            std::sort(line.begin(), line.end(), [](const piece& a, const piece& b) { return a.first < b.first; });
    }

    std::vector<std::string> read() {
        for (int r = 0; r < rows; ++r) {
            read_bracket_exponents(r);
            if (r + 1 < rows) read_exponents(r);
        }
        read_fractions();
        std::vector<std::string> out;
        for (auto& line : lines) {
            std::string text;
            for (piece& p : line) {
                if (p.text.empty() || p.box) continue;
                if (!text.empty()) text += ' ';
                text += said(p);
            }
            if (!text.empty()) out.push_back(std::move(text));
        }
        return out;
    }

   private:
    piece* piece_ending_at(int r, int column) {
        for (piece& p : line_at(r))
            if (p.last == column) return &p;
        return nullptr;
    }
    piece* piece_at(int r, int column) {
        for (piece& p : line_at(r))
            if (p.first <= column && column <= p.last) return &p;
        return nullptr;
    }

    // Exponents on row r of the bases on row r + 1. An exponent may be
    // words apart by one blank ("2 x 3").
    void read_exponents(int r) {
        auto& line = line_at(r);
        for (std::size_t i = 0; i < line.size();) {
            std::size_t end = i;
            if (!line[i].raw) {
                ++i;
                continue;
            }
            while (end + 1 < line.size() && line[end + 1].first == line[end].last + 2 && line[end + 1].raw) ++end;
            const int first = line[i].first, last = line[end].last;
            std::string exponent;
            for (std::size_t k = i; k <= end; ++k) exponent += (k > i ? " " : "") + line[k].text;
            const bool has_value = std::any_of(exponent.begin(), exponent.end(),
                                               [](char c) { return c != '-' && c != '+' && c != 'x' && c != ' '; });
            // The base ends right before the exponent, or a 10 one blank
            // before it (a one-digit exponent in a field of two).
            piece* base = nullptr;
            if (first > 0 && blank(g, r + 1, first, last)) {
                base = piece_ending_at(r + 1, first - 1);
                if (base && !(is_digit(g.at(r + 1, first - 1)) || g.at(r + 1, first - 1) == U'?')) base = nullptr;
                if (!base && first > 2 && g.at(r + 1, first - 1) == U' ' && g.at(r + 1, first - 2) == U'0' &&
                    g.at(r + 1, first - 3) == U'1')
                    base = piece_ending_at(r + 1, first - 2);
            }
            if (!has_value || !base) {
                i = end + 1;
                continue;
            }
            said(*base) += " to the power " + spoken_exponent(exponent);
            base->last = last;
            line.erase(line.begin() + static_cast<std::ptrdiff_t>(i),
                       line.begin() + static_cast<std::ptrdiff_t>(end) + 1);
        }
    }

    // A bracket ┌ ┐ over │ rows and └ ┘, with its exponent after ┐ on the
    // top row: its last row between is its line, with ( and ).
    void read_bracket_exponents(int r) {
        for (int c = 0; c + 2 < columns; ++c) {
            if (g.at(r, c) != U'\u2510') continue;
            piece* exponent = piece_at(r, c + 1);
            if (!exponent) exponent = piece_at(r, c + 2);
            if (!exponent || exponent->first > c + 2 || !exponent->raw) continue;
            int left = c - 1;
            while (left >= 0 && g.at(r, left) != U'\u250c') --left;
            int bottom = r + 1;
            while (bottom < rows && g.at(bottom, c) == U'\u2502') ++bottom;
            if (left < 0 || bottom >= rows || bottom == r + 1 || g.at(bottom, c) != U'\u2518') continue;
            piece* open = piece_at(bottom - 1, left);
            piece* close = piece_at(bottom - 1, c);
            if (!open || !close || open->text != "\u2502" || close->text != "\u2502") continue;
            *open = {open->first, open->last, "("};
            *close = {close->first, close->last, ") to the power " + spoken_exponent(exponent->text)};
            auto& top = line_at(r);
            top.erase(std::find_if(top.begin(), top.end(), [&](const piece& p) { return &p == exponent; }));
        }
    }

    // The pieces of the nearest of rows r + step, r + 2 step that overlap
    // columns first..last, taken from their row.
    std::string take_part(int r, int step, int first, int last) {
        for (int d = 1; d <= 2; ++d) {
            const int row = r + d * step;
            if (row < 0 || row >= rows) break;
            auto& line = line_at(row);
            std::string part;
            for (auto p = line.begin(); p != line.end();) {
                if (p->first <= last && p->last >= first && !p->text.empty()) {
                    if (!part.empty()) part += ' ';
                    part += said(*p);
                    p = line.erase(p);
                } else {
                    ++p;
                }
            }
            if (!part.empty()) return part;
        }
        return {};
    }

    // The bars of ─, the shortest first, so that a fraction in a fraction
    // is read as the part of the longer bar's.
    void read_fractions() {
        for (;;) {
            piece* bar = nullptr;
            int bar_row = 0;
            for (int r = 0; r < rows; ++r)
                for (piece& p : line_at(r))
                    if (p.bar && (!bar || p.text.size() < bar->text.size())) bar = &p, bar_row = r;
            if (!bar) return;
            const int first = bar->first, last = bar->last;
            const std::string numerator = take_part(bar_row, -1, first, last);
            const std::string denominator = take_part(bar_row, 1, first, last);
            bar = piece_at(bar_row, first);
            const auto one_word = [](const std::string& t) { return t.find(' ') == std::string::npos; };
            piece fraction{bar->first, bar->last, {}};
            if (numerator.empty() || denominator.empty())
                fraction.text.clear();
            else if (one_word(numerator) && one_word(denominator))
                fraction.text = numerator + " over " + denominator;
            else
                fraction.text = "the fraction " + numerator + ", over " + denominator + ", end of fraction";
            auto& line = line_at(bar_row);
            line.erase(std::find_if(line.begin(), line.end(), [&](const piece& p) { return &p == bar; }));
            place(fraction, bar_row);
        }
    }

    // A fraction goes on its bar's row, or on the row next to it that has
    // more of the formula (a bar drawn below the row of its = signs).
    void place(piece fraction, int bar_row) {
        int best = bar_row;
        for (int r : {bar_row - 1, bar_row + 1})
            if (r >= 0 && r < rows && line_at(r).size() > line_at(best).size()) best = r;
        auto& line = line_at(best);
        line.insert(std::find_if(line.begin(), line.end(), [&](const piece& p) { return p.first > fraction.first; }),
                    std::move(fraction));
    }

    grid g{};
    std::vector<std::vector<piece>> lines = std::vector<std::vector<piece>>(rows);
    std::vector<piece>& line_at(int r) { return lines[static_cast<std::size_t>(r)]; }
};

}  // namespace reading

std::vector<std::string> spoken_lines(const screen_frame& frame) { return reading::reader(frame).read(); }

}  // namespace web
