// The high-score file pfile.dat: ten records of 258 bytes, best first, no header.
//
// Record: score (unsigned 16-bit, little-endian), name length (1 byte),
// 255 bytes of name in code page 437. A record read from the file keeps all
// its 258 bytes, so one written back unchanged is the same bytes, those after
// the name included; a new record has zeros there.
// Pure: records and tables to bytes and back, the merge and the check of a
// table; the game's read-merge-write over the store is game/high_score_file.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr const char* high_score_file_name = "pfile.dat";
constexpr int score_record_size = 258;
constexpr int high_score_entries = 10;
constexpr int high_score_file_size = score_record_size * high_score_entries;

using record_bytes = std::array<std::uint8_t, score_record_size>;

struct score_record {
    std::uint16_t score = 0;
    std::string name;  // code page 437, 0..255 characters
    // The record's bytes as read from the file; a record made anew has none.
    std::optional<record_bytes> as_read{};
};

using high_score_table = std::array<score_record, high_score_entries>;

record_bytes encode_score_record(const score_record& record);
score_record decode_score_record(const record_bytes& bytes);

// The whole file for a table: 2580 bytes.
std::vector<std::uint8_t> encode_high_score_table(const high_score_table& table);
// The ten records at the start of `bytes` (the rest is ignored); false
// when the bytes end before the tenth record is whole.
bool decode_high_score_table(const std::vector<std::uint8_t>& bytes, high_score_table& table);

// Puts the player into the table before the first entry with a lower
// score, the last one dropping out; false when the score is too low to get
// in (the table is then as it was).
bool merge_player(high_score_table& table, const std::string& name, std::uint16_t score);

// What a finished game can write into a record: a name of 1 to 23
// characters of codes 32 to 250 (the name entry's), and at most fourteen
// right answers' 70 points.
constexpr int longest_player_name = 23;
constexpr int lowest_name_code = 32, highest_name_code = 250;
constexpr int highest_game_score = 980;

// Takes the entry at `place` (1 to 10) out: those below move up, and the
// last place is left empty (no name, no points). False for a place that is none.
bool remove_score_record(high_score_table& table, int place);

// Why `bytes` is not a table that the tutor could have written, or an empty
// text when it is one: exactly 2580 bytes, the records best first, each
// name and score one that a game gives (or a place left empty by a removal).
std::string table_file_problem(const std::vector<std::uint8_t>& bytes);

// The ten entries that scoreclean writes.
high_score_table default_high_score_table();
