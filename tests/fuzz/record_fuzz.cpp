// The bytes of pfile.csv, as any file beside the table may hold them: the
// report reads them without failing, every line the record's parser takes
// reads back as the same row from the line written for it, and neither the
// text nor the sheet carries a control character the record held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record/record_line.h"
#include "scoreclean/record_report.h"

namespace {

bool has_control(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const record::summary summary = record::summarise_text(text);
    if (has_control(record_report_text(summary, "pfile.csv")) || has_control(record_report_sheet(summary)))
        std::abort();
    // A line read as a row, written again, reads back as itself.
    const record::parsed_line read = record::parse_line(text.substr(0, text.find('\n')));
    if (!read.ok()) return 0;
    const record::parsed_line back = record::parse_line(record::line_of(read.line));
    if (!back.ok() || !(back.line == read.line)) std::abort();
    return 0;
}
