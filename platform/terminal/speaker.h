// The speaker: tones through the sound system (ALSA "default" device).
//
// `speaker_set_tone` only chooses the frequency; `speaker_play` plays exactly
// `ms` of that tone (or of silence) and returns at its deadline. Without a
// usable device the speaker is silent and `speaker_play` only sleeps to the
// deadline.
//
// `speaker_open` opens the device at the first tone, not at once, and ALSA's
// library is loaded then (dlopen): a run that plays no tone never maps it,
// its configuration or its plugins. Without the library the speaker is silent.
//
// The speaker is silent when the device cannot be opened, when the program
// runs over SSH (the sound would play on the far machine), and from the
// moment the device has taken nothing for two delays in a row. ALSA's own
// messages never reach the screen.
//
// Deadlines: a delay that follows the previous one closely (within
// `delay_chain_ms`) runs to the previous deadline plus `ms`, so that the
// program's work between delays neither stretches a sequence of delays nor
// lets the device run dry in the middle of a tone. Otherwise a delay runs
// to now plus `ms`.
#pragma once

inline constexpr int delay_chain_ms = 10;

void speaker_open();
void speaker_close();
void speaker_set_tone(int hz);  // 0 = silence
void speaker_play(int ms);      // the delay of the program: tone or silence for ms

// Opens the PCM named "default" in `alsa_config`, a configuration in ALSA's
// own syntax, instead of the system's; for tests (e.g. a file PCM that
// writes a WAV). Ignores SSH. Returns whether a device is now in use.
bool speaker_open_config(const char* alsa_config);
// Whether tones reach a device.
bool speaker_sounding();
