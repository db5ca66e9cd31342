// The teacher's live class: an event stream (server-sent events) that tells
// the class page when a result, a game or the table of the class has been
// stored, on this server or on another of the same database. The page then
// reads the table and the report again.
//
//   GET /api/teacher/classes/CLASS/events   (the teacher's session, a class of theirs)
//   event: ready    data: {"class": NAME, "mark": M}   at once
//   event: change   data: {"class": NAME, "mark": M}   within a second of each change
#include <nlohmann/json.hpp>

#include "server/http/respond.h"
#include "server/http/server_app.h"

namespace server {

namespace {

constexpr std::chrono::milliseconds look_every{500};

std::string event(const char* kind, const std::string& class_name, const std::string& mark) {
    return std::string("event: ") + kind + "\ndata: " + nlohmann::json({{"class", class_name}, {"mark", mark}}).dump() +
           "\n\n";
}

}  // namespace

void server_app::class_events(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    response.set_header("Content-Type", "text/event-stream");
    response.set_header("Cache-Control", "no-store");
    // The first look says "ready" with the mark as it is; each later look
    // that finds another mark says "change".
    auto last = std::make_shared<std::optional<std::string>>();
    response.events = std::make_shared<event_stream>(
        event_stream{look_every, [this, class_id = found->id, name = found->name, last]() -> std::string {
                         const std::string mark = store_.change_mark(class_id);
                         const bool first = !last->has_value();
                         if (!first && **last == mark) return {};
                         *last = mark;
                         return event(first ? "ready" : "change", name, mark);
                     }});
}

std::vector<route> server_app::event_routes() {
    return {
        {"GET", "/api/teacher/classes/{class}/events", handler_of(&server_app::class_events)},
    };
}

}  // namespace server
