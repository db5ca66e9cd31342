// Fields of a JSON object read totally: every field is looked up, never
// indexed, and its type checked, so that a missing key or a value of the
// wrong kind gives a reason that names the field (and where it is, as in
// "pupils[3].code"), never an exception or undefined behaviour. The first
// fault is kept; the reads after it give nothing. Pure: the routes turn the
// reason into a 400, the class file's reader into its own refusal.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace server {

class json_fields {
   public:
    // `where` names the object in the reasons ("" for a request's body).
    explicit json_fields(const nlohmann::json& object, std::string where = {});

    // A text of at most `longest` bytes.
    std::optional<std::string> text(const char* name, std::size_t longest);
    // A whole number from `least` to `most`.
    std::optional<std::int64_t> whole(const char* name, std::int64_t least, std::int64_t most);
    // true or false; `absent` when the field is not there.
    std::optional<bool> flag(const char* name, bool absent);
    // A list of at most `most` items (nullptr after a fault); `optional`
    // lists that are not there read as empty.
    const nlohmann::json* list(const char* name, std::size_t most, bool optional = false);
    // An object (nullptr after a fault).
    const nlohmann::json* object(const char* name);
    bool has(const char* name) const;

    // The name of an item, for the reader of an item of a list.
    std::string item(const char* list, std::size_t index) const;
    // A fault of the caller's own about a field (its value is not allowed).
    void refuse(const std::string& reason);

    bool ok() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }

   private:
    const nlohmann::json* find(const char* name, bool required);
    std::string named(const char* name) const;

    const nlohmann::json& object_;
    std::string where_;
    std::string reason_;
};

}  // namespace server
