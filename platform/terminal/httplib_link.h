// The way to the class server in the terminal edition: cpp-httplib, with
// OpenSSL for https (the server's certificate and its name checked against
// the system's certificate authorities, or those of --ca-file), in the link
// module (link_module.h), loaded here on the first call.
#pragma once

#include <memory>

#include "kit/server_option.h"
#include "platform/common/class_server_link.h"

// A link through the module; when the module cannot be loaded, a link whose
// every answer says so (the server is then not reached, and results are kept).
std::unique_ptr<class_server::link> make_httplib_link(const kit::server_address& address, const std::string& ca_file);
