// A table's bytes as text of hex digits (two a byte, lower case), as the
// class server and its clients send them, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit {

std::string hex_of(const std::vector<std::uint8_t>& bytes);
// Nothing when `hex` is not an even run of hex digits (either case).
std::optional<std::vector<std::uint8_t>> bytes_of_hex(const std::string& hex);

}  // namespace kit
