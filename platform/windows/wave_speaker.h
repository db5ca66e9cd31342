// The speaker on Windows: square-wave tones through waveOut, paced delays.
//
// The tones are the terminal speaker's wave (kit/audio_wave.h): the same
// frequencies, the same lengths, faded in and out. `wave_speaker_play` plays
// exactly `ms` of the current tone (or of silence) and returns at its
// deadline, on the system timer set to 1 ms steps while delays and tones
// run (and back to the system's own while the program waits for a key).
// Without a sound device the speaker is silent and only waits.
//
// The sound device is opened by the first tone, not at the start (opening it
// takes a while under wine, and an open device keeps the system busy), and
// closed again when the program waits for a key with nothing left to play.
//
// Deadlines: a delay that follows the previous one closely (within
// `delay_chain_ms`) runs to the previous deadline plus `ms`, so that the
// program's work between delays neither stretches a sequence of delays nor
// lets the device run dry in the middle of a tone. Otherwise a delay runs to
// now plus `ms`.
#pragma once

#include <cstdint>
#include <functional>

inline constexpr int wave_delay_chain_ms = 10;

void wave_speaker_open();
void wave_speaker_close();
void wave_speaker_set_tone(int hz);  // 0 = silence
// The program waits for a key: an idle device is closed, and the timer's
// period given back unless a tone still sounds.
void wave_speaker_idle();
// Plays `ms` of the tone or silence and returns at the deadline; `wait`
// serves the screen meanwhile and returns by the deadline it is given (in
// the monotonic milliseconds of console_monotonic_ms).
void wave_speaker_play(int ms, const std::function<void(std::int64_t deadline_ms)>& wait);
// Whether tones reach a device.
bool wave_speaker_sounding();
