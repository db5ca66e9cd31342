// The monkey: long runs of random keys (seeded, reproducible) through every
// screen of the tutor on the fake device. Nothing may crash or hang, and
// after the storm a run of Esc keys must bring the pupil back to the main
// menu, where 9 ends the program.
//
// The short run is part of the unit tests (and of the sanitizer build in CI).
// The long run:  MONKEY_SEEDS=50 MONKEY_KEYS=200000 build/tests/monkey/test_monkey
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "kit/console.h"
#include "kit/keys.h"
#include "shell/tutor.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v ? std::strtol(v, nullptr, 10) : fallback;
}

// Keys a restless pupil presses: digits and Enter most, then the letters the
// prompts know, signs, commas, Backspace, Esc and the page keys.
void script_random_keys(fake_device& dev, std::mt19937& rng, long count) {
    static const std::string common = "0123456789\r\r\r\r\r1234yYnNsS";
    static const std::string rare = "+-.,hHaA\b\b QIPxz!";
    std::uniform_int_distribution<int> pick(0, 99);
    for (long i = 0; i < count; ++i) {
        int p = pick(rng);
        if (p < 70) {
            dev.type_key(static_cast<std::uint8_t>(common[static_cast<std::size_t>(pick(rng)) % common.size()]));
        } else if (p < 90) {
            dev.type_key(static_cast<std::uint8_t>(rare[static_cast<std::size_t>(pick(rng)) % rare.size()]));
        } else if (p < 95) {
            static const std::uint8_t scans[] = {72, 73, 80, 81, 75, 77, 71, 79};
            dev.type_extended(scans[pick(rng) % 8]);
        } else if (p < 99) {
            dev.type_key(27);
        } else {
            dev.type_key(static_cast<std::uint8_t>(128 + pick(rng)));  // a code page 437 letter
        }
    }
}

// A folder of its own, so the game's pfile.dat goes nowhere else.
struct temporary_folder {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path path;
    temporary_folder() {
        char name[] = "/tmp/tutor-monkey-XXXXXX";
        path = mkdtemp(name);
        std::filesystem::current_path(path);
    }
    ~temporary_folder() {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(path);
    }
};

// One storm: runs the tutor over and over on the random keys (an ending
// through 9 or the game's time limit starts it again) until they are used up.
void storm(fake_device& dev, unsigned seed, long keys) {
    std::mt19937 rng(seed);
    script_random_keys(dev, rng, keys);
    while (dev.keys_left() > 0) {
        try {
            tutor_main();
        } catch (const keys_exhausted&) {
            return;
        } catch (const program_end& end) {
            ASSERT_FALSE(end.run_time_error) << "seed " << seed << ": run-time error " << end.code << " " << end.detail;
        }
    }
}

}  // namespace

TEST(monkey, random_keys_never_crash_and_esc_always_leads_back_to_the_main_menu) {
    const long seeds = env_number("MONKEY_SEEDS", 6);
    const long keys = env_number("MONKEY_KEYS", 20000);
    for (long seed = 1; seed <= seeds; ++seed) {
        temporary_folder folder;
        fake_device dev;
        dev.set_clock({2026, 12, 22, 2, 10, 0, 0, 0});
        storm(dev, static_cast<unsigned>(seed), keys);

        // Back to the start, then from wherever the storm left off: Esc until the
        // main menu shows, then 9.
        fake_device calm;
        calm.set_clock({2026, 12, 22, 2, 10, 0, 0, 0});
        std::mt19937 rng(static_cast<unsigned>(seed) * 7919u);
        script_random_keys(calm, rng, 300);
        for (int i = 0; i < 40; ++i) calm.type_key(27);
        calm.type("9");
        bool ended = false;
        try {
            tutor_main();
            ended = true;
        } catch (const keys_exhausted&) {
        } catch (const program_end& end) {
            ended = !end.run_time_error;  // the time limit is a normal end too
        }
        EXPECT_TRUE(ended) << "seed " << seed << ": Esc did not lead back to a main menu that ends on 9; screen:\n"
                           << snapshot_chars();
    }
}
