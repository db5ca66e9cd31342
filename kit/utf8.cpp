/*
 * Decodes UTF-8 one byte at a time and uses that decoder to make text printable on a terminal. The
 * decoder's state lasts between calls: length_ is nonzero exactly while a sequence is open, and
 * value_ gathers its bits. terminal_safe_text feeds it each byte, remembers where the open
 * sequence began, and copies or escapes that whole span once the decoder has judged it.
 */
#include "kit/utf8.h"

namespace kit {

utf8_decoder::step utf8_decoder::feed(unsigned char byte) {
    if (length_ == 0) {
        value_ = byte;
        if (byte < 0x80) return step::character;
        // A continuation byte with no lead, or a byte that leads nothing.
        if (byte < 0xC0 || byte >= 0xF8) return step::malformed;
        length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
        // gives 0x2, then 0x82, then 0x20AC.
        value_ = byte & (0x7Fu >> length_);
        seen_ = 1;
        return step::more;
    }
    if ((byte & 0xC0) != 0x80) {
        // Closing the sequence here lets the same byte be fed again as a first byte, so the
        // caller's loop cannot stall on it.
        length_ = 0;
        return step::malformed_before_it;
    }
    value_ = (value_ << 6) | (byte & 0x3Fu);
    if (++seen_ < length_) return step::more;
    // The least value that needs this many bytes.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const int length = length_;
    length_ = 0;
    // Range faults show only once the value is whole: C0 80 decodes to 0, below the 0x80 that two
    // bytes require.
    if (value_ < least[length] || (value_ >= 0xD800 && value_ <= 0xDFFF) || value_ > 0x10FFFF) return step::malformed;
    return step::character;
}

bool utf8_decoder::cut_short() {
    const bool begun = length_ != 0;
    length_ = 0;
    return begun;
}

namespace {

bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

void append_escaped(std::string& out, std::string_view bytes) {
    constexpr char digits[] = "0123456789abcdef";
    for (char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside the
        // digits.
        const auto b = static_cast<unsigned char>(c);
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
}

}  // namespace

std::string terminal_safe_text(std::string_view text, bool keep_line_ends) {
    std::string out;
    out.reserve(text.size());
    utf8_decoder decoder;
    std::size_t start = 0;  // where the sequence being decoded began
    std::size_t i = 0;
    while (i < text.size()) {
        if (!decoder.in_sequence()) start = i;
        switch (decoder.feed(static_cast<unsigned char>(text[i]))) {
            case utf8_decoder::step::more:
                ++i;
                break;
            case utf8_decoder::step::character: {
                const char32_t c = decoder.character();
                const std::string_view bytes = text.substr(start, i + 1 - start);
                // The character is tested but its bytes are escaped: C2 9B is U+009B and comes out
                // as \xc2\x9b.
                if (is_control(c) && !(keep_line_ends && c == U'\n'))
                    append_escaped(out, bytes);
                else
                    out += bytes;
                ++i;
                break;
            }
            case utf8_decoder::step::malformed:
                append_escaped(out, text.substr(start, i + 1 - start));
                ++i;
                break;
            case utf8_decoder::step::malformed_before_it:
                append_escaped(out, text.substr(start, i - start));
                break;  // the byte at i starts afresh
        }
    }
    if (decoder.cut_short()) append_escaped(out, text.substr(start));
    return out;
}

}  // namespace kit
