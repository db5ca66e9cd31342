// The browser's key events: the page hands the DOM's `key` (any string a
// keyboard, an IME or a script makes) with its modifiers. Every one decodes to
// a key or to none, and a key is one the tutor knows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/web/web_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    web::key_modifiers modifiers;
    modifiers.shift = (data[0] & 1) != 0;
    modifiers.ctrl = (data[0] & 2) != 0;
    modifiers.alt = (data[0] & 4) != 0;
    modifiers.meta = (data[0] & 8) != 0;
    modifiers.alt_graph = (data[0] & 16) != 0;
    const std::string_view key(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto got = web::decode_dom_key(key, modifiers);
    if (got && got->code == 0 && got->scan == 0) std::abort();
    return 0;
}
