// The high-score file pfile.dat: ten records of 258 bytes, best first, no header.
//
// Record: score (unsigned 16-bit, little-endian), name length (1 byte),
// 255 bytes of name in code page 437 (zeros beyond the length).
// Encoding and decoding are pure; the file wrapper reads and writes whole
// files, saves through a temporary file renamed over the old one, and holds
// an fcntl lock around a read-merge-write.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

constexpr const char* high_score_file_name = "pfile.dat";
constexpr int score_record_size = 258;
constexpr int high_score_entries = 10;

struct score_record {
    std::uint16_t score = 0;
    std::string name;  // code page 437, 0..255 characters
};

using high_score_table = std::array<score_record, high_score_entries>;

using record_bytes = std::array<std::uint8_t, score_record_size>;
record_bytes encode_score_record(const score_record& record);
score_record decode_score_record(const record_bytes& bytes);

// The ten entries that scoreclean writes.
high_score_table default_high_score_table();

enum class file_outcome {
    ok,
    missing,       // no file
    too_short,     // fewer than ten records
    read_failed,   // could not be opened or read
    write_failed,  // could not be created, written, flushed or renamed
};

// Reads the ten records of the file in the current directory.
file_outcome load_high_score_table(high_score_table& table);
// Replaces the file with the ten entries (temporary file, flushed, renamed), under the lock.
file_outcome save_high_score_table(const high_score_table& table);

// Read-merge-write under the lock: reads the table (the defaults when the
// file is missing, and `file_was_missing` is then true), lets `merge` change
// it and say whether to save, and saves when it says so. Returns the first
// failure, or ok. When another process created the file between the read and
// the save, `merge` runs again on that file's table.
file_outcome update_high_score_table(const std::function<bool(high_score_table& table, bool file_was_missing)>& merge);

// Record-by-record reading of the file, as the game's merge and scoreclean's
// list read it: open once, then records 1 to 10 in sequence. The file is
// closed when the reader goes.
struct high_score_reader {
    int fd = -1;
    int records_read = 0;

    high_score_reader() = default;
    high_score_reader(const high_score_reader&) = delete;
    high_score_reader& operator=(const high_score_reader&) = delete;
    ~high_score_reader();
};
file_outcome open_high_score_file(high_score_reader& reader);
// The next record; too_short when the file ends before it is whole.
file_outcome read_score_record(high_score_reader& reader, score_record& record);

// The OS error (errno) behind the last failed outcome of this module; 0 when
// the file was merely too short.
int last_file_os_error();
// The run-time error number for a failed outcome: 2 file not found, 5 access
// denied, 100 disk read error, 101 disk write error.
int file_error_number(file_outcome outcome, int os_error);
// One line for the run-time error report, such as "pfile.dat: cannot write: No space left on device".
std::string describe_file_failure(file_outcome outcome, int os_error);
