// The Windows edition's tones under wine, whose sound goes through ALSA: a
// configuration in the session's HOME routes it to a WAV file, which shows
// the refusal tone's pitch and length as the terminal speaker plays them
// (500 Hz for 20 ms, faded out over its last 3 ms). Without a sound device
// the tutor plays on, silent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/tutor_steps.h"
#include "wav_analysis.h"
#include "wine_session.h"

namespace {

namespace fs = std::filesystem;

#define REQUIRE_WINE()                                           \
    if (const std::string why = wine_unusable(); !why.empty()) { \
        FAIL() << why;                                           \
    }

// The tutor in a prefix of its own with `asoundrc` as ALSA's configuration:
// title, sound on (S) or off (Enter), then two refused keys at the main menu.
void refuse_two_keys_at_the_menu(wine_session& w, const private_wine_prefix& prefix, const std::string& asoundrc,
                                 bool sound) {
    const fs::path home = fs::path(w.folder()).parent_path() / "home";
    fs::create_directory(home);
    std::ofstream(home / ".asoundrc") << asoundrc;
    w.use_prefix(prefix);
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/tutor_testing.exe"), "",
                                "HOME=" + shell_quote(home.string())));
    ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout)) << w.capture().text();
    w.send_keys({"Enter"});
    ASSERT_TRUE(w.wait_for_text("Welcome in this program!")) << w.capture().text();
    if (sound)
        w.type("S");
    else
        w.send_keys({"Enter"});
    ASSERT_TRUE(w.wait_for_text("Make a choise")) << w.capture().text();
    for (int n = 0; n < 2; ++n) {
        w.type("6");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    EXPECT_TRUE(w.capture().contains("Make a choise"));  // the refused keys changed nothing
    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0) << w.capture().text();
}

}  // namespace

TEST(wine_sound, a_refused_key_sounds_500_hz_for_20_ms_through_waveout) {
    REQUIRE_WINE();
    private_wine_prefix prefix;
    ASSERT_TRUE(prefix.made());
    wine_session w;
    const std::string wav = (fs::path(w.folder()).parent_path() / "speaker.wav").string();
    refuse_two_keys_at_the_menu(
        w, prefix,
        "pcm.!default { type plug slave { pcm \"tofile\" format S16_LE channels 1 rate 48000 } }\n"
        "pcm.tofile { type file slave.pcm \"null\" file \"" +
            wav + "\" format \"wav\" }\n",
        true);
    if (HasFatalFailure()) return;
    const wav_sound sound = read_wav(wav);
    ASSERT_EQ(sound.rate, 48000);
    // Each refusal: 500 Hz, 20 ms of it in all (wine may part the fade-out
    // from the rest, so the runs of one refusal are counted together).
    std::vector<double> refusals;
    long last_end = -1;
    for (const sound_run& run : sound_runs(sound)) {
        double ms = 0;
        for (const steady_tone& t : tones_of(sound, run)) {
            EXPECT_NEAR(t.hz, 500, 5);
            ms += t.ms;
        }
        if (ms == 0) ms = ms_of(sound, static_cast<double>(run.end - run.first));  // a fade alone has no whole period
        if (last_end >= 0 && ms_of(sound, static_cast<double>(run.first - last_end)) < 50)
            refusals.back() += ms;
        else
            refusals.push_back(ms);
        last_end = run.end;
    }
    ASSERT_EQ(refusals.size(), 2u);
    for (double ms : refusals) EXPECT_NEAR(ms, 20, 1.5);
    EXPECT_LE(loudest_sample(sound), 12000 + 10);  // the terminal's peak, well below full scale
}

TEST(wine_sound, without_a_sound_device_the_tutor_plays_on_silent) {
    REQUIRE_WINE();
    private_wine_prefix prefix;
    ASSERT_TRUE(prefix.made());
    wine_session w;
    refuse_two_keys_at_the_menu(w, prefix,
                                "pcm.!default { type hw card 31 device 0 }\nctl.!default { type hw card 31 }\n", true);
}
