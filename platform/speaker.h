// The speaker: tones through the sound system (ALSA "default" device).
//
// `set_tone` only chooses the frequency; `play` plays exactly `ms` of that
// tone (or of silence) and returns at its deadline. Without a usable device
// the speaker is silent and `play` only sleeps to the deadline.
#pragma once

void speaker_open();
void speaker_close();
void speaker_set_tone(int hz);  // 0 = silence
void speaker_play(int ms);      // the delay of the program: tone or silence for ms
