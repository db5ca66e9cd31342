// The speaker through ALSA itself: a file PCM (slave null) writes what the
// speaker plays into a WAV, which the tests read back.
#include "platform/terminal/speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "kit/audio_wave.h"
#include "wav_analysis.h"

using namespace kit;

namespace {

namespace fs = std::filesystem;

struct step {
    int hz;  // 0 = silence
    int ms;
};

// What the program does for each tone: sound, delay; then silence.
void play(const std::vector<step>& steps) {
    for (const step& s : steps) {
        speaker_set_tone(s.hz);
        speaker_play(s.ms);
    }
    speaker_set_tone(0);
}

fs::path fresh_folder() {
    std::string pattern = (fs::temp_directory_path() / "speaker-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    return pattern;
}

class recorded_speaker : public ::testing::Test {
   protected:
    void SetUp() override {
        folder = fresh_folder();
        wav_path = (folder / "speaker.wav").string();
        const std::string config =
            "pcm.default { type file slave { pcm { type null } } file \"" + wav_path + "\" format wav }";
        ASSERT_TRUE(speaker_open_config(config.c_str()));
        ASSERT_TRUE(speaker_sounding());
    }
    void TearDown() override {
        speaker_close();
        fs::remove_all(folder);
    }
    wav_sound recording() {
        speaker_close();
        wav_sound w = read_wav(wav_path);
        EXPECT_EQ(w.rate, 48000);
        return w;
    }
    fs::path folder;
    std::string wav_path;
};

void expect_tone(const steady_tone& got, double hz, double ms) {
    EXPECT_NEAR(got.hz, hz, 0.02 * hz);
    EXPECT_NEAR(got.ms, ms, 1.0);
}

TEST_F(recorded_speaker, right_box_chime_is_500_hz_for_60_ms_then_800_hz_for_100_ms) {
    play({{0, 30}, {500, 60}, {800, 100}, {0, 30}});
    const wav_sound w = recording();

    const auto runs = sound_runs(w);
    ASSERT_EQ(runs.size(), 1u);
    const auto tones = tones_of(w, runs[0]);
    ASSERT_EQ(tones.size(), 2u);
    expect_tone(tones[0], 500, 60);
    expect_tone(tones[1], 800, 100);
}

TEST_F(recorded_speaker, refusal_tones_are_20_ms_with_the_silence_between_and_every_delay_is_exact) {
    const std::vector<step> steps{{500, 20}, {0, 30}, {500, 20}, {0, 17}};
    play(steps);
    const wav_sound w = recording();

    const auto runs = sound_runs(w);
    ASSERT_EQ(runs.size(), 2u);
    for (const sound_run& r : runs) {
        const auto tones = tones_of(w, r);
        ASSERT_EQ(tones.size(), 1u);
        expect_tone(tones[0], 500, 20);
    }
    EXPECT_NEAR(ms_of(w, static_cast<double>(runs[1].first - runs[0].end)), 30, 1.0);
    // From the first tone on, the file holds exactly the delays' samples.
    long frames = 0;
    for (const step& s : steps) frames += s.ms * w.rate / 1000;
    const long from_first_tone = static_cast<long>(w.samples.size()) - runs[0].first;
    EXPECT_NEAR(from_first_tone, frames, 2);
}

TEST_F(recorded_speaker, tones_start_stop_and_change_pitch_without_a_click_or_clipping) {
    // The title's sweep of 8 ms steps, then tones that stop, start and
    // change pitch in the middle of a period.
    std::vector<step> steps;
    for (int i = 0; i < 101; ++i) steps.push_back({2 * i + 300, 8});
    steps.insert(steps.end(), {{0, 20}, {440, 51}, {0, 20}, {700, 37}, {440, 23}, {0, 20}});
    play(steps);
    const wav_sound w = recording();
    ASSERT_FALSE(w.samples.empty());

    // The wave's steepest slope at the highest pitch, the fades' own slope
    // and rounding on top: any jump beyond it is a click.
    const double scale = wave_peak / (14.0 / 15.0);
    const double slope = 3 * 2 * std::numbers::pi * 700 / w.rate * scale;
    const int allowed = static_cast<int>(slope + scale / (w.rate * 0.003)) + 2;
    EXPECT_LE(steepest_step(w, 0, static_cast<long>(w.samples.size())), allowed);
    const int loudest = loudest_sample(w);
    EXPECT_GT(loudest, wave_peak * 9 / 10);
    EXPECT_LE(loudest, wave_peak + 1);
    EXPECT_LT(loudest, 32767);
}

// Runs `what` with the standard error going to a file; returns what it got.
template <class F>
std::string standard_error_of(F what) {
    const fs::path folder = fresh_folder();
    const std::string path = (folder / "stderr").string();
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* f = std::fopen(path.c_str(), "w");
    dup2(fileno(f), 2);
    what();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(folder);
    return text;
}

class silent_speaker : public ::testing::Test {
   protected:
    void TearDown() override {
        speaker_close();
        unsetenv("SSH_CONNECTION");
    }
};

TEST_F(silent_speaker, a_device_that_cannot_be_opened_leaves_the_speaker_silent_without_a_message) {
    const char* configs[] = {
        "pcm.default { type hw card 31 device 0 }",
        "pcm.default { type no_such_plugin }",
        "this { is not",
    };
    for (const char* config : configs) {
        SCOPED_TRACE(config);
        const std::string said = standard_error_of([&] {
            EXPECT_FALSE(speaker_open_config(config));
            EXPECT_FALSE(speaker_sounding());
            speaker_set_tone(500);
            speaker_play(20);
            speaker_set_tone(0);
            speaker_close();
        });
        EXPECT_EQ(said, "");
    }
}

TEST_F(silent_speaker, a_device_that_fails_while_playing_is_closed_without_a_message) {
    // The file PCM opens its file only when the first samples arrive.
    const std::string said = standard_error_of([] {
        ASSERT_TRUE(speaker_open_config(
            "pcm.default { type file slave { pcm { type null } } file \"/no/such/folder/x.wav\" format wav }"));
        play({{500, 20}, {0, 20}, {500, 20}});
        EXPECT_FALSE(speaker_sounding());
    });
    EXPECT_EQ(said, "");
}

TEST_F(silent_speaker, a_device_that_takes_nothing_for_two_delays_is_closed) {
    const std::string config =
        std::string("pcm_type.stalled { lib \"") + STALLED_PCM_PLUGIN + "\" }\npcm.default { type stalled }";
    const std::string said = standard_error_of([&] {
        ASSERT_TRUE(speaker_open_config(config.c_str()));
        // The first delay fills the device's buffer; it takes nothing after.
        play({{500, 100}, {500, 20}});
        EXPECT_TRUE(speaker_sounding());
        play({{500, 20}});
        EXPECT_FALSE(speaker_sounding());
    });
    EXPECT_EQ(said, "");
}

TEST_F(silent_speaker, the_system_device_opens_at_the_first_tone_and_never_over_ssh) {
    // The system's configuration, as ALSA reads it at the open: "default" a file PCM.
    const fs::path folder = fresh_folder();
    const std::string wav = (folder / "system.wav").string();
    const std::string config = (folder / "asound.conf").string();
    std::ofstream(config) << "pcm.default { type file slave { pcm { type null } } file \"" << wav
                          << "\" format wav }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    struct {
        const char* what;
        bool over_ssh;
    } cases[] = {{"here", false}, {"over SSH", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.over_ssh)
            setenv("SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22", 1);
        else
            unsetenv("SSH_CONNECTION");
        fs::remove(wav);
        const std::string said = standard_error_of([&] {
            speaker_open();
            EXPECT_FALSE(speaker_sounding());  // nothing opened before a tone
            speaker_play(20);
            EXPECT_FALSE(speaker_sounding());
            play({{500, 60}});
            EXPECT_EQ(speaker_sounding(), !c.over_ssh);
            speaker_close();
        });
        EXPECT_EQ(said, "");
        if (c.over_ssh) {
            EXPECT_FALSE(fs::exists(wav));
        } else {
            const wav_sound heard = read_wav(wav);
            EXPECT_EQ(heard.rate, 48000);
            EXPECT_FALSE(heard.samples.empty());
        }
    }
    unsetenv("ALSA_CONFIG_PATH");
    fs::remove_all(folder);
}

TEST_F(silent_speaker, the_system_device_opens_or_not_without_a_message) {
    unsetenv("SSH_CONNECTION");
    const std::string said = standard_error_of([] {
        speaker_open();
        speaker_close();
    });
    EXPECT_EQ(said, "");
}

TEST_F(silent_speaker, without_a_device_a_delay_of_1000_ms_takes_1000_ms) {
    ASSERT_FALSE(speaker_open_config("pcm.default { type hw card 31 device 0 }"));
    speaker_set_tone(500);
    const auto start = std::chrono::steady_clock::now();
    speaker_play(1000);
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    speaker_set_tone(0);
    // The wait is the tone's length, not shorter and not twice over; the
    // bound above leaves room for a loaded machine.
    EXPECT_GE(took, 1000.0);
    EXPECT_LT(took, 1900.0);
}

}  // namespace
