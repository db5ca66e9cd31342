// Reading back what the speaker wrote: a 16-bit mono WAV, cut into runs of
// sound, each run into tones of steady pitch found from rising zero
// crossings (the harmonics fool a spectral guess; the crossings do not).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct wav_sound {
    int rate = 0;
    std::vector<std::int16_t> samples;
};

// The WAV at `path`; rate 0 when it is not 16-bit mono PCM.
wav_sound read_wav(const std::string& path);

// A stretch of non-zero samples, gaps of zeros shorter than 1 ms joined in.
struct sound_run {
    long first = 0;  // index of the first non-zero sample
    long end = 0;    // one past the last non-zero sample
};
std::vector<sound_run> sound_runs(const wav_sound& w);

// A tone inside a run: its pitch and how long it lasts.
struct steady_tone {
    double hz = 0;
    double ms = 0;
};
// The tones of one run, in order; where the pitch changes between two
// crossings the change is placed where the phase, running on, says.
std::vector<steady_tone> tones_of(const wav_sound& w, const sound_run& run);

double ms_of(const wav_sound& w, double frames);
// The largest step between neighbouring samples within [first, end).
int steepest_step(const wav_sound& w, long first, long end);
// The largest magnitude of any sample.
int loudest_sample(const wav_sound& w);
