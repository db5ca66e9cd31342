// A pupil's result as it reaches the server: a JSON body with the id and the
// record line, read field by field as the route reads it, the line parsed
// and checked by the rules the game has, and a finished game merged into the
// class's table. Nothing fails but with a reason; a game the checks take
// gets in where the game's merge puts it, with the pupil's account beside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "server/rules/json_fields.h"
#include "server/rules/record_rules.h"
#include "server/rules/result_rules.h"
#include "server/rules/table_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json body = nlohmann::json::parse(data, data + size, nullptr, false);
    if (body.is_discarded()) return 0;
    server::json_fields fields(body);
    const auto id = fields.text("id", 64);
    const auto line = fields.text("line", server::longest_record_line);
    if (!fields.ok()) {
        if (fields.reason().empty()) std::abort();
        return 0;
    }
    if (!id || !line) std::abort();
    if (!server::is_line_id(*id)) return 0;
    const server::parsed_record parsed = server::parse_record_line(*line);
    if (!parsed.ok()) return 0;
    const server::result_context context{"Ada", {"Ada", "Bo"}, "2027-01-05 10:15:00", "2027-01-05 10:00:00"};
    if (!server::check_result(parsed.line, context).empty()) return 0;
    if (parsed.line.kind != "game" || parsed.line.ended != "finished") return 0;
    server::class_table table = server::default_class_table();
    const int place = server::merge_game(table, server::table_name_of(parsed.line), parsed.line.score, "Ada");
    if (place < 0 || place > high_score_entries) std::abort();
    if (place > 0) {
        high_score_table entries;
        decode_high_score_table(table.bytes, entries);
        const score_record& entry = entries[static_cast<std::size_t>(place - 1)];
        if (entry.score != parsed.line.score || table.accounts[static_cast<std::size_t>(place - 1)] != "Ada")
            std::abort();
    }
    return 0;
}
