// A pupil's result as it reaches the server: a JSON body with the table's
// version, the table as hex and its record lines (each a text or an object
// of id and line), read field by field as the routes read it and checked
// against the class's table by the rules the game has. Nothing fails but
// with a reason; a table the rules take is the table sent, and keeps the
// accounts of every entry it did not move.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "server/rules/json_fields.h"
#include "server/rules/record_rules.h"
#include "server/rules/table_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json body = nlohmann::json::parse(data, data + size, nullptr, false);
    if (body.is_discarded()) return 0;
    server::json_fields fields(body);
    const auto version = fields.whole("version", 0, INT64_MAX);
    const auto hex = fields.text("bytes", std::size_t{2} * high_score_file_size);
    const nlohmann::json* records = fields.list("records", 200, true);
    if (!fields.ok()) {
        if (fields.reason().empty()) std::abort();
        return 0;
    }
    if (!version || !hex || !records) std::abort();
    for (std::size_t k = 0; k < records->size(); ++k) {
        const nlohmann::json& item = (*records)[k];
        std::string line;
        if (item.is_object()) {
            server::json_fields given(item, fields.item("records", k));
            const auto id = given.text("id", 64);
            const auto text = given.text("line", 64 * 1024);
            if (!given.ok()) return 0;
            if (!server::is_line_id(*id)) return 0;
            line = *text;
        } else if (item.is_string()) {
            line = item.get<std::string>();
        } else {
            return 0;
        }
        if (!server::parse_record_line(line).reason.empty()) return 0;
    }
    const kit::table_bytes bytes = server::bytes_of_hex(*hex).value_or(kit::table_bytes{});
    if (bytes.size() != static_cast<std::size_t>(high_score_file_size)) return 0;
    const server::class_table current = server::default_class_table();
    const server::table_change change = server::check_pupil_write(current, bytes, "Ada");
    if (!change.ok) {
        if (change.reason.empty()) std::abort();
        return 0;
    }
    if (change.changed != (bytes != current.bytes)) std::abort();
    if (change.changed &&
        (change.place < 0 || change.place > 9 || change.accounts[static_cast<std::size_t>(change.place)] != "Ada"))
        std::abort();
    return 0;
}
