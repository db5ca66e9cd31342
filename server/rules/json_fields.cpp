/*
 * Reads typed fields out of a parsed JSON object and keeps the first fault as a sentence naming
 * the field. The readers go through find, which gives nothing once reason_ is set, so a caller can
 * read several fields in a row and ask ok() once before using them.
 */
#include "server/rules/json_fields.h"

namespace server {

namespace {
// Has static storage, so that list can hand out a pointer to it that stays valid after the call.
const nlohmann::json empty_list = nlohmann::json::array();
}

// Keeps a reference, not a copy: the JSON object must outlive the reader. A value that is not an
// object sets the reason at once, which keeps find from searching it.
json_fields::json_fields(const nlohmann::json& object, std::string where) : object_(object), where_(std::move(where)) {
    if (!object_.is_object())
        reason_ = where_.empty() ? "the request is not an object" : "the field " + where_ + " is not an object";
}

std::string json_fields::named(const char* name) const { return where_.empty() ? name : where_ + "." + name; }

// Meant as the where of a reader for that item: "pupils[3]" there makes its field "code" appear as
// "pupils[3].code".
std::string json_fields::item(const char* list, std::size_t index) const {
    return named(list) + "[" + std::to_string(index) + "]";
}

void json_fields::refuse(const std::string& reason) {
    if (reason_.empty()) reason_ = reason;
}

bool json_fields::has(const char* name) const { return object_.is_object() && object_.contains(name); }

const nlohmann::json* json_fields::find(const char* name, bool required) {
    // A null pointer has two meanings, a fault or an optional field that is absent; ok() tells
    // them apart. A field holding JSON null counts as present and then fails the type check.
    if (!ok()) return nullptr;
    const auto found = object_.find(name);
    if (found != object_.end()) return &*found;
    if (required) reason_ = "the field " + named(name) + " is missing";
    return nullptr;
}

std::optional<std::string> json_fields::text(const char* name, std::size_t longest) {
    const nlohmann::json* value = find(name, true);
    if (!value) return std::nullopt;
    if (!value->is_string()) {
        reason_ = "the field " + named(name) + " is not a text";
        return std::nullopt;
    }
    const std::string& text = value->get_ref<const std::string&>();
    // The limit is in bytes, so a letter of two bytes counts twice.
    if (text.size() > longest) {
        reason_ = "the field " + named(name) + " is longer than " + std::to_string(longest) + " bytes";
        return std::nullopt;
    }
    return text;
}

std::optional<std::int64_t> json_fields::whole(const char* name, std::int64_t least, std::int64_t most) {
    const nlohmann::json* value = find(name, true);
    if (!value) return std::nullopt;
    // A number past what 64 bits hold is parsed as unsigned or as a double:
    // not a whole number of the range either way.
    const bool whole =
        value->is_number_integer() &&
        !(value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX));
    // The test of whole must come first, since get would throw on a text. 3.0 is refused too, as
    // it is parsed as a double.
    if (!whole || value->get<std::int64_t>() < least || value->get<std::int64_t>() > most) {
        reason_ = "the field " + named(name) + " is not a whole number from " + std::to_string(least) + " to " +
                  std::to_string(most);
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

std::optional<bool> json_fields::flag(const char* name, bool absent) {
    // Without this, a read after a fault would look like an absent field and return the default.
    if (!ok()) return std::nullopt;
    const nlohmann::json* value = find(name, false);
    if (!value) return absent;
    if (!value->is_boolean()) {
        reason_ = "the field " + named(name) + " is not true or false";
        return std::nullopt;
    }
    return value->get<bool>();
}

const nlohmann::json* json_fields::list(const char* name, std::size_t most, bool optional) {
    if (!ok()) return nullptr;
    const nlohmann::json* value = find(name, !optional);
    if (!value) return ok() ? &empty_list : nullptr;
    if (!value->is_array() || value->size() > most) {
        reason_ = "the field " + named(name) + " is not a list of at most " + std::to_string(most) + " items";
        return nullptr;
    }
    return value;
}

// The pointer leads into the caller's JSON. A reader built on it keeps its own reason, which does
// not reach this one unless passed to refuse.
const nlohmann::json* json_fields::object(const char* name) {
    const nlohmann::json* value = find(name, true);
    if (!value) return nullptr;
    if (!value->is_object()) {
        reason_ = "the field " + named(name) + " is not an object";
        return nullptr;
    }
    return value;
}

}  // namespace server
