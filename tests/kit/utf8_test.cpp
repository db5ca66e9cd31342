// The strict UTF-8 decoder of outside bytes (keys, paths, names, messages)
// and the text it makes safe for a terminal.
#include "kit/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace kit;

namespace {

// What the decoder makes of `bytes`, unit by unit: "U+00E9" for a character,
// "bad E4" for a malformed sequence with its bytes, as a reader of keys sees
// them when no more byte comes after the last.
std::vector<std::string> units_of(const std::string& bytes) {
    // Feeds one decoder byte by byte and keeps a copy of the bytes of the unfinished sequence,
    // because a malformed unit is named by its bytes. For E2 82 41 the first two bytes are
    // collected, the third reports the break before it, "bad E2 82" is stored, and 41 is fed again
    // to give "U+0041".
    std::vector<std::string> units;
    utf8_decoder decoder;
    std::string sequence;
    auto bad = [&] {
        std::string unit = "bad";
        for (char c : sequence) {
            // Just large enough for a space, two hex digits and the closing zero. The cast to
            // unsigned char below is needed, as a negative char would otherwise print as more than
            // two digits.
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(c));
            unit += hex;
        }
        units.push_back(unit);
        sequence.clear();
    };
    // The loop header does not advance i; each branch does so itself, except the one that feeds
    // the same byte again. The loop ends only if the decoder accepts or rejects that byte on its
    // own the second time.
    for (std::size_t i = 0; i < bytes.size();) {
        const char byte = bytes[i];
        switch (decoder.feed(static_cast<unsigned char>(byte))) {
            case utf8_decoder::step::more:
                sequence += byte;
                ++i;
                break;
            case utf8_decoder::step::character: {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(decoder.character()));
                units.push_back(name);
                sequence.clear();
                ++i;
                break;
            }
            // The byte itself belongs to the bad unit, so it is added before the unit is stored:
            // C0 AF becomes the single unit "bad C0 AF".
            case utf8_decoder::step::malformed:
                sequence += byte;
                bad();
                ++i;
                break;
            case utf8_decoder::step::malformed_before_it:
                bad();  // the same byte is fed again
                break;
        }
    }
    // Bytes still waiting at the end form one last bad unit, as with a lone E4.
    if (decoder.cut_short()) bad();
    return units;
}

using units = std::vector<std::string>;

}  // namespace

