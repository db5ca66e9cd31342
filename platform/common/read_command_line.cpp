#include "platform/common/read_command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "kit/utf8.h"

using namespace kit;

namespace {

// The name of a long option as typed, without its value: "--help=x" is
// "--help"; control bytes shown, as it goes to a terminal.
std::string typed_option_name(const char* argument) {
    const char* equals = std::strchr(argument, '=');
    return terminal_safe_text(equals ? std::string(argument, equals) : std::string(argument));
}

}  // namespace

command_line_outcome read_command_line(const program_command_line& program, int argc, char* const argv[]) {
    const std::vector<option_row> rows = all_options(program);
    // What getopt_long answers for row i: a short option's letter, else 256 + i.
    auto answer_of = [&](std::size_t i) {
        return rows[i].short_name ? static_cast<unsigned char>(rows[i].short_name) : 256 + static_cast<int>(i);
    };
    auto row_of = [&](int answer) -> const option_row* {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (answer_of(i) == answer) return &rows[i];
        return nullptr;
    };
    std::vector<option> long_options;
    std::string short_options = ":";  // a missing value comes back as ':'
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const option_row& row = rows[i];
        long_options.push_back(
            {row.long_name, row.value_name ? required_argument : no_argument, nullptr, answer_of(i)});
        if (row.short_name) {
            short_options += row.short_name;
            if (row.value_name) short_options += ':';
        }
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    // getopt_long keeps its place in globals: start it afresh, quiet (the
    // messages are ours).
    optind = 0;
    opterr = 0;
    command_line_outcome outcome;
    bool help = false, version = false;
    for (;;) {
        const int got = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr);
        if (got == -1) break;
        const char* typed = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        const bool typed_long = std::strncmp(typed, "--", 2) == 0;
        if (got == '?') {
            if (typed_long && optopt != 0)
                return refused_command_line(program, "option '" + typed_option_name(typed) + "' takes no value");
            if (typed_long) return refused_command_line(program, "unknown option '" + typed_option_name(typed) + "'");
            return refused_command_line(
                program, "unknown option '-" + terminal_safe_text(std::string(1, static_cast<char>(optopt))) + "'");
        }
        if (got == ':') {
            // mingw-w64's getopt_long answers ':' for a value given to a long
            // option that takes none, where glibc's answers '?'.
            if (typed_long && std::strchr(typed, '='))
                return refused_command_line(program, "option '" + typed_option_name(typed) + "' takes no value");
            const option_row* row = row_of(optopt);
            const std::string name = row ? std::string("--") + row->long_name : typed_option_name(typed);
            return refused_command_line(program, "option '" + name + "' needs a value");
        }
        const option_row* row = row_of(got);
        if (!row) return refused_command_line(program, "unknown option '" + typed_option_name(typed) + "'");
        // An empty value is no value: --table "" would otherwise fall back on
        // the table the program takes without the option.
        if (row->value_name && (!optarg || !*optarg))
            return refused_command_line(program, std::string("option '--") + row->long_name + "' needs a value");
        if (row->id == option_help)
            help = true;
        else if (row->id == option_version)
            version = true;
        else
            outcome.chosen.push_back({row->id, row->value_name && optarg ? optarg : ""});
    }
    if (optind < argc)
        return refused_command_line(program,
                                    std::string("unexpected argument '") + terminal_safe_text(argv[optind]) + "'");
    if (help) {
        outcome.out = help_text(program);
        return outcome;
    }
    if (version) {
        outcome.out = version_text(program);
        return outcome;
    }
    outcome.start = true;
    return outcome;
}

void print_command_line_texts(const command_line_outcome& outcome) {
    if (!outcome.out.empty()) std::fputs(terminal_safe_text(outcome.out, true).c_str(), stdout);
    if (!outcome.err.empty()) std::fputs(terminal_safe_text(outcome.err, true).c_str(), stderr);
    std::fflush(stdout);
}
