// The bytes of pfile.csv, as any file beside the table may hold them: the
// report reads them without failing, every line it takes for an activity
// reads back the same from the line written for it, and neither the text
// nor the sheet carries a control character the record held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/activity_record.h"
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
    const record_summary summary = summarise_record(text);
    if (has_control(record_report_text(summary, "pfile.csv")) || has_control(record_report_sheet(summary)))
        std::abort();
    // A line read as an activity, written again, reads back as itself.
    const std::string_view line = text.substr(0, text.find('\n'));
    kit::read_activity read;
    if (!kit::parse_activity_line(line, read)) return 0;
    kit::activity_record again;
    again.when = {
        std::stoi(read.date.substr(0, 4)), std::stoi(read.date.substr(5, 2)), std::stoi(read.date.substr(8, 2)), 0,
        std::stoi(read.time.substr(0, 2)), std::stoi(read.time.substr(3, 2)), std::stoi(read.time.substr(6, 2)), 0};
    again.right = read.right;
    again.score = read.score;
    again.seconds = read.seconds;
    again.kind = read.kind;
    again.item = read.item;
    again.asked = read.asked;
    again.helps = read.helps;
    again.left = read.left;
    kit::read_activity back;
    if (!kit::parse_activity_line(kit::activity_record_line(again), back)) std::abort();
    if (back.right != read.right || back.asked != read.asked || back.kind != read.kind || back.item != read.item ||
        back.left != read.left || back.date != read.date || back.time != read.time)
        std::abort();
    return 0;
}
