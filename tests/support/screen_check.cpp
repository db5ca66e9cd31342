/*
 * Reads the console model back for tests and compares whole screens with files on disk. The cell
 * readers at the top work on the global console.screen, with columns and rows counted from 1,
 * while the snapshots and matches_golden take the model to read. matches_golden turns that model
 * into two texts, one of characters and one of colours, then either writes them as the goldens or
 * reads the stored pair and reports the first line that differs.
 */
#include "tests/support/screen_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kit/cp437.h"

using namespace kit;

#ifndef TUTOR_GOLDEN_DIR
#error "TUTOR_GOLDEN_DIR must name tests/golden"
#endif

// The text is cut at the right edge: with 80 columns, 5 cells from column 78 give three
// characters. The row isn't checked.
std::string text_at(int column, int row, int length) {
    std::string out;
    for (int x = column; x < column + length && x <= screen_columns; ++x)
        append_utf8(out, cp437_to_unicode(console.screen.at(x, row).ch));
    return out;
}

std::string row_text(int row) { return text_at(1, row, screen_columns); }

std::uint8_t attr_at(int column, int row) { return console.screen.at(column, row).attr; }

// cp437 leaves one byte per cell, so ╔, three bytes in UTF-8, is compared as one. Text that would
// run off the row fails before any read: 16 cells from column 66 would end at 81.
bool text_is_at(std::string_view utf8, int column, int row) {
    std::string bytes = cp437(utf8);
    if (column + static_cast<int>(bytes.size()) - 1 > screen_columns) return false;
    // Without the cast, codes above 127 would compare as negative numbers where char is signed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (console.screen.at(column + static_cast<int>(i), row).ch != static_cast<std::uint8_t>(bytes[i]))
            return false;
    return true;
}

// The blink bit isn't looked at: attributes 0x30 and 0xB0 both count as 0 on 3. No edge is checked
// here, so the caller keeps the run on the row.
bool colours_are(int column, int row, int length, int fg, int bg) {
    for (int x = column; x < column + length; ++x)
        if (fg_at(x, row) != fg || bg_at(x, row) != bg) return false;
    return true;
}

std::string snapshot_chars(const console_model& model) {
    std::string out;
    for (int row = 1; row <= screen_rows; ++row) {
        for (int col = 1; col <= screen_columns; ++col) append_utf8(out, cp437_to_unicode(model.at(col, row).ch));
        out += '\n';
    }
    return out;
}

std::string snapshot_colours(const console_model& model) {
    std::string out;
    // Two hex digits and the closing zero; an attribute is one byte, so FF is the largest.
    char buf[4];
    for (int row = 1; row <= screen_rows; ++row) {
        for (int col = 1; col <= screen_columns; ++col) {
            std::snprintf(buf, sizeof buf, "%02X", model.at(col, row).attr);
            if (col > 1) out += ' ';
            out += buf;
        }
        out += '\n';
    }
    return out;
}

namespace {

// found tells a missing file from an empty one, as both give an empty string. Binary mode keeps
// line ends as stored, to match the '\n' of the snapshots.
std::string read_file(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string first_difference(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int line = 1;; ++line) {
        bool ha = static_cast<bool>(std::getline(a, la));
        bool hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb) return "no difference";
        // ha != hb catches a text that ends early, even where the other goes on with an empty
        // line.
        if (la != lb || ha != hb) return "line " + std::to_string(line) + "\n  golden: " + la + "\n  screen: " + lb;
    }
}

}  // namespace

::testing::AssertionResult matches_golden(const std::string& name, const console_model& model) {
    const std::string base = std::string(TUTOR_GOLDEN_DIR) + "/" + name;
    const std::string chars = snapshot_chars(model), colours = snapshot_colours(model);
    // Only the variable's presence counts, so even UPDATE_GOLDEN=0 rewrites.
    if (std::getenv("UPDATE_GOLDEN")) {
        // A golden is rewritten only where someone reads it before committing it.
        if (std::getenv("CI"))
            return ::testing::AssertionFailure()
                   << "UPDATE_GOLDEN is refused when CI is set: golden " << name << " left as it is";
        std::ofstream(base + ".chars", std::ios::binary) << chars;
        std::ofstream(base + ".colours", std::ios::binary) << colours;
        return ::testing::AssertionSuccess() << "golden " << name << " written";
    }
    bool found_chars = false, found_colours = false;
    std::string want_chars = read_file(base + ".chars", found_chars);
    std::string want_colours = read_file(base + ".colours", found_colours);
    if (!found_chars || !found_colours)
        return ::testing::AssertionFailure() << "no golden " << base << " (run with UPDATE_GOLDEN=1)";
    // Characters come first, so a screen wrong in both reports only those.
    if (want_chars != chars)
        return ::testing::AssertionFailure()
               << "characters differ from " << name << ": " << first_difference(want_chars, chars);
    if (want_colours != colours)
        return ::testing::AssertionFailure()
               << "colours differ from " << name << ": " << first_difference(want_colours, colours);
    return ::testing::AssertionSuccess();
}
