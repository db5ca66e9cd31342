// The class server's own set-up around serving: its configuration file, the
// teacher's password at --init, and the account its commands run as.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace server {

// The rule of check_new_password, said before a password is asked.
std::string password_rule();

// Read when the command line names neither a configuration nor a database.
constexpr const char* default_config_file = "/etc/talliveronska/server.conf";

// The settings of a configuration file as long options ("listen = ADDR"
// becomes "--listen=ADDR", "behind-proxy = yes" "--behind-proxy"), checked
// against `options` (the settings allowed, all of the command line's but
// the commands): blank lines and # comments are skipped. On a fault, nothing
// and `error` names the line.
std::optional<std::vector<std::string>> config_arguments(const std::string& text, const option* options,
                                                         const std::vector<std::string>& commands, std::string& error);

// The command line with the configuration file's settings before its own
// (so that its own win): the file of --config FILE, else the default one
// when it exists and the command line names no --data or --database. A
// --data or --database on the command line replaces the file's either.
std::optional<std::vector<std::string>> arguments_with_config(int argc, char** argv, const option* options,
                                                              const std::vector<std::string>& commands,
                                                              std::string& error);

// The password for --init: the first line of `file` ("-" standard input)
// when one is named; else asked twice without echo on a terminal; else the
// first line of standard input. Nothing when it cannot be read or the two differ.
std::optional<std::string> read_password(const std::string& file, std::string& error);

// Asks a yes/no question on the terminal; false without one.
bool ask_yes(const std::string& question);

// Run as root, the server's commands on a data folder become its owner
// (the service's account), so that the files they make stay that account's.
// Empty, or why it could not.
std::string become_owner_of(const std::string& folder);

}  // namespace server
