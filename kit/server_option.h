// The class server on the command line: --server URL with --class NAME (or
// TUTOR_SERVER and TUTOR_CLASS), --ca-file FILE and --sign-out.
//
// With a server, --class names the class on that server and the class
// tables of this computer are not touched; --table goes with neither. The
// address is https://HOST[:PORT], or http://HOST[:PORT] only for a host on
// this machine or the school's own network (below), since over plain http
// the pupil's code and session cross the network in clear.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/command_line.h"

namespace kit {

struct server_address {
    bool https = false;
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = 0;

    // "http://127.0.0.1:8080", as requests are sent to it.
    std::string origin() const;
};

// The address in `url` ("https://tutor.school.example", "http://192.168.1.5:8080/"),
// or nothing with `problem` saying why not.
std::optional<server_address> parse_server_address(std::string_view url, std::string& problem);

// A host that plain http may reach: localhost, a loopback or private IPv4
// address (127/8, 10/8, 172.16/12, 192.168/16, 169.254/16), ::1 and IPv6's
// private and link-local ones (fc00::/7, fe80::/10), a name without a dot
// ("tutor") or one under .local, .lan, .internal or .home.arpa.
bool is_nearby_host(std::string_view host);

struct server_command_line {
    server_address address;
    std::string url;          // as given
    std::string class_name;   // on the server, as its link names it: NAME-KEY
    std::string class_title;  // the NAME of it, as the pupil is told
    std::string ca_file;      // empty: the system's certificate authorities
    bool sign_out = false;
};

// The server of --server, or else of TUTOR_SERVER (`environment_server`,
// nullptr or empty when unset), with its class from --class or
// TUTOR_CLASS; nothing when no server is named. `problem` says why the
// command line cannot be used (and is empty otherwise), also when no server
// is named but --ca-file or --sign-out is given.
std::optional<server_command_line> server_choice(const std::vector<chosen_option>& chosen,
                                                 const char* environment_server, const char* environment_class,
                                                 std::string& problem);

}  // namespace kit
