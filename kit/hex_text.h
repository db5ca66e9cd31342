// A table's bytes as text of hex digits (two a byte, lower case), as the
// class server and its clients send them, and back.
#pragma once

#include <optional>
#include <string>

#include "kit/store.h"

namespace kit {

std::string hex_of(const table_bytes& bytes);
// Nothing when `hex` is not an even run of hex digits (either case).
std::optional<table_bytes> bytes_of_hex(const std::string& hex);

}  // namespace kit
