// The route table in use: finds the route of a request by its method and
// path, hands the path's parameters to its handler, and answers what no
// route takes (404, or 405 with the methods the path has) and what a
// handler throws (the store's failures as 503 or 507, the rest as 500).
#pragma once

#include <vector>

#include "server/http/http_types.h"

namespace server {

class router {
   public:
    // `usual_body_limit`: the most a request's body may carry where its
    // route sets no limit of its own.
    router(std::vector<route> routes, std::size_t usual_body_limit);
    // Fills `response` for `request` (whose params it sets).
    void answer(http_request& request, http_response& response) const;
    // The most the body of a request to `method` and `path` may carry (the
    // usual limit when no route takes it: it is refused anyway).
    std::size_t body_limit(const std::string& method, const std::string& path) const;

   private:
    struct compiled {
        route line;
        std::vector<std::string> segments;  // literal texts, or "{name}" / "{name:int}"
    };
    static bool matches(const compiled& one, const std::vector<std::string_view>& path, header_list& params);
    const compiled* find(const std::string& method, const std::vector<std::string_view>& path,
                         header_list& params) const;
    std::vector<compiled> routes_;
    std::size_t usual_body_limit_;
};

}  // namespace server
