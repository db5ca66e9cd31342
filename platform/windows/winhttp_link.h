// The way to the class server on Windows: WinHTTP, the system's own HTTP
// library. Over https it checks the server's certificate and name against
// the certificates Windows trusts (a school's own authority is added to
// Windows' certificate store, as for every other program).
#pragma once

#include <memory>

#include "kit/server_option.h"
#include "platform/common/class_server_link.h"

std::unique_ptr<class_server::link> make_winhttp_link(const kit::server_address& address);
