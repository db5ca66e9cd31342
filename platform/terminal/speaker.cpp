#include "platform/terminal/speaker.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/audio_wave.h"

using namespace kit;

namespace {

// ALSA is loaded at the first tone (dlopen), as libcups is at the first
// print: a run without a tone maps neither the library nor its plugins.
#define ALSA_FUNCTIONS                                   \
    ALSA_FUNCTION(snd_config_delete)                     \
    ALSA_FUNCTION(snd_config_load)                       \
    ALSA_FUNCTION(snd_config_top)                        \
    ALSA_FUNCTION(snd_input_buffer_open)                 \
    ALSA_FUNCTION(snd_input_close)                       \
    ALSA_FUNCTION(snd_lib_error_set_handler)             \
    ALSA_FUNCTION(snd_pcm_close)                         \
    ALSA_FUNCTION(snd_pcm_drop)                          \
    ALSA_FUNCTION(snd_pcm_open)                          \
    ALSA_FUNCTION(snd_pcm_open_lconf)                    \
    ALSA_FUNCTION(snd_pcm_prepare)                       \
    ALSA_FUNCTION(snd_pcm_set_params)                    \
    ALSA_FUNCTION(snd_pcm_state)                         \
    ALSA_FUNCTION(snd_pcm_sw_params)                     \
    ALSA_FUNCTION(snd_pcm_sw_params_current)             \
    ALSA_FUNCTION(snd_pcm_sw_params_free)                \
    ALSA_FUNCTION(snd_pcm_sw_params_malloc)              \
    ALSA_FUNCTION(snd_pcm_sw_params_set_start_threshold) \
    ALSA_FUNCTION(snd_pcm_wait)                          \
    ALSA_FUNCTION(snd_pcm_writei)

struct alsa_functions {
// The macro's argument is a name, which cannot stand in parentheses.
#define ALSA_FUNCTION(name) decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
    ALSA_FUNCTIONS
#undef ALSA_FUNCTION
};

alsa_functions alsa;

// False when the library is missing or lacks a function; it stays loaded
// for the rest of the run.
bool alsa_loaded() {
    static const bool loaded = [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        bool all = true;
#define ALSA_FUNCTION(name)                                                 \
    alsa.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    all = all && alsa.name != nullptr;
        ALSA_FUNCTIONS
#undef ALSA_FUNCTION
        return all;
    }();
    return loaded;
}
#undef ALSA_FUNCTIONS

constexpr int sample_rate = 48000;
constexpr unsigned device_latency_us = 50000;
// Silence put before the first samples whenever the device (re)starts: room
// for the program's work between two delays.
constexpr int start_cushion_ms = 20;
// More than this many frames waiting means the device lags: the oldest go.
constexpr std::size_t most_waiting_frames = sample_rate;

snd_pcm_t* pcm = nullptr;
// speaker_open was called and the device is opened at the first tone: a run
// that plays none (sound turned off at the start) never reads ALSA's
// configuration nor maps its plugins.
bool open_at_first_tone = false;
snd_config_t* local_config = nullptr;
audio_wave wave = make_audio_wave(sample_rate);
int idle_delays = 0;  // delays in a row in which the device took nothing
bool have_deadline = false;
timespec last_deadline{};

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
    static const bool done = (alsa.snd_lib_error_set_handler(ignore_alsa_message), true);
    (void)done;
}

timespec now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

long long ns_between(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec);
}

timespec plus_ms(timespec t, int ms) {
    long long ns = t.tv_nsec + static_cast<long long>(ms) * 1000000LL;
    t.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    t.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return t;
}

bool earlier(const timespec& a, const timespec& b) { return ns_between(a, b) > 0; }

void sleep_until(const timespec& deadline) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

// Mono 16-bit at our rate, playback starting with the first frame written.
bool set_up(snd_pcm_t* p) {
    if (alsa.snd_pcm_set_params(p, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sample_rate, 1,
                                device_latency_us) < 0)
        return false;
    snd_pcm_sw_params_t* sw = nullptr;
    if (alsa.snd_pcm_sw_params_malloc(&sw) < 0) return false;
    bool ok = alsa.snd_pcm_sw_params_current(p, sw) >= 0 && alsa.snd_pcm_sw_params_set_start_threshold(p, sw, 1) >= 0 &&
              alsa.snd_pcm_sw_params(p, sw) >= 0;
    alsa.snd_pcm_sw_params_free(sw);
    return ok;
}

void forget_config() {
    if (local_config) alsa.snd_config_delete(local_config);
    local_config = nullptr;
}

void use_device(snd_pcm_t* p) {
    if (!set_up(p)) {
        alsa.snd_pcm_close(p);
        forget_config();
        return;
    }
    pcm = p;
    wave = make_audio_wave(sample_rate);
    idle_delays = 0;
}

