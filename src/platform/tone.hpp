#pragma once
// Short sine tones that answer every action. play_tone queues the tone on an
// audio device that stays open between tones and returns at once: tones play
// in the order they were asked for, and nobody waits for them. A failure to
// open the audio device is ignored.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

void play_tone(int hz, int ms);

// Opens the tone device on a thread of its own (the audio system's start
// takes a while), so that the first tone does not hold the window.
void prepare_tones();

// How many milliseconds of queued tones are still to be heard (0 when none):
// a sound that must follow the tones (the alert sound of a status) waits
// this long.
int tone_queue_ms();

// The sample rate of the tone device (mono, 16 bits), opening it if needed;
// 44100 when it cannot be opened.
int tone_rate();

// Plays a short stretch of sound through the tone device: mono 16-bit
// samples at tone_rate(). Whatever sound the device still has queued is
// dropped first, so a newer stretch cuts the running one off.
void play_samples(const std::vector<int16_t>& samples);
// Drops what the tone device still has queued.
void stop_samples();

// Tests install a sink that records (hz, ms) instead of playing; an empty
// function restores the real output.
using ToneSink = std::function<void(int hz, int ms)>;
void set_tone_sink(ToneSink sink);
// While a tone sink is installed, play_samples hands its samples to this
// sink instead (none: they are dropped).
using SampleSink = std::function<void(const std::vector<int16_t>& samples)>;
void set_sample_sink(SampleSink sink);

}  // namespace platform