// A sequence with a forbidden value is read to its full length and then gives one unit: E0 80 AF
// is one bad unit, not three. F5 still counts as the lead of four bytes, while F8, FE and FF are
// each bad alone.
TEST(utf8_decoder, characters_and_every_malformed_form_each_make_one_unit) {
    struct decoder_case {
        const char* what;
        std::string bytes;
        units want;
    };
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // without the break, E4 and the key 9 would be read as one escape.
    const decoder_case cases[] = {
        {"ASCII", "A9", {"U+0041", "U+0039"}},
        {"two bytes", "\xC3\xA9", {"U+00E9"}},
        {"three bytes", "\xE2\x82\xAC", {"U+20AC"}},
        {"four bytes", "\xF0\x9F\x98\x80", {"U+1F600"}},
        {"the least of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", {"U+0080", "U+0800", "U+10000"}},
        {"next to the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {"U+D7FF", "U+E000"}},
        {"the last code point", "\xF4\x8F\xBF\xBF", {"U+10FFFF"}},
        {"a Latin-1 a-umlaut, then a key",
         "\xE4"
         "9",
         {"bad E4", "U+0039"}},
        {"a Latin-1 a-umlaut alone", "\xE4", {"bad E4"}},
        {"a lone continuation byte", "\x80x", {"bad 80", "U+0078"}},
        {"two stray continuation bytes", "\xBF\xBF", {"bad BF", "bad BF"}},
        {"overlong in two bytes",
         "\xC0\xAF"
         "A",
         {"bad C0 AF", "U+0041"}},
        {"overlong in two bytes, C1", "\xC1\xBF", {"bad C1 BF"}},
        {"overlong in three bytes", "\xE0\x80\xAF", {"bad E0 80 AF"}},
        {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", {"bad E0 9F BF"}},
        {"overlong in four bytes", "\xF0\x80\x80\xAF", {"bad F0 80 80 AF"}},
        {"a high surrogate",
         "\xED\xA0\x80"
         "1",
         {"bad ED A0 80", "U+0031"}},
        {"a low surrogate", "\xED\xBF\xBF", {"bad ED BF BF"}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {"bad F4 90 80 80"}},
        {"a lead beyond U+10FFFF", "\xF5\x80\x80\x80", {"bad F5 80 80 80"}},
        {"bytes that lead nothing",
         "\xF8\xFE\xFF"
         "a",
         {"bad F8", "bad FE", "bad FF", "U+0061"}},
        {"cut short by a key",
         "\xE2\x82"
         "A",
         {"bad E2 82", "U+0041"}},
        {"cut short by a lead", "\xC3\xC3\xA9", {"bad C3", "U+00E9"}},
        {"cut short by Esc", "\xF0\x9F\x1B", {"bad F0 9F", "U+001B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole lists, so an extra, missing or reordered unit fails too.
        EXPECT_EQ(units_of(c.bytes), c.want);
    }
}

TEST(utf8_decoder, terminal_safe_text_shows_control_bytes_and_keeps_printable_text) {
    struct safe_case {
        const char* what;
        // A string and not a char pointer, so that the row with a zero byte can give its length of
        // 3 and keep what follows the zero.
        std::string text;
        // Spares the line feed only; a carriage return in the same text still comes out as \x0d.
        bool keep_line_ends;
        std::string want;
    };
    // Bytes that are refused come out as a backslash, x and two small hex digits, one group for
    // each byte, so the well-formed C2 9B becomes \xc2\x9b. A backslash already in the text is not
    // doubled, so the result cannot be turned back into the original bytes with certainty.
    const safe_case cases[] = {
        {"a plain path", "/srv/class 7b/pfile.dat", false, "/srv/class 7b/pfile.dat"},
        {"printable UTF-8", "Größe 10² € \xF0\x9F\x98\x80", false, "Größe 10² € \xF0\x9F\x98\x80"},
        {"a window title", "\x1B]0;title\x07", false, "\\x1b]0;title\\x07"},
        {"clearing the screen", "x\x1B[2Jy", false, "x\\x1b[2Jy"},
        {"writing the clipboard", "\x1B]52;c;aGk=\x1B\\", false, "\\x1b]52;c;aGk=\\x1b\\"},
        {"a C1 control in UTF-8",
         "a\xC2\x9B"
         "2J",
         false, "a\\xc2\\x9b2J"},
        {"a raw C1 byte",
         "a\x9B"
         "2J",
         false, "a\\x9b2J"},
        {"tab, carriage return, delete", "a\tb\rc\x7F", false, "a\\x09b\\x0dc\\x7f"},
        {"a zero byte", std::string("a\0b", 3), false, "a\\x00b"},
        {"a line feed in a name", "one\ntwo", false, "one\\x0atwo"},
        {"line ends of a listing", "one\ntwo\n", true, "one\ntwo\n"},
        {"other controls in a listing", "one\x1B[2J\r\n", true, "one\\x1b[2J\\x0d\n"},
        {"a Latin-1 name", "M\xFCller", false, "M\\xfcller"},
        {"an overlong slash",
         "a\xC0\xAF"
         "b",
         false, "a\\xc0\\xafb"},
        {"a sequence cut off at the end", "abc\xE2\x82", false, "abc\\xe2\\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terminal_safe_text(c.text, c.keep_line_ends), c.want);
    }
}

// Whatever the bytes, what comes out is printable UTF-8: no control byte, no
// malformed sequence, and line feeds only where they were asked to stay.
TEST(utf8_decoder, terminal_safe_text_of_random_bytes_is_printable_utf8) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(26);
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 11, so the empty text is covered as well.
        std::string text(random() % 12, '\0');
        for (char& c : text) c = static_cast<char>(random() % 256);
        const bool keep = round % 2 == 0;
        const std::string safe = terminal_safe_text(text, keep);
        // A new decoder for each text, so that no unfinished sequence is carried over from the
        // round before.
        utf8_decoder check;
        for (char c : safe) {
            const utf8_decoder::step step = check.feed(static_cast<unsigned char>(c));
            ASSERT_TRUE(step == utf8_decoder::step::more || step == utf8_decoder::step::character);
            // The character is complete only at this step; after the earlier bytes of a sequence
            // there is nothing to check yet.
            if (step != utf8_decoder::step::character) continue;
            const char32_t ch = check.character();
            // Checks the decoded character and not the bytes: 9B is a legal second byte in many
            // characters, but C2 9B decodes to the control U+009B and has to fail.
            ASSERT_FALSE((ch < 0x20 && !(keep && ch == U'\n')) || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F))
                << static_cast<unsigned>(ch);
        }
        // A sequence that breaks off at the end gives only "more" steps in the loop, so it is
        // noticed here alone.
        ASSERT_FALSE(check.cut_short());
        // Printable text is left as it was.
        ASSERT_EQ(terminal_safe_text(safe, keep), safe);
    }
}
