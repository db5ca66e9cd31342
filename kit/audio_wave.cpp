/*
 * Turns tones and spans of time into 16-bit samples, with all state in one audio_wave. Setting a
 * tone shapes what later renders append, and stopping one also reshapes the newest queued samples.
 * Taking erases from the front what wave_ready offered, so its span must be used before the queue
 * changes again.
 */
#include "kit/audio_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

namespace {

// sin x + sin 3x / 3 + sin 5x / 5 peaks at 14/15 (at x = 30 degrees).
constexpr double harmonic_sum_peak = 14.0 / 15.0;

double soft_square(double phase) {
    const double x = 2 * std::numbers::pi * phase;
    return std::sin(x) + std::sin(3 * x) / 3 + std::sin(5 * x) / 5;
}

std::size_t held_frames(const audio_wave& w) {
    return w.hz > 0 ? std::min(w.queue.size(), static_cast<std::size_t>(w.ramp_frames)) : 0;
}

}  // namespace

audio_wave make_audio_wave(int rate) {
    audio_wave w;
    w.rate = rate;
    // At least one frame, because both ramps divide by it.
    w.ramp_frames = std::max(1, rate * 3 / 1000);
    return w;
}

void wave_set_tone(audio_wave& w, int hz) {
    hz = std::max(hz, 0);
    if (hz == w.hz) return;
    if (w.hz > 0 && hz == 0) {
        // The held frames are the tone's last: fade them out to zero.
        const std::size_t n = std::min(
            {w.queue.size(), static_cast<std::size_t>(w.ramp_frames), static_cast<std::size_t>(w.tone_frames)});
        const std::size_t from = w.queue.size() - n;
        for (std::size_t j = 0; j < n; ++j) {
            // With 144 frames the factors run from 143/144 down to 0; a tone shorter than the ramp
            // starts lower.
            const double fade = static_cast<double>(n - 1 - j) / w.ramp_frames;
            w.queue[from + j] = static_cast<std::int16_t>(std::lround(w.queue[from + j] * fade));
        }
    }
    // Only a rise from silence restarts the fade-in, so a change of pitch keeps its loudness.
    if (w.hz == 0) w.tone_frames = 0;
    w.hz = hz;
}

void wave_render(audio_wave& w, int ms) {
    if (ms <= 0) return;
    // Subtracting rounded totals carries the fractions on: at 44100, calls of 1 ms give 44 frames
    // and every tenth 45.
    const long long before = w.ms_rendered * w.rate / 1000;
    w.ms_rendered += ms;
    const long long frames = w.ms_rendered * w.rate / 1000 - before;
    w.queue.reserve(w.queue.size() + static_cast<std::size_t>(frames));
    if (w.hz == 0) {
        w.queue.insert(w.queue.end(), static_cast<std::size_t>(frames), 0);
        return;
    }
    const double scale = wave_peak / harmonic_sum_peak;
    const double step = static_cast<double>(w.hz) / w.rate;
    for (long long i = 0; i < frames; ++i) {
        const double rise = std::min(1.0, static_cast<double>(w.tone_frames) / w.ramp_frames);
        w.queue.push_back(static_cast<std::int16_t>(std::lround(scale * rise * soft_square(w.phase))));
        w.phase += step;
        w.phase -= std::floor(w.phase);
        ++w.tone_frames;
    }
}

std::span<const std::int16_t> wave_ready(const audio_wave& w) {
    return {w.queue.data(), w.queue.size() - held_frames(w)};
}

void wave_taken(audio_wave& w, std::size_t frames) {
    // Limited to the ready frames, so the held ones stay for a fade.
    frames = std::min(frames, w.queue.size() - held_frames(w));
    w.queue.erase(w.queue.begin(), w.queue.begin() + static_cast<std::ptrdiff_t>(frames));
}

void wave_discard(audio_wave& w) { w.queue.clear(); }

}  // namespace kit
