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
    explicit router(std::vector<route> routes);
    // Fills `response` for `request` (whose params it sets).
    void answer(http_request& request, http_response& response) const;

   private:
    struct compiled {
        route line;
        std::vector<std::string> segments;  // literal texts, or "{name}" / "{name:int}"
    };
    static bool matches(const compiled& one, const std::vector<std::string_view>& path, header_list& params);
    std::vector<compiled> routes_;
};

}  // namespace server
