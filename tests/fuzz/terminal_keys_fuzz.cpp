// What the terminal hands the tutor: typed characters (any code point) and
// curses key codes. Every one decodes to a key or to none, and a key is one
// the tutor knows: a character code, or 0 with a scan code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/keymap.h"

namespace {

void check(const std::optional<kit::key_stroke>& key) {
    if (key && key->code == 0 && key->scan == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        std::uint32_t value;
        std::memcpy(&value, data + at, 4);
        check(decode_typed_char(static_cast<char32_t>(value)));
        check(decode_function_key(static_cast<int>(value)));
    }
    return 0;
}
