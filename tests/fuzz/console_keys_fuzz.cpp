// The Windows console's key records, every field as ReadConsoleInputW may
// fill it: each decodes to a key or to none, and a key is one the tutor knows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/windows/console_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t record_size = 1 + 2 + 2 + 2 + 2 + 4;
    for (std::size_t at = 0; at + record_size <= size; at += record_size) {
        const std::uint8_t* p = data + at;
        KEY_EVENT_RECORD event{};
        event.bKeyDown = (p[0] & 1) != 0;
        std::memcpy(&event.wRepeatCount, p + 1, 2);
        std::memcpy(&event.wVirtualKeyCode, p + 3, 2);
        std::memcpy(&event.wVirtualScanCode, p + 5, 2);
        std::memcpy(&event.uChar.UnicodeChar, p + 7, 2);
        std::memcpy(&event.dwControlKeyState, p + 9, 4);
        const auto got = decode_key_event(event);
        if (got && got->code == 0 && got->scan == 0) std::abort();
    }
    return 0;
}
