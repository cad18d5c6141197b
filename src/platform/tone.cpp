#include "platform/tone.hpp"

#include <SDL2/SDL.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace platform {

namespace {
std::mutex g_sink_mutex;
ToneSink g_sink;

void play_sdl(int hz, int ms) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) return;
    const int rate = have.freq;
    const size_t n = static_cast<size_t>(rate) * static_cast<size_t>(ms) / 1000;
    std::vector<int16_t> samples(n);
    const size_t fade = std::min<size_t>(n / 4, static_cast<size_t>(rate / 200));  // 5 ms, no clicks
    for (size_t i = 0; i < n; ++i) {
        double env = 1.0;
        if (fade > 0 && i < fade) env = double(i) / fade;
        if (fade > 0 && n - i <= fade) env = double(n - i) / fade;
        samples[i] = static_cast<int16_t>(12000.0 * env * std::sin(2.0 * M_PI * hz * double(i) / rate));
    }
    SDL_QueueAudio(dev, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
    SDL_PauseAudioDevice(dev, 0);
    // Return when the tone has played (bounded, in case the device stalls).
    for (int waited = 0; SDL_GetQueuedAudioSize(dev) > 0 && waited < ms + 500; waited += 5) SDL_Delay(5);
    SDL_Delay(static_cast<Uint32>(std::min(have.samples * 1000 / std::max(rate, 1), 50)));
    SDL_CloseAudioDevice(dev);
}
}  // namespace

void set_tone_sink(ToneSink sink) {
    std::lock_guard lock(g_sink_mutex);
    g_sink = std::move(sink);
}

void play_tone(int hz, int ms) {
    {
        std::lock_guard lock(g_sink_mutex);
        if (g_sink) {
            g_sink(hz, ms);
            return;
        }
    }
    if (hz <= 0 || ms <= 0) return;
    play_sdl(hz, ms);
}

}  // namespace platform
