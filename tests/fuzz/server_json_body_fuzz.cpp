// Any JSON body, read with every kind of field the routes read: each read
// gives a value of its kind and range or a reason naming the field, never an
// exception; after the first fault nothing more is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "server/rules/json_fields.h"

namespace {

void read_all(const nlohmann::json& value, int depth) {
    if (depth > 4 || !value.is_object()) return;
    server::json_fields fields(value, "body");
    for (const auto& [key, item] : value.items()) {
        const char* name = key.c_str();
        const bool before = fields.ok();
        bool read = false;
        switch (item.type()) {
            case nlohmann::json::value_t::string: {
                const auto text = fields.text(name, 8);
                read = text.has_value();
                if (text && text->size() > 8) std::abort();
                break;
            }
            case nlohmann::json::value_t::boolean:
                read = fields.flag(name, false).has_value();
                break;
            case nlohmann::json::value_t::object:
                read = fields.object(name) != nullptr;
                if (read) read_all(item, depth + 1);
                break;
            case nlohmann::json::value_t::array:
                read = fields.list(name, 3) != nullptr;
                break;
            default: {
                const auto number = fields.whole(name, -100, 100);
                read = number.has_value();
                if (number && (*number < -100 || *number > 100)) std::abort();
            }
        }
        // A read gives its value exactly when nothing has failed, then or before.
        if (read != fields.ok() || (!before && read)) std::abort();
        if (!fields.ok() && fields.reason().find(name) == std::string::npos &&
            fields.reason().find("body") == std::string::npos)
            std::abort();
    }
    // Fields that are not there: required ones fail by name, optional ones do not.
    server::json_fields missing(value);
    if (!missing.has("\x01") && (missing.text("\x01", 1) || missing.ok())) std::abort();
    server::json_fields optional(value);
    if (!optional.has("\x01") && (!optional.flag("\x01", true).value_or(false) || !optional.list("\x01", 1, true)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json body = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!body.is_discarded()) read_all(body, 0);
    return 0;
}
