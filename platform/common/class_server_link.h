// The way to the class server: one request, one answer. Each edition has
// its own (cpp-httplib in the terminal, WinHTTP on Windows); what is asked
// and what the answers mean is written once, in server_table_store and
// class_sign_in.
#pragma once

#include <string>

namespace class_server {

// Who asks: the session's token (sent as its cookie) and, for a change, the
// CSRF token that came with it. Empty for the requests before sign-in.
struct credentials {
    std::string token;
    std::string csrf;
};

struct link_answer {
    int status = 0;          // the HTTP status; 0 when the server was not reached
    std::string body;        // the answer's body (JSON)
    std::string set_cookie;  // its Set-Cookie header, if any
    std::string failure;     // with status 0: why not, in words ("Connection refused")
};

class link {
   public:
    virtual ~link() = default;
    // `method` "GET", "PUT" or "POST"; `path` from the server's root
    // ("/api/table"); `json_body` empty for none.
    virtual link_answer send(const std::string& method, const std::string& path, const std::string& json_body,
                             const credentials& who) = 0;
};

// The name of the server's session cookie.
inline constexpr const char* session_cookie_name = "tutor_session";

}  // namespace class_server
