// The bytes of pfile.dat, as any file at the table's name may hold them: the
// decoder never fails on them, and what it takes for a table comes back the
// same after one more encode and decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/high_score_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kit::table_bytes bytes(data, data + size);
    high_score_table table;
    if (!decode_high_score_table(bytes, table)) return 0;
    const kit::table_bytes again = encode_high_score_table(table);
    high_score_table round;
    if (!decode_high_score_table(again, round)) std::abort();
    if (encode_high_score_table(round) != again) std::abort();
    return 0;
}
