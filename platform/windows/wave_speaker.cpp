#include "platform/windows/wave_speaker.h"

#include <windows.h>

// after windows.h, which it needs
#include <mmsystem.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "kit/audio_wave.h"
#include "platform/windows/console_screen.h"

using namespace kit;

namespace {

constexpr int sample_rate = 48000;
// Silence put before the first samples whenever the device (re)starts: room
// for the program's work between two delays.
constexpr int start_cushion_ms = 20;
// More than this much waiting in the device means it lags: it is reset.
constexpr std::size_t most_waiting_frames = sample_rate;

struct block {
    WAVEHDR header{};
    std::vector<std::int16_t> samples;
};

HWAVEOUT wave_out = nullptr;
audio_wave wave = make_audio_wave(sample_rate);
std::list<block> blocks;  // handed to the wave_out, oldest first
// The system timer's 1 ms period, raised only while a delay runs or a tone
// plays (a 60 ms step would otherwise wake up to 15.6 ms late), and given
// back while the program waits for a key: a tutor at a menu costs the
// system's timer nothing.
bool timer_raised = false;
bool speaker_on = false;  // between wave_speaker_open and wave_speaker_close
bool no_device = false;   // opening failed: the run stays silent
bool have_deadline = false;
std::int64_t last_deadline = 0;

// Gives back the blocks the wave_out has played.
void reclaim() {
    while (!blocks.empty() && (blocks.front().header.dwFlags & WHDR_DONE)) {
        waveOutUnprepareHeader(wave_out, &blocks.front().header, sizeof(WAVEHDR));
        blocks.pop_front();
    }
}

std::size_t frames_waiting() {
    std::size_t n = 0;
    for (const auto& b : blocks)
        if (!(b.header.dwFlags & WHDR_DONE)) n += b.samples.size();
    return n;
}

void close_device() {
    if (!wave_out) return;
    waveOutReset(wave_out);
    for (auto& b : blocks) waveOutUnprepareHeader(wave_out, &b.header, sizeof(WAVEHDR));
    blocks.clear();
    waveOutClose(wave_out);
    wave_out = nullptr;
    wave_discard(wave);
}

// Hands `frames` to the wave_out; a wave_out that refuses them is closed.
void send(std::span<const std::int16_t> frames) {
    if (!wave_out || frames.empty()) return;
    blocks.emplace_back();
    block& b = blocks.back();
    b.samples.assign(frames.begin(), frames.end());
    b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
    b.header.dwBufferLength = static_cast<DWORD>(b.samples.size() * sizeof(std::int16_t));
    if (waveOutPrepareHeader(wave_out, &b.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        blocks.pop_back();
        close_device();
        return;
    }
    if (waveOutWrite(wave_out, &b.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(wave_out, &b.header, sizeof(WAVEHDR));
        blocks.pop_back();
        close_device();
    }
}

bool all_silent(std::span<const std::int16_t> frames) {
    for (std::int16_t s : frames)
        if (s != 0) return false;
    return true;
}

// Sends what the wave releases. Silence while the wave_out is idle is not
// sent: the wave_out then stays idle, as it is between tones.
void send_ready() {
    const auto ready = wave_ready(wave);
    if (ready.empty()) return;
    reclaim();
    const bool idle = frames_waiting() == 0;
    if (idle && all_silent(ready)) {
        wave_taken(wave, ready.size());
        return;
    }
    if (idle) {
        audio_wave cushion = make_audio_wave(sample_rate);
        wave_render(cushion, start_cushion_ms);
        send(cushion.queue);
    }
    send(ready);
    wave_taken(wave, ready.size());
    if (frames_waiting() > most_waiting_frames && wave_out) {
        waveOutReset(wave_out);
        reclaim();
    }
}

std::int64_t deadline_of(int ms) {
    const std::int64_t now = console_monotonic_ms();
    const bool chained = have_deadline && now - last_deadline <= wave_delay_chain_ms;
    last_deadline = (chained ? last_deadline : now) + ms;
    have_deadline = true;
    return last_deadline;
}

void raise_timer() {
    if (!timer_raised) timer_raised = timeBeginPeriod(1) == TIMERR_NOERROR;
}

void lower_timer() {
    if (timer_raised) timeEndPeriod(1);
    timer_raised = false;
}

// Sleeps in 1 ms steps to a millisecond before the deadline, then yields to it.
void sleep_until(std::int64_t deadline) {
    for (;;) {
        const std::int64_t left = deadline - console_monotonic_ms();
        if (left <= 0) return;
        Sleep(left > 1 ? static_cast<DWORD>(left - 1) : 0);
    }
}

void open_device() {
    if (wave_out || no_device || !speaker_on) return;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = sample_rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = sample_rate * 2;
    if (waveOutGetNumDevs() == 0 ||
        waveOutOpen(&wave_out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        wave_out = nullptr;
        no_device = true;
        return;
    }
    const int hz = wave.hz;
    wave = make_audio_wave(sample_rate);
    wave_set_tone(wave, hz);
}

}  // namespace

void wave_speaker_open() {
    speaker_on = true;
    no_device = false;
}

void wave_speaker_idle() {
    if (wave_out) {
        reclaim();
        if (wave.hz == 0 && frames_waiting() == 0 && wave_ready(wave).empty()) close_device();
    }
    if (!wave_out) lower_timer();
}

void wave_speaker_close() {
    if (wave_out) {
        wave_set_tone(wave, 0);
        close_device();
    }
    speaker_on = false;
    have_deadline = false;
    lower_timer();
}

void wave_speaker_set_tone(int hz) {
    if (hz > 0) open_device();
    wave_set_tone(wave, hz);
    if (wave_out) send_ready();
}

void wave_speaker_play(int ms, const std::function<void(std::int64_t)>& wait) {
    if (ms < 0) ms = 0;
    const std::int64_t deadline = deadline_of(ms);
    if (wave_out && ms > 0) {
        wave_render(wave, ms);
        send_ready();
    }
    if (deadline > console_monotonic_ms()) raise_timer();
    if (wait) wait(deadline);
    sleep_until(deadline);
}

bool wave_speaker_sounding() { return wave_out != nullptr; }
