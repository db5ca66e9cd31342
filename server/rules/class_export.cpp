/*
 * Turns a class into JSON text and back, so the two functions have to agree on the keys, the
 * nesting and the format and version marks. Writing packs the table's bytes as hex and each record
 * row as its CSV line; reading undoes both and puts names and record lines through the checks of
 * class_rules and record_rules. The reader stops at the first problem it finds and gives a reason,
 * so a caller looks at the reason before using the data. Pupils are read before the table because
 * the table's accounts are matched against their names.
 */
#include "server/rules/class_export.h"

#include <nlohmann/json.hpp>
#include <set>

#include "server/rules/class_rules.h"

namespace server {

std::string write_class_export(const class_export& data) {
    nlohmann::json pupils = nlohmann::json::array();
    for (const pupil_entry& pupil : data.pupils) pupils.push_back({{"name", pupil.name}, {"code", pupil.code}});
    nlohmann::json records = nlohmann::json::array();
    // record_line ends its text with a line end, which stays inside the JSON string until
    // parse_record_line takes it off. A row's line_id is not among the columns, so it does not
    // travel with the class.
    for (const record_row& row : data.records) records.push_back(record_line(row));
    nlohmann::json accounts = nlohmann::json::array();
    for (const std::string& account : data.table.accounts) accounts.push_back(account);
    const nlohmann::json file = {{"format", "talliveronska class"},
                                 {"version", 1},
                                 {"name", data.name},
                                 {"pupils", pupils},
                                 {"table", {{"bytes", hex_of(data.table.bytes)}, {"accounts", accounts}}},
                                 {"records", records}};
    return file.dump(1) + "\n";
}

read_export read_class_export(const std::string& text) {
    read_export result;
    // The result is copied out with whatever data was filled in before the failing check.
    auto fail = [&](std::string reason) {
        result.reason = std::move(reason);
        return result;
    };
    // The last argument turns exceptions off: text that does not parse comes back as a discarded
    // value, which the next line tests for.
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object()) return fail("the file is not JSON");
    if (file.value("format", "") != "talliveronska class" || file.value("version", 0) != 1)
        return fail("the file is not a class exported by this server");
    class_export& data = result.data;
    if (!file["name"].is_string()) return fail("the class has no name");
    data.name = file["name"].get<std::string>();
    if (std::string reason = check_class_name(data.name); !reason.empty()) return fail(reason);
    if (!file["pupils"].is_array() || file["pupils"].size() > largest_roster) return fail("the pupils are not a list");
    std::set<std::string> names;
    for (const auto& pupil : file["pupils"]) {
        if (!pupil.is_object() || !pupil["name"].is_string() || !pupil["code"].is_string())
            return fail("a pupil has no name or code");
        pupil_entry entry{pupil["name"].get<std::string>(), pupil["code"].get<std::string>()};
        if (std::string reason = check_pupil_name(entry.name); !reason.empty()) return fail(reason);
        if (normalise_pupil_code(entry.code) != entry.code) return fail("a pupil's code is not one of this server's");
        if (!names.insert(entry.name).second) return fail("a pupil is there twice");
        data.pupils.push_back(entry);
    }
    const auto& table = file["table"];
    if (!table.is_object() || !table["bytes"].is_string() || !table["accounts"].is_array() ||
        table["accounts"].size() != data.table.accounts.size())
        return fail("the table is not there whole");
    // Hex that does not decode gets no reason of its own: a default table_bytes stands in and goes
    // on to the size test.
    data.table.bytes = bytes_of_hex(table["bytes"].get<std::string>()).value_or(kit::table_bytes{});
    if (data.table.bytes.size() != static_cast<std::size_t>(high_score_file_size))
        return fail("a table has 2580 bytes");
    for (std::size_t k = 0; k < data.table.accounts.size(); ++k) {
        if (!table["accounts"][k].is_string()) return fail("an account is not a text");
        data.table.accounts[k] = table["accounts"][k].get<std::string>();
        // An empty account is allowed, for an entry tied to no pupil; any other must be a name
        // collected above.
        if (!data.table.accounts[k].empty() && !names.count(data.table.accounts[k]))
            return fail("an entry's account is not a pupil of the class");
    }
    if (!file["records"].is_array()) return fail("the record is not a list");
    for (const auto& line : file["records"]) {
        if (!line.is_string()) return fail("a record line is not a text");
        parsed_record parsed = parse_record_line(line.get<std::string>());
        if (!parsed.reason.empty()) return fail("a record line: " + parsed.reason);
        data.records.push_back(parsed.row);
    }
    return result;
}

}  // namespace server
