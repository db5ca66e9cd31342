// The high-score file pfile.dat: ten records of 258 bytes, best first.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr const char* high_score_file_name = "pfile.dat";
constexpr int score_record_size = 258;

struct score_record {
    std::uint16_t score = 0;
    std::string name;  // code page 437, 0..255 characters
};

using high_score_table = std::array<score_record, 10>;
