// The switch that rewrites golden screens works only outside CI, where the
// rewritten files are read before they are committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "kit/console.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sets an environment variable for the scope, and puts the old value back.
struct scoped_env {
    scoped_env(const char* n, const char* value) : name(n) {
        if (const char* old = std::getenv(n)) before = old;
        ::setenv(n, value, 1);
    }
    ~scoped_env() {
        if (before)
            ::setenv(name, before->c_str(), 1);
        else
            ::unsetenv(name);
    }
    const char* name;
    std::optional<std::string> before;
};

}  // namespace

TEST(golden_switch, update_golden_rewrites_nothing_when_ci_is_set) {
    fake_device dev;
    write_text("a screen that differs from the golden");
    const std::filesystem::path golden = std::filesystem::path(TUTOR_GOLDEN_DIR) / "shell_joke.chars";
    const std::string before = contents(golden);
    ASSERT_FALSE(before.empty());
    scoped_env update("UPDATE_GOLDEN", "1");
    scoped_env ci("CI", "true");
    const auto result = matches_golden("shell_joke");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("refused"), std::string::npos) << result.message();
    EXPECT_EQ(contents(golden), before);
}
