// Code page 437: the character set of the console model.
//
// Every cell of the screen holds one code page 437 byte. Texts in the source
// are UTF-8 and are turned into code page 437 here; the terminal shows each
// byte as the Unicode glyph of this table (codes 1-31 as their pictures, 0 as
// a blank), so no byte that came from a file or a key is ever a control code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The Unicode code point that shows code page 437 byte `code`.
char32_t cp437_to_unicode(std::uint8_t code);

// The code page 437 byte for a Unicode code point, if it has one.
// ASCII maps to itself (the control codes too); pictures map back to 1-31.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

// A UTF-8 text as code page 437 bytes; characters without a code become '?'.
std::string cp437(std::string_view utf8);

// A code page 437 text as UTF-8, every byte drawn as its glyph.
std::string cp437_to_utf8(std::string_view bytes);

// A code page 437 text as a UTF-8 text job for a printer: every character as
// its glyph, the line ends (13, 10) as they are, and the other control codes
// (0-31 and 127) left out. The old printer took those as commands (the byte
// 1 before the printout's date was one) and printed nothing for them; a text
// job would print them as pictures or garbage.
std::string cp437_to_print_text(std::string_view bytes);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace kit
