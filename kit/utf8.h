// UTF-8 from outside the program, one byte at a time: the keys a terminal
// sends, and the paths, names and system messages that go to a terminal.
//
// The decoder is strict. A lead byte says how many bytes its character has;
// those bytes make one sequence, and a sequence is malformed when a byte that
// is no continuation comes too early, or when its value is written longer
// than it needs (overlong), is a surrogate (U+D800-U+DFFF) or lies beyond
// U+10FFFF. A continuation byte without a lead, and the bytes F8-FF, are
// malformed sequences of one byte. Every malformed sequence is one unit, so
// that a key whose bytes are no UTF-8 is one key, and the key after it starts
// afresh.
#pragma once

#include <string>
#include <string_view>

namespace kit {

class utf8_decoder {
   public:
    enum class step {
        more,                // the sequence goes on: feed the next byte
        character,           // a character is complete: character()
        malformed,           // this byte ends a malformed sequence
        malformed_before_it  // the bytes before this one were a malformed sequence;
                             // this byte was not taken: feed it again
    };

    step feed(unsigned char byte);
    // The bytes of an unfinished sequence were all there is (the text ended,
    // no more key came): true when there were any, which then make one
    // malformed sequence. The decoder starts afresh either way.
    bool cut_short();
    // Whether a sequence has begun and is not finished.
    bool in_sequence() const { return length_ != 0; }
    char32_t character() const { return value_; }

   private:
    char32_t value_ = 0;
    int length_ = 0;  // bytes of the sequence begun, 0 between sequences
    int seen_ = 0;    // of them read so far
};

// `text` as it may go to a terminal: every control character (0-31, 127 and
// U+0080-U+009F) and every byte of a malformed sequence shown as \xHH, the
// rest (printable UTF-8) as it is. With `keep_line_ends` a line feed stays a
// line feed, for texts of several lines that the program itself laid out;
// text from outside (a link's target, a path, a name, a system message) that
// is to stay on its line is shown without.
std::string terminal_safe_text(std::string_view text, bool keep_line_ends = false);

}  // namespace kit
