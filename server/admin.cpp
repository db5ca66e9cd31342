/*
 * Prepares the command line, the password and the account the server's commands run with.
 * arguments_with_config splits argv into the configuration file's name and the rest, has
 * config_arguments turn the file's text into long options, and puts these ahead of the typed ones.
 * The questions are written to standard error and answered on standard input. A failure comes back
 * as an empty optional with the reason in error, except in become_owner_of, where the returned
 * text is itself the reason.
 */
#include "server/admin.h"

#include <grp.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "server/rules/class_rules.h"

namespace server {

namespace {

// The carriage return counts as blank, so a file with CRLF line ends reads the same: "yes \r"
// gives "yes". A text of blanks alone gives an empty one.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The array is one for getopt_long and must end with an entry whose name is null, for that entry
// alone stops the loop.
const option* find_option(const option* options, const std::string& name) {
    for (const option* o = options; o->name; ++o)
        if (name == o->name) return o;
    return nullptr;
}

// Matches the whole name, or the name with '=' after it. "--database=x" begins with "--data" too,
// but its next character is 'b', so the first round passes it over and the second takes it.
bool is_store_option(const std::string& argument) {
    for (const char* name : {"--data", "--database"}) {
        const std::size_t length = std::strlen(name);
        if (argument.compare(0, length, name) == 0 && (argument.size() == length || argument[length] == '='))
            return true;
    }
    return false;
}

// Nothing, with `error` the parts after `where`.
std::nullopt_t refuse(const std::string& where, std::initializer_list<std::string_view> parts, std::string& error) {
    error = where;
    for (std::string_view part : parts) error += part;
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> config_arguments(const std::string& text, const option* options,
                                                         const std::vector<std::string>& commands, std::string& error) {
    std::vector<std::string> arguments;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in an error is the one an editor
    // shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        // Only the first '=' splits the line, so a value may hold more of them: "a = b=c" gives
        // the name "a" and the value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return refuse(where, {"not a setting (NAME = VALUE): ", line}, error);
        }
        const std::string name = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        const option* known = find_option(options, name);
        // A command is refused even when the options list it, with the same words as an unknown
        // name.
        bool command = false;
        for (const std::string& c : commands) command = command || c == name;
        if (!known || command) {
            return refuse(where, {"no such setting: ", name}, error);
        }
        if (known->has_arg == no_argument) {
            if (value == "yes" || value == "true") {
                arguments.push_back("--" + name);
            } else if (value != "no" && value != "false") {
                return refuse(where, {name, " is yes or no, not ", value}, error);
            }
            continue;
        }
        if (value.empty()) return refuse(where, {name, " has no value"}, error);
        std::string argument = "--";
        argument += name;
        argument += '=';
        argument += value;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::optional<std::vector<std::string>> arguments_with_config(int argc, char** argv, const option* options,
                                                              const std::vector<std::string>& commands,
                                                              std::string& error) {
    std::string file;
    bool named = false, store_given = false;
    std::vector<std::string> own;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--config" && k + 1 < argc) {
            file = argv[++k];
            named = true;
        } else if (argument.rfind("--config=", 0) == 0) {
            file = argument.substr(9);
            named = true;
        } else {
            store_given = store_given || is_store_option(argument);
            own.push_back(argument);
        }
    }
    std::vector<std::string> all{argv[0]};
    if (!named && !store_given && access(default_config_file, F_OK) == 0) {
        file = default_config_file;
        named = true;
    }
    if (named) {
        std::ifstream in(file);
        if (!in) {
            error = file + ": " + std::strerror(errno);
            return std::nullopt;
        }
        std::stringstream text;
        text << in.rdbuf();
        auto from_file = config_arguments(text.str(), options, commands, error);
        if (!from_file) {
            error = file + ": " + error;
            return std::nullopt;
        }
        for (const std::string& argument : *from_file)
            if (!store_given || !is_store_option(argument)) all.push_back(argument);
    }
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

std::string password_rule() {
    return "The password needs at least " + std::to_string(shortest_password) + " characters.";
}

std::optional<std::string> read_password(const std::string& file, std::string& error) {
    std::string line;
    if (!file.empty() || !isatty(STDIN_FILENO)) {
        if (file.empty() || file == "-") {
            std::getline(std::cin, line);
        } else {
            std::ifstream in(file);
            if (!in) {
                error = file + ": " + std::strerror(errno);
                return std::nullopt;
            }
            std::getline(in, line);
        }
        // A line from a file with CRLF ends still carries the '\r', which would otherwise become
        // part of the password.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    auto ask = [&](const char* prompt) {
        std::cerr << prompt << std::flush;
        // TCSAFLUSH drops what was typed before the prompt. The old settings are put back after
        // each answer, so the echo is on again whichever way the function returns.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::string typed;
        std::getline(std::cin, typed);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::cerr << "\n";
        return typed;
    };
    std::string first = ask("The teacher's password: ");
    if (first.size() < shortest_password) return first;  // refused by the rule, not asked again
    if (ask("Once more: ") != first) {
        error = "the two passwords differ";
        return std::nullopt;
    }
    return first;
}

bool ask_yes(const std::string& question) {
    if (!isatty(STDIN_FILENO)) return false;
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    answer = trimmed(answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

std::string become_owner_of(const std::string& folder) {
    // An account other than root cannot switch and goes on as it is; so does root when the folder
    // cannot be looked up or is root's own.
    if (geteuid() != 0) return {};
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || status.st_uid == 0) return {};
    // The order matters: setuid comes last because after it the process is no longer root and
    // could not change its groups. setgroups drops root's extra groups, which setgid leaves in
    // place.
    if (setgroups(0, nullptr) != 0 || setgid(status.st_gid) != 0 || setuid(status.st_uid) != 0)
        return "cannot become the owner of " + folder + ": " + std::strerror(errno);
    return {};
}

}  // namespace server
