/*
 * Settles which class server, if any, the program is to use, from the environment and the command
 * line. The two sources are merged first, then the URL is taken apart and checked, and the class
 * is looked at last. A failed check leaves its message in `problem` and gives nothing back, so the
 * first failure after a server is named is the one reported. No state is kept between calls.
 */
#include "kit/server_option.h"

#include <algorithm>
#include <cctype>

#include "kit/table_option.h"

namespace kit {

namespace {

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes from 0x80 up may be as plain char.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The four numbers of a dotted IPv4 address.
std::optional<std::vector<int>> ipv4_parts(std::string_view host) {
    std::vector<int> parts;
    std::size_t at = 0;
    while (parts.size() < 4) {
        std::size_t end = host.find('.', at);
        if (end == std::string_view::npos) end = host.size();
        const std::string_view part = host.substr(at, end - at);
        // With at most three digits let through, std::stoi cannot overflow; a part such as 256 is
        // then turned down by its value.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        parts.push_back(std::stoi(std::string(part)));
        if (parts.back() > 255) return std::nullopt;
        // No dot is left: "10.1" stops here with two parts and fails the count below.
        if (end == host.size()) break;
        at = end + 1;
    }
    if (parts.size() != 4 || at > host.size()) return std::nullopt;
    return parts;
}

// Looks at the characters and the length, so a dotted IPv4 address passes as well;
// parse_server_address relies on that for every host without brackets.
bool is_host_name(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// A colon is what tells IPv6 from the other hosts. Dots are admitted for addresses written with an
// IPv4 tail, such as ::ffff:1.2.3.4.
bool is_ipv6(std::string_view host) {
    return host.find(':') != std::string_view::npos && std::all_of(host.begin(), host.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
           });
}

}  // namespace

std::string server_address::origin() const {
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(https ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool is_nearby_host(std::string_view host_) {
    const std::string host = lower(host_);
    if (host == "localhost" || ends_with(host, ".localhost")) return true;
    if (const auto v4 = ipv4_parts(host)) {
        const std::vector<int>& a = *v4;
        return a[0] == 127 || a[0] == 10 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168) ||
               (a[0] == 169 && a[1] == 254);
    }
    if (is_ipv6(host)) {
        if (host == "::1") return true;
        const std::string first = host.substr(0, host.find(':'));
        // A shorter first group has a zero as its top hex digit, so it lies in neither range; this
        // also covers an address that begins with "::".
        if (first.size() != 4) return false;
        const int value = std::stoi(first, nullptr, 16);
        // The masks keep the top 7 and the top 10 bits: fd12 & fe00 is fc00, and fe9f & ffc0 is
        // fe80, so both count as nearby.
        return (value & 0xFE00) == 0xFC00 || (value & 0xFFC0) == 0xFE80;
    }
    if (!is_host_name(host)) return false;
    if (host.find('.') == std::string::npos) return true;
    // Each ending includes its dot, so "pc.lan" matches and "pc.mylan" does not.
    for (const char* end : {".local", ".lan", ".internal", ".home.arpa"})
        if (ends_with(host, end)) return true;
    return false;
}

std::optional<server_address> parse_server_address(std::string_view url, std::string& problem) {
    server_address address;
    const std::string scheme = lower(url.substr(0, url.find("://")));
    // Without "://" the scheme above is the whole text, so a bare "https" would pass for one if
    // the separator were not tested too.
    if (url.find("://") == std::string_view::npos || (scheme != "http" && scheme != "https")) {
        problem = "a class server's address starts with https:// or http://";
        return std::nullopt;
    }
    address.https = scheme == "https";
    std::string_view rest = url.substr(scheme.size() + 3);
    // Only the server itself: a path other than "/" has no meaning here.
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
        if (rest.substr(slash) != "/") {
            problem = "a class server's address is https://HOST[:PORT], without a path or anything after it";
            return std::nullopt;
        }
        rest = rest.substr(0, slash);
    }
    std::string_view port_text;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            problem = "the address's IPv6 host has no ']'";
            return std::nullopt;
        }
        address.host = std::string(rest.substr(1, close - 1));
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty() && after.front() != ':') {
            problem = "the address has something after its host that is no port";
            return std::nullopt;
        }
        if (!after.empty()) port_text = after.substr(1);
        // An emptied host is the mark of an unusable one; both branches leave the message to the
        // shared test below.
        if (!is_ipv6(address.host)) address.host.clear();
    } else {
        // An IPv6 address without brackets is split at its last colon, and the colon left in the
        // host then fails is_host_name: "fe80::1" gives "fe80:".
        const std::size_t colon = rest.rfind(':');
        address.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) port_text = rest.substr(colon + 1);
        if (!is_host_name(address.host)) address.host.clear();
    }
    if (address.host.empty()) {
        problem = "the class server's address has no host that can be used";
        return std::nullopt;
    }
    address.port = address.https ? 443 : 80;
    // The second test catches "tutor:", whose port is empty but was announced by the colon;
    // without it the default port would be used silently.
    if (!port_text.empty() || rest.back() == ':') {
        const bool digits =
            !port_text.empty() && port_text.size() <= 5 &&
            std::all_of(port_text.begin(), port_text.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Five digits at most keep std::stoi in range, and 0 stands for text that is no number, so
        // the range test below refuses both that and 99999.
        address.port = digits ? std::stoi(std::string(port_text)) : 0;
        if (address.port < 1 || address.port > 65535) {
            problem = "the class server's port is a number from 1 to 65535";
            return std::nullopt;
        }
    }
    if (!address.https && !is_nearby_host(address.host)) {
        problem = "http:// reaches only a server on this machine or the school's network (" + address.host +
                  " is neither); use https://";
        return std::nullopt;
    }
    return address;
}

