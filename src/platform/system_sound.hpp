#pragma once
// The desktop's alert sounds: the error sound and the default one.
#include <functional>

namespace platform {

void play_system_sound(bool error);

// Tests record the kinds instead of playing them; empty restores the real one.
void set_system_sound_sink(std::function<void(bool error)> sink);

}  // namespace platform
