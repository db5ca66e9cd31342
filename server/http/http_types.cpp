/*
 * Looks up values in the name and value lists of a request or an answer, and changes an answer's
 * headers. Header, path and query lookups go through first_of, which takes the first match in list
 * order. Header names compare without case; path parameters, query names and cookie names must
 * match exactly. An absent name and an empty value both read as an empty text.
 */
#include "server/http/http_types.h"

#include <cctype>

namespace server {

namespace {

std::string first_of(const header_list& list, std::string_view name, bool any_case) {
    for (const auto& [key, value] : list)
        if (any_case ? same_header_name(key, name) : key == name) return value;
    return {};
}

}  // namespace

bool same_header_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // std::tolower is undefined for a negative char, so bytes above 127 are cast first.
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// Tells a header that was sent empty from one not sent, which the lookup by value cannot.
bool http_request::has_header(std::string_view name) const {
    for (const auto& header : headers)
        if (same_header_name(header.first, name)) return true;
    return false;
}

std::string http_request::header(std::string_view name) const { return first_of(headers, name, true); }

std::string http_request::cookie(std::string_view name) const {
    const std::string cookies = header("Cookie");
    std::size_t at = 0;
    while (at < cookies.size()) {
        std::size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        std::string_view pair(cookies.data() + at, end - at);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        // The character after the name must be '=', so looking for "id" passes over "id2=x". The
        // size test comes first, as it keeps that index inside the pair.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        at = end + 1;
    }
    return {};
}

std::string http_request::param(std::string_view name) const { return first_of(params, name, false); }

std::string http_request::query_value(std::string_view name) const { return first_of(query, name, false); }

void http_response::set_header(std::string_view name, std::string value) {
    // Earlier headers of that name go first, in whatever case they were written, so exactly one is
    // left.
    std::erase_if(headers, [name](const auto& header) { return same_header_name(header.first, name); });
    headers.emplace_back(std::string(name), std::move(value));
}

void http_response::add_header(std::string_view name, std::string value) {
    headers.emplace_back(std::string(name), std::move(value));
}

std::string http_response::header(std::string_view name) const { return first_of(headers, name, true); }

void http_response::set_content(std::string content, std::string type) {
    body = std::move(content);
    set_header("Content-Type", std::move(type));
}

void http_response::redirect(std::string location, int code) {
    status = code;
    set_header("Location", std::move(location));
}

}  // namespace server
