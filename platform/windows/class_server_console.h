// tutor.exe on a class server (--server URL --class NAME): the pupil's
// state folder (%LOCALAPPDATA%\Talliveronska), the sign-in in the plain
// console before the screen with the code not shown, and then the program
// on the class's table (platform/common/class_sign_in.h).
#pragma once

#include "kit/server_option.h"

int run_on_class_server_in_console(const kit::server_command_line& line, void (*program)(), const char* program_name);
