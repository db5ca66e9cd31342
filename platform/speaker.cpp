#include "platform/speaker.h"

#include <chrono>
#include <thread>

// Silent speaker: only keeps the time.
void speaker_open() {}
void speaker_close() {}
void speaker_set_tone(int) {}
void speaker_play(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
