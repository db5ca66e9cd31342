/*
 * Converts bytes to hex digits and back, high digit first in both directions, so the output of
 * hex_of reads back to the same bytes.
 */
#include "kit/hex_text.h"

namespace kit {

std::string hex_of(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::optional<std::vector<std::uint8_t>> bytes_of_hex(const std::string& hex) {
    // An empty text passes and gives an empty vector, which is distinct from nullopt.
    if (hex.size() % 2) return std::nullopt;
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int high = value(hex[k]), low = value(hex[k + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The checked digits are 0 to 15, so the sum fits a byte: "a7" gives 10 * 16 + 7 = 167.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace kit
