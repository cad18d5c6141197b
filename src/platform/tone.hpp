#pragma once
// Short sine tones that answer every action. play_tone queues the tone on an
// audio device that stays open between tones and returns at once: tones play
// in the order they were asked for, and nobody waits for them. A failure to
// open the audio device is ignored.
#include <functional>

namespace platform {

void play_tone(int hz, int ms);

// Opens the tone device on a thread of its own (the audio system's start
// takes a while), so that the first tone does not hold the window.
void prepare_tones();

// How many milliseconds of queued tones are still to be heard (0 when none):
// a sound that must follow the tones (the alert sound of a status) waits
// this long.
int tone_queue_ms();

// Tests install a sink that records (hz, ms) instead of playing; an empty
// function restores the real output.
using ToneSink = std::function<void(int hz, int ms)>;
void set_tone_sink(ToneSink sink);

}  // namespace platform
