// The server's own request and answer, as every handler sees them: what the
// listener read off the connection (method, path, the path's parameters, the
// query, headers, cookies, body) and what it sends back (status, headers,
// body). The listener fills one and sends the other; nothing here knows the
// HTTP library underneath.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

using header_list = std::vector<std::pair<std::string, std::string>>;

// True when the two header names are the same but for case.
bool same_header_name(std::string_view a, std::string_view b);

struct http_request {
    std::string method;  // "GET", "POST", ...
    std::string path;    // decoded, without the query
    header_list params;  // the path's parameters, by the names of the route's pattern
    header_list query;   // decoded, in the order given
    header_list headers;
    std::string body;
    std::string remote_addr;  // the peer's address as the listener saw it

    bool has_header(std::string_view name) const;
    // The first header of that name; empty when there is none.
    std::string header(std::string_view name) const;
    // The value of one cookie of the Cookie header; empty when there is none.
    std::string cookie(std::string_view name) const;
    // A parameter of the path, as the route's pattern names it ("{class}").
    std::string param(std::string_view name) const;
    // The first value of a query parameter; empty when there is none.
    std::string query_value(std::string_view name) const;
};

// An answer that stays open and carries events (text/event-stream): after
// its head the listener asks `next` again and again, every `every`, on a
// worker (it may ask the store), and sends each text it gives (nothing when
// it gives none) until the client goes or the server stops. A comment line
// goes out now and then, so that a connection gone is found.
struct event_stream {
    std::chrono::milliseconds every{500};
    std::function<std::string()> next;
};

struct http_response {
    int status = 200;
    header_list headers;
    std::string body;
    std::shared_ptr<event_stream> events;  // set: the body is these events, not `body`

    // Replaces every header of that name with this one.
    void set_header(std::string_view name, std::string value);
    // One more header of that name (Set-Cookie may come more than once).
    void add_header(std::string_view name, std::string value);
    std::string header(std::string_view name) const;
    void set_content(std::string content, std::string type);
    void redirect(std::string location, int code = 302);
};

using request_t = const http_request&;
using response_t = http_response&;
using http_handler = std::function<void(request_t, response_t)>;

// One line of the route table. A pattern is the path with a parameter in
// braces for a segment: "{name}" takes 1 to 32 letters, digits, - and _ (a
// class's name), "{name:int}" 1 to 18 digits, "{name:link}" a class's name,
// '-' and its key (class_access.h). A request's body past `body_limit` bytes
// (0: the router's usual limit) is refused as it comes.
struct route {
    std::string method;
    std::string pattern;
    http_handler handle;
    std::size_t body_limit = 0;
};

}  // namespace server
