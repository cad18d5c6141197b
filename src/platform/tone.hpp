#pragma once
// Short sine tones that answer every action. play_tone blocks until the tone
// has played; a failure to open the audio device is ignored.
#include <functional>

namespace platform {

void play_tone(int hz, int ms);

// Tests install a sink that records (hz, ms) instead of playing; an empty
// function restores the real output.
using ToneSink = std::function<void(int hz, int ms)>;
void set_tone_sink(ToneSink sink);

}  // namespace platform
