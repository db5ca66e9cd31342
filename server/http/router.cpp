/*
 * Picks the handler for a request by its method and path, and turns what the handler throws into
 * an error answer. The constructor splits each route's pattern into segments once; a request's
 * path is split the same way and compared segment by segment, in the order the routes were given,
 * so the first fit wins. body_limit makes the same choice as answer, but only to learn how large a
 * body may be.
 */
#include "server/http/router.h"

#include <algorithm>
#include <iostream>

#include "server/http/respond.h"
#include "server/store/class_store.h"

namespace server {

namespace {

// "/a/b/" is "", "a", "b", "": a trailing slash is a segment of its own.
std::vector<std::string_view> split_path(std::string_view path) {
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> segments;
    // "/api/table" gives "api" and "table"; both "/" and an empty path give one empty segment.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (true) {
        const std::size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

bool name_segment(std::string_view text, std::size_t longest = 32) {
    return !text.empty() && text.size() <= longest && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool number_segment(std::string_view text) {
    // Eighteen digits always fit a signed 64-bit integer, so a handler can convert the text
    // without overflow. A sign is refused.
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

router::router(std::vector<route> routes, std::size_t usual_body_limit) : usual_body_limit_(usual_body_limit) {
    for (route& line : routes) {
        compiled one{std::move(line), {}};
        for (std::string_view segment : split_path(one.line.pattern)) one.segments.emplace_back(segment);
        routes_.push_back(std::move(one));
    }
}

bool router::matches(const compiled& one, const std::vector<std::string_view>& path, header_list& params) {
    if (one.segments.size() != path.size()) return false;
    // Collected apart, so that params stays untouched when a later segment fails to fit.
    header_list found;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const std::string& segment = one.segments[k];
        // The size is tested first because front and back need a segment that is not empty.
        if (segment.size() < 2 || segment.front() != '{' || segment.back() != '}') {
            if (segment != path[k]) return false;
            continue;
        }
        // "{class:link}" becomes "class:link", with the colon at 5: the kind is "link" and the
        // name is cut to "class". The kind has to be copied before the cut. Without a colon, the
        // kind is empty and the name rule applies.
        std::string name = segment.substr(1, segment.size() - 2);
        const std::size_t colon = name.find(':');
        const std::string kind = colon == std::string::npos ? "" : name.substr(colon + 1);
        if (colon != std::string::npos) name.resize(colon);
        const bool fits = kind == "int"    ? number_segment(path[k])
                          : kind == "link" ? name_segment(path[k], 32 + 1 + class_key_length)
                                           : name_segment(path[k]);
        if (!fits) return false;
        found.emplace_back(name, std::string(path[k]));
    }
    params = std::move(found);
    return true;
}

const router::compiled* router::find(const std::string& method, const std::vector<std::string_view>& path,
                                     header_list& params) const {
    for (const compiled& one : routes_)
        if (one.line.method == method && matches(one, path, params)) return &one;
    return nullptr;
}

std::size_t router::body_limit(const std::string& method, const std::string& path) const {
    header_list params;
    const compiled* found = find(method == "HEAD" ? "GET" : method, split_path(path), params);
    // A route's limit of 0 stands for the usual one, which also covers a path no route fits.
    return found && found->line.body_limit ? found->line.body_limit : usual_body_limit_;
}

void router::answer(http_request& request, http_response& response) const {
    // Set before routing, so refusals and failures carry it too.
    response.set_header("X-Content-Type-Options", "nosniff");
    const std::vector<std::string_view> path = split_path(request.path);
    // HEAD is answered as GET; the listener leaves the body out.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    std::string allowed;
    for (const compiled& one : routes_) {
        header_list params;
        if (!matches(one, path, params)) continue;
        if (one.line.method != method) {
            if (allowed.find(one.line.method) == std::string::npos)
                allowed += (allowed.empty() ? "" : ", ") + one.line.method;
            // The search goes on, since a later route may have the same path with the right
            // method. POST to a path that only a GET route fits ends in a 405 with "Allow: GET".
            continue;
        }
        request.params = std::move(params);
        try {
            one.line.handle(request, response);
        } catch (const store_error& error) {
            // The detail goes to the log only; the client gets a fixed sentence.
            std::cerr << "store: " << error.what() << "\n";
            if (error.which() == store_error::kind::busy)
                return fail(response, 503, "the database is busy; try again in a moment");
            if (error.which() == store_error::kind::full)
                return fail(response, 507, "the server's disk is full; nothing was stored");
            fail(response, 500, "the database failed; nothing was stored");
        } catch (const std::exception& error) {
            std::cerr << "error: " << error.what() << "\n";
            fail(response, 500, "the server failed");
        }
        return;
    }
    if (allowed.empty()) return fail(response, 404, "there is no such page");
    response.set_header("Allow", allowed);
    fail(response, 405, "the page does not take " + request.method);
}

}  // namespace server
