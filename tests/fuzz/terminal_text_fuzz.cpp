// Bytes from outside the program on their way in and out of the terminal:
// the strict UTF-8 decoder of typed keys, and the text of paths, names and
// messages as the programs write it. Decoded characters are Unicode scalar
// values written the shortest way; the text written is printable UTF-8 with
// no control byte, the same when made safe twice, and printable UTF-8 stays
// as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/utf8.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// Whether `text` is whole UTF-8 with no control character (but line feeds
// where they may stay).
bool printable(std::string_view text, bool line_ends) {
    kit::utf8_decoder decoder;
    for (char c : text) {
        const kit::utf8_decoder::step step = decoder.feed(static_cast<unsigned char>(c));
        if (step == kit::utf8_decoder::step::more) continue;
        if (step != kit::utf8_decoder::step::character) return false;
        const char32_t ch = decoder.character();
        if (is_control(ch) && !(line_ends && ch == U'\n')) return false;
    }
    return !decoder.cut_short();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As keys: every byte is taken, or given back once to start afresh.
    kit::utf8_decoder keys;
    std::size_t units = 0;
    for (std::size_t i = 0; i < size;) {
        switch (keys.feed(data[i])) {
            case kit::utf8_decoder::step::more:
                ++i;
                break;
            case kit::utf8_decoder::step::character: {
                const char32_t c = keys.character();
                require(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
                ++units;
                ++i;
                break;
            }
            case kit::utf8_decoder::step::malformed:
                ++units;
                ++i;
                break;
            case kit::utf8_decoder::step::malformed_before_it:
                require(i > 0);
                ++units;
                break;
        }
    }
    if (keys.cut_short()) ++units;
    require(units <= size);

    for (const bool line_ends : {false, true}) {
        const std::string safe = kit::terminal_safe_text(bytes, line_ends);
        require(printable(safe, line_ends));
        require(kit::terminal_safe_text(safe, line_ends) == safe);
        if (printable(bytes, line_ends)) require(safe == bytes);
    }
    return 0;
}
