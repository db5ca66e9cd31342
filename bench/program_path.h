// Which program the benchmark runs: the path as given, made absolute, since
// every tutor starts in a folder of its own.
#pragma once

#include <optional>
#include <string>

// The absolute path of an executable regular file: `given` itself when it
// names one through a slash (relative to the current folder), else the first
// one of that name in PATH, as a shell would find it; nothing when there is
// none.
std::optional<std::string> find_program(const std::string& given);
