/*
 * Turns a class into JSON text and reads such text back, checking it piece by piece and stopping
 * at the first thing it refuses. Records and their arrival times travel as two parallel lists,
 * matched by index. On reading, the pupils come first, because the table's accounts are checked
 * against their names.
 */
#include "server/rules/class_export.h"

#include <nlohmann/json.hpp>
#include <set>

#include "server/rules/class_rules.h"
#include "server/rules/json_fields.h"

namespace server {

namespace {

// "" or "YYYY-MM-DD HH:MM:SS".
bool is_arrival(const std::string& text) {
    // Empty text passes as an arrival that is not given. Otherwise the form alone is tested:
    // separators at positions 4, 7, 10, 13 and 16, digits elsewhere, with no look at the ranges of
    // months or hours.
    if (text.empty()) return true;
    if (text.size() != 19) return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        const bool ok = k == 4 || k == 7     ? c == '-'
                        : k == 10            ? c == ' '
                        : k == 13 || k == 16 ? c == ':'
                                             : c >= '0' && c <= '9';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string write_class_export(const class_export& data) {
    nlohmann::json pupils = nlohmann::json::array();
    for (const pupil_entry& pupil : data.pupils) pupils.push_back({{"name", pupil.name}, {"code", pupil.code}});
    nlohmann::json records = nlohmann::json::array(), arrived = nlohmann::json::array();
    // One loop fills both lists, so item k of arrived belongs to item k of records; the reader
    // relies on this.
    for (const record_row& row : data.records) {
        records.push_back(record_line(row));
        arrived.push_back(row.arrived);
    }
    nlohmann::json accounts = nlohmann::json::array();
    for (const std::string& account : data.table.accounts) accounts.push_back(account);
    const nlohmann::json file = {{"format", "talliveronska class"},
                                 {"version", 1},
                                 {"name", data.name},
                                 {"pupils", pupils},
                                 {"table", {{"bytes", hex_of(data.table.bytes)}, {"accounts", accounts}}},
                                 {"records", records},
                                 {"arrived", arrived}};
    // The dump is indented by one space a level. It throws if a text in it is not valid UTF-8.
    return file.dump(1) + "\n";
}

read_export read_class_export(const std::string& text) {
    read_export result;
    // Gives back a copy of result as it stands, so a refused file can come with data partly
    // filled; the reason tells a refusal from a success.
    auto fail = [&](std::string reason) {
        result.reason = std::move(reason);
        return result;
    };
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // refuses together with valid JSON that is not an object.
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object()) return fail("the file is not JSON");
    json_fields fields(file);
    const std::optional<std::string> format = fields.text("format", 64);
    const std::optional<std::int64_t> version = fields.whole("version", 1, 1);
    if (!format || *format != "talliveronska class" || !version)
        return fail("the file is not a class exported by this server");
    class_export& data = result.data;
    const std::optional<std::string> name = fields.text("name", longest_class_name);
    const nlohmann::json* pupils = fields.list("pupils", largest_roster);
    const nlohmann::json* table = fields.object("table");
    const nlohmann::json* records = fields.list("records", SIZE_MAX);
    const nlohmann::json* arrived = fields.list("arrived", SIZE_MAX, true);
    // The optionals and pointers read above are dereferenced only after this check, so a new field
    // must be read before it.
    if (!fields.ok()) return fail(fields.reason());
    // An empty arrived is accepted beside any number of records. Otherwise the counts must match,
    // or the index k used in the last loop would pair the wrong items or run past the end.
    if (!arrived->empty() && arrived->size() != records->size())
        return fail("the field arrived has not one item for each of records");
    data.name = *name;
    if (std::string reason = check_class_name(data.name); !reason.empty()) return fail(reason);
    std::set<std::string> names;
    for (std::size_t k = 0; k < pupils->size(); ++k) {
        json_fields pupil((*pupils)[k], fields.item("pupils", k));
        const std::optional<std::string> pupil_name = pupil.text("name", longest_pupil_name);
        const std::optional<std::string> code = pupil.text("code", 32);
        if (!pupil.ok()) return fail(pupil.reason());
        pupil_entry entry{*pupil_name, *code};
        if (std::string reason = check_pupil_name(entry.name); !reason.empty()) return fail(reason);
        // The code must already be in its normal form; one that normalising would change is
        // refused, not corrected.
        if (normalise_pupil_code(entry.code) != entry.code) return fail("a pupil's code is not one of this server's");
        // insert reports false for a name already in the set. The same set later answers whether a
        // table account is a pupil.
        if (!names.insert(entry.name).second) return fail("a pupil is there twice");
        data.pupils.push_back(entry);
    }
    json_fields table_fields(*table, "table");
    // Two hex digits make one byte, hence twice the file size as the longest text.
    const std::optional<std::string> bytes = table_fields.text("bytes", std::size_t{2} * high_score_file_size);
    const nlohmann::json* accounts = table_fields.list("accounts", data.table.accounts.size());
    if (!table_fields.ok()) return fail(table_fields.reason());
    // The accounts are filled in by index below, so a shorter list is refused and never leaves
    // places unset.
    if (accounts->size() != data.table.accounts.size()) return fail("the table is not there whole");
    // Text that does not decode becomes an empty table, which the size check below refuses, so
    // both faults give the same reason.
    data.table.bytes = bytes_of_hex(*bytes).value_or(kit::table_bytes{});
    if (data.table.bytes.size() != static_cast<std::size_t>(high_score_file_size))
        return fail("a table has 2580 bytes");
    for (std::size_t k = 0; k < data.table.accounts.size(); ++k) {
        const nlohmann::json& account = (*accounts)[k];
        if (!account.is_string()) return fail("the field table.accounts[" + std::to_string(k) + "] is not a text");
        data.table.accounts[k] = account.get<std::string>();
        // An empty account is allowed and marks an entry tied to no pupil; any other must match a
        // name gathered above exactly.
        if (!data.table.accounts[k].empty() && !names.count(data.table.accounts[k]))
            return fail("an entry's account is not a pupil of the class");
    }
    for (std::size_t k = 0; k < records->size(); ++k) {
        const nlohmann::json& line = (*records)[k];
        if (!line.is_string()) return fail("the field records[" + std::to_string(k) + "] is not a text");
        parsed_record parsed = parse_record_line(line.get<std::string>());
        if (!parsed.reason.empty()) return fail("a record line: " + parsed.reason);
        // When arrived is empty, each record keeps whatever arrival parse_record_line gave it.
        if (!arrived->empty()) {
            const nlohmann::json& when = (*arrived)[k];
            if (!when.is_string() || !is_arrival(when.get<std::string>()))
                return fail("the field arrived[" + std::to_string(k) + "] is not a date and time of arrival");
            parsed.line.arrived = when.get<std::string>();
        }
        data.records.push_back(parsed.line);
    }
    return result;
}

}  // namespace server
