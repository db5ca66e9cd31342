// A class file a teacher imports: read without failing (a missing key or a
// value of another kind is a reason, never undefined behaviour), and a
// class it takes is written and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/rules/class_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const server::read_export read = server::read_class_export(text);
    if (!read.reason.empty()) return 0;
    const server::read_export again = server::read_class_export(server::write_class_export(read.data));
    if (!again.reason.empty() || again.data.name != read.data.name ||
        again.data.pupils.size() != read.data.pupils.size() || again.data.table.bytes != read.data.table.bytes ||
        again.data.table.accounts != read.data.table.accounts || !(again.data.records == read.data.records))
        std::abort();
    return 0;
}
