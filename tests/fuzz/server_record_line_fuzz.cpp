// A record line as a pupil's request carries it: the server's strict parser
// never fails but with a reason, and a line it takes reads back the same
// from the line the server writes for it (what records.csv and the report
// then read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/rules/record_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const server::parsed_record parsed = server::parse_record_line(text);
    if (!parsed.reason.empty()) return 0;
    const server::parsed_record again = server::parse_record_line(server::record_line(parsed.line));
    if (!again.reason.empty() || !(again.line == parsed.line)) std::abort();
    return 0;
}
