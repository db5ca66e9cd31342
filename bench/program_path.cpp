/*
 * Both ways of naming a program end in one check, executable(), which takes a regular file that
 * this process may execute; the PATH search hands it one joined candidate per folder and stops at
 * the first it accepts.
 */
#include "bench/program_path.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::optional<std::string> executable(const std::filesystem::path& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    if (failed || !std::filesystem::is_regular_file(absolute, failed)) return std::nullopt;
    if (access(absolute.c_str(), X_OK) != 0) return std::nullopt;
    return absolute.lexically_normal().string();
}

}  // namespace

std::optional<std::string> find_program(const std::string& given) {
    if (given.empty()) return std::nullopt;
    if (given.find('/') != std::string::npos) return executable(given);
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (;;) {
        const auto colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        // An empty entry means the current folder: "/bin::/usr/bin" tries /bin, then ".", then
        // /usr/bin.
        if (auto found = executable(std::filesystem::path(folder.empty() ? "." : folder) / given)) return found;
        if (colon == std::string::npos) return std::nullopt;
        rest = rest.substr(colon + 1);
    }
}