std::optional<server_command_line> server_choice(const std::vector<chosen_option>& chosen,
                                                 const char* environment_server, const char* environment_class,
                                                 std::string& problem) {
    // An empty `problem` with no result means that no server was asked for, so a message left from
    // an earlier call must not survive.
    problem.clear();
    std::optional<std::string> url;
    // The environment is read first and the options then overwrite it; of an option given twice,
    // the last one counts.
    if (environment_server && *environment_server) url = environment_server;
    std::optional<std::string> class_name;
    if (environment_class && *environment_class) class_name = environment_class;
    server_command_line line;
    bool table = false, ca_file = false;
    for (const chosen_option& option : chosen) {
        if (option.id == option_server) url = option.value;
        if (option.id == option_class) class_name = option.value;
        if (option.id == option_table) table = true;
        if (option.id == option_sign_out) line.sign_out = true;
        if (option.id == option_ca_file) {
            ca_file = true;
            line.ca_file = option.value;
        }
    }
    if (!url) {
        // With both options present and no server, the message about '--ca-file' replaces this
        // one.
        if (line.sign_out) problem = "option '--sign-out' goes with '--server' (or TUTOR_SERVER)";
        if (ca_file) problem = "option '--ca-file' goes with an https:// '--server'";
        return std::nullopt;
    }
    // The server may have come from the environment, so '--table' conflicts with TUTOR_SERVER as
    // well.
    if (table) {
        problem = "the class server keeps the class's table: give '--server' or '--table', not both";
        return std::nullopt;
    }
    const std::optional<server_address> address = parse_server_address(*url, problem);
    if (!address) return std::nullopt;
    if (ca_file && !address->https) {
        problem = "option '--ca-file' goes with an https:// '--server'";
        return std::nullopt;
    }
    if (ca_file && line.ca_file.empty()) {
        problem = "option '--ca-file' names no file";
        return std::nullopt;
    }
    if (!class_name) {
        problem = "a class server needs the class: add '--class NAME' (or set TUTOR_CLASS)";
        return std::nullopt;
    }
    // The class as its link names it: the name, '-' and the class's key of ten.
    const std::size_t dash = class_name->rfind('-');
    // The split is at the last dash because the name may hold dashes itself: "7-B-abcdefghij" has
    // its last dash at 3, which leaves 14 - 3 - 1 = 10 characters of key and the title "7-B".
    if (dash == std::string::npos || class_name->size() - dash - 1 != 10 ||
        !is_class_name(class_name->substr(0, dash)) || !is_class_name(class_name->substr(dash + 1))) {
        std::string shown;
        // The value is echoed in a message, so it is cut to 50 bytes and its control characters
        // become '?'. The cast keeps bytes from 0x80 up, which may be negative as char, from being
        // taken for control characters.
        for (const char c : class_name->substr(0, 50))
            shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
        problem = "a class on a server is its name and its key as the codes sheet prints them (NAME-KEY), not '" +
                  shown + "'";
        return std::nullopt;
    }
    line.address = *address;
    line.url = *url;
    line.class_name = *class_name;
    line.class_title = class_name->substr(0, dash);
    return line;
}

}  // namespace kit
