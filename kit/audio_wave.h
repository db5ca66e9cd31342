// The speaker's wave: the samples that the sound device is fed.
//
// A tone is a soft square wave (the odd harmonics 1, 3 and 5), its phase
// running on across frequency changes, faded in over its first 3 ms and out
// over its last 3 ms, so that no tone starts or stops with a click. Silence is
// zero samples. Samples wait in a queue until the device takes them; while a
// tone sounds, its newest 3 ms are held back, because only the next change of
// tone tells whether they are the end of the tone (and fade out) or not.
//
// Pure: no device, no clock. The speaker feeds the queue and sends what it
// allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kit {

struct audio_wave {
    int rate = 48000;                 // frames per second, one channel
    int ramp_frames = 144;            // 3 ms at `rate`
    int hz = 0;                       // the tone now sounding; 0 = silence
    double phase = 0;                 // position in the wave's period, 0..1
    long tone_frames = 0;             // frames of the tone since it rose from silence
    long long ms_rendered = 0;        // milliseconds rendered in all
    std::vector<std::int16_t> queue;  // rendered, not yet taken by the device
};

// The peak of a tone's samples: well below full scale.
inline constexpr int wave_peak = 12000;

// A fresh wave at `rate` frames per second.
audio_wave make_audio_wave(int rate);
// Changes the tone (0 = silence). A tone that stops fades out over its last
// 3 ms, which are released to the device with this call.
void wave_set_tone(audio_wave& w, int hz);
// Renders `ms` milliseconds of the current tone or silence. Over many calls
// the number of frames is exact: ms x rate / 1000 in all, without drift.
void wave_render(audio_wave& w, int ms);
// The frames the device may take now, oldest first.
std::span<const std::int16_t> wave_ready(const audio_wave& w);
// The device took the first `frames` of `wave_ready`.
void wave_taken(audio_wave& w, std::size_t frames);
// Drops everything that waits, ready or held.
void wave_discard(audio_wave& w);

}  // namespace kit
