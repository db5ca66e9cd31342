// The bytes of pfile.dat.
#include "record/score_table.h"

#include <cstring>

// Converts the high score table to the fixed-size records of its file and back, and changes or
// checks the table in memory. A record is the score in two bytes, low byte first, then the name's
// length in one byte, then the name: 900 is stored as 132 and 3, since 3 * 256 + 132 = 900.
// Decoding keeps the raw bytes in as_read and encoding starts from them, so what lies behind the
// name survives a read and a write. merge_player and remove_score_record keep the table's length
// and its order from best to worst.
record_bytes encode_score_record(const score_record& record) {
    record_bytes bytes = record.as_read.value_or(record_bytes{});
    bytes[0] = static_cast<std::uint8_t>(record.score & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(record.score >> 8);
    // The length has to fit one byte, so a longer name is cut at 255.
    const std::size_t length = record.name.size() < 255 ? record.name.size() : 255;
    bytes[2] = static_cast<std::uint8_t>(length);
    std::memcpy(bytes.data() + 3, record.name.data(), length);
    return bytes;
}

score_record decode_score_record(const record_bytes& bytes) {
    score_record record;
    record.score = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    // The length byte alone ends the name; padding spaces within it are kept.
    record.name.assign(reinterpret_cast<const char*>(bytes.data() + 3), bytes[2]);
    record.as_read = bytes;
    return record;
}

high_score_table default_high_score_table() {
    // Nine scientists padded to ten characters, and one character of fiction.
    static constexpr const char* names[high_score_entries] = {
        "Newton    ", "Gauss     ", "Euler     ", "Archimedes", "Pascal    ",
        "Leibniz   ", "Kepler    ", "Fermat    ", "Descartes ", "Oliver Twist",
    };
    high_score_table table;
    // Scores fall by 40 a place: 900, 860, 820 and so on, so the table starts out in order.
    for (int k = 0; k < high_score_entries; ++k)
        table[static_cast<std::size_t>(k)] = {static_cast<std::uint16_t>(900 - 40 * k), names[k]};
    return table;
}

// Puts the player above the first entry with a lower score, and the last entry drops out. An equal
// score stays ahead: 860 against the default table passes 900 and 860 and takes the third place
// from 820. False means no entry was beaten and the table is unchanged.
bool merge_player(high_score_table& table, const std::string& name, std::uint16_t score) {
    for (int k = 0; k < high_score_entries; ++k) {
        if (score > table[static_cast<std::size_t>(k)].score) {
            // Runs from the bottom up, so that each entry is copied down before it is overwritten.
            for (int j = high_score_entries - 1; j > k; --j)
                table[static_cast<std::size_t>(j)] = table[static_cast<std::size_t>(j - 1)];
            table[static_cast<std::size_t>(k)] = {score, name};
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> encode_high_score_table(const high_score_table& table) {
    std::vector<std::uint8_t> bytes(high_score_file_size);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const record_bytes record = encode_score_record(table[k]);
        std::memcpy(bytes.data() + k * score_record_size, record.data(), record.size());
    }
    return bytes;
}

// Places count from 1. The entries below move up one and a blank one fills the end; a place out of
// range changes nothing.
bool remove_score_record(high_score_table& table, int place) {
    if (place < 1 || place > high_score_entries) return false;
    for (auto k = static_cast<std::size_t>(place - 1); k + 1 < table.size(); ++k) table[k] = table[k + 1];
    table.back() = score_record{};
    return true;
}

// Returns the first problem found as the rest of a sentence, or an empty text when there is none.
std::string table_file_problem(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != static_cast<std::size_t>(high_score_file_size))
        return "it has " + std::to_string(bytes.size()) + " bytes, a table has " + std::to_string(high_score_file_size);
    high_score_table table;
    // The result can be ignored, as the size was checked above and a short file is the one thing
    // that makes this fail.
    decode_high_score_table(bytes, table);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const score_record& record = table[k];
        const std::string entry = "entry " + std::to_string(k + 1);
        if (record.name.empty() && record.score == 0) continue;  // a place a removal left empty
        if (record.name.empty() || record.name.size() > static_cast<std::size_t>(longest_player_name))
            return entry + " has a name of " + std::to_string(record.name.size()) + " characters";
        for (char c : record.name) {
            // char may be signed; without the cast a byte from 128 up could turn negative and be
            // reported with a wrong code.
            const auto code = static_cast<unsigned char>(c);
            if (code < lowest_name_code || code > highest_name_code)
                return entry + " has a character no name can have (code " + std::to_string(code) + ")";
        }
        if (record.score > highest_game_score)
            return entry + " has " + std::to_string(record.score) + " points, more than a game gives";
        // Equal scores may follow each other. Below an emptied place, which has 0 points, an entry
        // with even 1 point is refused.
        if (k > 0 && record.score > table[k - 1].score) return entry + " is better than the one above it";
    }
    return {};
}

// Too few bytes leave the table untouched; bytes beyond the table's size are ignored. The contents
// are not judged here, that is table_file_problem's part.
bool decode_high_score_table(const std::vector<std::uint8_t>& bytes, high_score_table& table) {
    if (bytes.size() < static_cast<std::size_t>(high_score_file_size)) return false;
    for (std::size_t k = 0; k < table.size(); ++k) {
        record_bytes record{};
        std::memcpy(record.data(), bytes.data() + k * score_record_size, record.size());
        table[k] = decode_score_record(record);
    }
    return true;
}
