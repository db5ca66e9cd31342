// The way to the class server lives in a module of its own
// (talliveronska-link.so, cpp-httplib and OpenSSL), loaded only when the
// tutor plays on a class server, as the printer's library is loaded only to
// print: a tutor without --server maps neither library.
#pragma once

#include "platform/common/class_server_link.h"

// The module's one entry: a link to the server at `origin`
// ("https://host:port"), its certificate and name checked when `https`,
// against the authorities of `ca_file` when it is not empty. The caller
// owns the link.
extern "C" class_server::link* talliveronska_make_link(const char* origin, int https, const char* ca_file);

inline constexpr const char* link_module_file = "talliveronska-link.so";
inline constexpr const char* link_module_entry = "talliveronska_make_link";
