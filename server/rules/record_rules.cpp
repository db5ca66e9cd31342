/*
 * Checks a client's line id against explicit ASCII ranges, so the result does not depend on the
 * locale.
 */
#include "server/rules/record_rules.h"

namespace server {

bool is_line_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == ':' || c == '-'))
            return false;
    return true;
}

}  // namespace server
