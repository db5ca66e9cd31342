// A roster as a teacher pastes it: read without failing, and a roster the
// server takes holds only good names, none twice, no more than a class has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "server/rules/class_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const server::roster read = server::parse_roster(text);
    if (!read.reason.empty()) return 0;
    if (read.names.size() > server::largest_roster) std::abort();
    std::set<std::string> seen;
    for (const std::string& name : read.names)
        if (!server::check_pupil_name(name).empty() || !seen.insert(name).second) std::abort();
    return 0;
}
