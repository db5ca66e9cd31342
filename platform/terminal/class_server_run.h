// The tutor on a class server in the terminal (--server URL --class NAME):
// the pupil's state folder ($XDG_STATE_HOME/talliveronska, else
// ~/.local/state/talliveronska), the sign-in on the plain terminal with the
// code not echoed, and then the program on the class's table
// (platform/common/class_sign_in.h).
#pragma once

#include "kit/server_option.h"

int run_on_class_server_in_terminal(const kit::server_command_line& line, void (*program)(), const char* program_name);
