/*
 * Synthesizes faded sine tones and queues them, or ready-made samples, on one SDL audio device
 * opened on demand. The playing functions look for a test sink under one mutex, release it, and
 * only then take the device mutex. Tones append to the queue, while a stretch of samples replaces
 * it. The device mutex guards the device id and rate, so the opening helper needs its caller to
 * hold it.
 */
#include "platform/tone.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {
std::mutex g_sink_mutex;
ToneSink g_sink;
SampleSink g_sample_sink;

// The one tone device, opened at the first tone and kept open: opening and
// closing a device for each tone cost about 90 ms beyond the tone itself.
std::mutex g_dev_mutex;
SDL_AudioDeviceID g_dev = 0;
int g_rate = 44100;
// Set only when SDL's audio subsystem fails to start, which ends all further attempts; a failed
// device open leaves it false.
bool g_failed = false;

SDL_AudioDeviceID device() {
    if (g_dev != 0 || g_failed) return g_dev;
    // The editor handles SIGINT and SIGTERM itself; SDL would swallow them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        g_failed = true;
        return 0;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    g_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_dev == 0) {
        // No device now; a later tone tries again (a sound server may start).
        return 0;
    }
    g_rate = have.freq > 0 ? have.freq : 44100;
    SDL_PauseAudioDevice(g_dev, 0);  // plays silence while the queue is empty
    return g_dev;
}

std::vector<int16_t> sine(int hz, int ms, int rate) {
    const size_t n = static_cast<size_t>(rate) * static_cast<size_t>(ms) / 1000;
    std::vector<int16_t> samples(n);
    // At 44100 Hz a 100 ms tone has 4410 samples and fades over min(1102, 220) = 220; a 10 ms tone
    // has 441 and fades over 110. Below four samples the fade is 0, hence the checks before
    // dividing.
    const size_t fade = std::min<size_t>(n / 4, static_cast<size_t>(rate / 200));  // 5 ms, no clicks
    for (size_t i = 0; i < n; ++i) {
        double env = 1.0;
        if (fade > 0 && i < fade) env = double(i) / fade;
        if (fade > 0 && n - i <= fade) env = double(n - i) / fade;
        samples[i] = static_cast<int16_t>(12000.0 * env * std::sin(2.0 * M_PI * hz * double(i) / rate));
    }
    return samples;
}
}  // namespace

void prepare_tones() {
    {
        std::lock_guard lock(g_sink_mutex);
        if (g_sink) return;
    }
    std::thread([] {
        // Held during the whole open, so a tone asked for meanwhile waits and then uses the same
        // device.
        std::lock_guard lock(g_dev_mutex);
        device();
    }).detach();
}

void set_tone_sink(ToneSink sink) {
    std::lock_guard lock(g_sink_mutex);
    g_sink = std::move(sink);
}

void play_tone(int hz, int ms) {
    {
        std::lock_guard lock(g_sink_mutex);
        // The sink runs with the mutex held, so it must not call back into functions that lock it.
        if (g_sink) {
            g_sink(hz, ms);
            return;
        }
    }
    if (hz <= 0 || ms <= 0) return;
    std::lock_guard lock(g_dev_mutex);
    SDL_AudioDeviceID dev = device();
    if (dev == 0) return;
    auto samples = sine(hz, ms, g_rate);
    SDL_QueueAudio(dev, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

int tone_rate() {
    {
        std::lock_guard lock(g_sink_mutex);
        if (g_sink) return 44100;
    }
    std::lock_guard lock(g_dev_mutex);
    return device() != 0 ? g_rate : 44100;
}

void set_sample_sink(SampleSink sink) {
    std::lock_guard lock(g_sink_mutex);
    g_sample_sink = std::move(sink);
}

void play_samples(const std::vector<int16_t>& samples) {
    {
        std::lock_guard lock(g_sink_mutex);
        if (g_sink) {
            if (g_sample_sink) g_sample_sink(samples);
            return;
        }
    }
    std::lock_guard lock(g_dev_mutex);
    SDL_AudioDeviceID dev = device();
    if (dev == 0) return;
    SDL_ClearQueuedAudio(dev);
    // An empty vector still clears the queue, so it only silences.
    if (!samples.empty())
        SDL_QueueAudio(dev, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

void stop_samples() {
    std::lock_guard lock(g_dev_mutex);
    if (g_dev != 0) SDL_ClearQueuedAudio(g_dev);
}

int tone_queue_ms() {
    std::lock_guard lock(g_dev_mutex);
    if (g_dev == 0) return 0;
    const Uint32 bytes = SDL_GetQueuedAudioSize(g_dev);
    // 8820 queued bytes are 4410 samples, or 100 ms at 44100 Hz; a remainder under 1 ms is
    // dropped.
    return static_cast<int>(bytes / sizeof(int16_t) * 1000 / static_cast<Uint32>(g_rate));
}

}  // namespace platform
