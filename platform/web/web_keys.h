// The keyboard table of the browser: a keydown event, as the old keyboard
// gave it.
//
// The page hands over the event's `key` (its name, such as "ArrowUp", or the
// character typed, such as "é") and its modifiers. The same keys come back as
// on the terminal: a character code, or 0 with the scan code of an extended
// key. Keys held with Ctrl, Alt or Meta (but not AltGr, which types
// characters) are no keys of ours: they stay the browser's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/device.h"

namespace web {

struct key_modifiers {
    bool shift = false, ctrl = false, alt = false, meta = false, alt_graph = false;
};

std::optional<kit::key_stroke> decode_dom_key(std::string_view key, key_modifiers modifiers);

}  // namespace web