// Drops what the device still holds (never drains: a stalled sound server
// would hang the program) and goes silent.
void close_device() {
    if (pcm) {
        alsa.snd_pcm_drop(pcm);
        alsa.snd_pcm_close(pcm);
        pcm = nullptr;
    }
    forget_config();
    wave_discard(wave);
}

bool device_stopped() {
    const snd_pcm_state_t s = alsa.snd_pcm_state(pcm);
    return s != SND_PCM_STATE_RUNNING;
}

// Gives the device what it takes now, without waiting. Returns the frames
// taken; closes the device when it fails beyond an underrun or a suspend.
long send_ready() {
    long taken = 0;
    while (pcm) {
        const auto ready = wave_ready(wave);
        if (ready.empty()) break;
        const snd_pcm_sframes_t r = alsa.snd_pcm_writei(pcm, ready.data(), ready.size());
        if (r > 0) {
            wave_taken(wave, static_cast<std::size_t>(r));
            taken += r;
        } else if (r == 0 || r == -EAGAIN) {
            break;
        } else if ((r == -EPIPE || r == -ESTRPIPE) && alsa.snd_pcm_prepare(pcm) >= 0) {
            continue;
        } else {
            close_device();
        }
    }
    return taken;
}

// Puts the start cushion before the waiting frames when the device is not
// playing, so that it has something in hand while the program works.
void cushion_start() {
    if (!device_stopped()) return;
    audio_wave cushion = make_audio_wave(sample_rate);
    wave_render(cushion, start_cushion_ms);
    wave.queue.insert(wave.queue.begin(), cushion.queue.begin(), cushion.queue.end());
}

timespec deadline_of(int ms) {
    const timespec t = now();
    const bool chained = have_deadline && ns_between(last_deadline, t) <= delay_chain_ms * 1000000LL;
    last_deadline = plus_ms(chained ? last_deadline : t, ms);
    have_deadline = true;
    return last_deadline;
}

}  // namespace

void speaker_open() {
    if (pcm) return;
    const char* ssh = std::getenv("SSH_CONNECTION");
    open_at_first_tone = !(ssh && *ssh);
}

namespace {

void open_default_device() {
    open_at_first_tone = false;
    if (!alsa_loaded()) return;
    silence_alsa();
    snd_pcm_t* p = nullptr;
    if (alsa.snd_pcm_open(&p, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
    use_device(p);
}

}  // namespace

bool speaker_open_config(const char* alsa_config) {
    open_at_first_tone = false;
    if (pcm) return true;
    if (!alsa_loaded()) return false;
    silence_alsa();
    snd_input_t* in = nullptr;
    if (alsa.snd_input_buffer_open(&in, alsa_config, static_cast<ssize_t>(std::strlen(alsa_config))) < 0) return false;
    const bool loaded = alsa.snd_config_top(&local_config) >= 0 && alsa.snd_config_load(local_config, in) >= 0;
    alsa.snd_input_close(in);
    snd_pcm_t* p = nullptr;
    if (!loaded ||
        alsa.snd_pcm_open_lconf(&p, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK, local_config) < 0) {
        forget_config();
        return false;
    }
    use_device(p);
    return pcm != nullptr;
}

bool speaker_sounding() { return pcm != nullptr; }

void speaker_close() {
    open_at_first_tone = false;
    if (pcm) {
        wave_set_tone(wave, 0);
        send_ready();
    }
    close_device();
    have_deadline = false;
}

void speaker_set_tone(int hz) {
    if (hz > 0 && open_at_first_tone) open_default_device();
    wave_set_tone(wave, hz);
    if (pcm) send_ready();
}

void speaker_play(int ms) {
    if (ms < 0) ms = 0;
    const timespec deadline = deadline_of(ms);
    if (pcm && ms > 0) {
        cushion_start();
        wave_render(wave, ms);
        if (wave.queue.size() > most_waiting_frames) wave_taken(wave, wave.queue.size() - most_waiting_frames);
        const bool wanted = !wave_ready(wave).empty();
        long taken = 0;
        while (pcm) {
            const timespec before = now();
            taken += send_ready();
            if (!pcm || wave_ready(wave).empty() || !earlier(before, deadline)) break;
            const long long left_ms = ns_between(before, deadline) / 1000000LL;
            // The device wakes us when it has room; should it answer at once
            // without taking anything, nap a millisecond rather than spin.
            if (alsa.snd_pcm_wait(pcm, static_cast<int>(std::clamp(left_ms, 1LL, 10LL))) != 0 &&
                !earlier(plus_ms(before, 1), now()))
                sleep_until(earlier(plus_ms(before, 1), deadline) ? plus_ms(before, 1) : deadline);
        }
        if (wanted) idle_delays = taken > 0 ? 0 : idle_delays + 1;
        if (idle_delays >= 2) close_device();
    }
    sleep_until(deadline);
}
