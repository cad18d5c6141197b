#include "platform/system_sound.hpp"

#include <canberra.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/tone.hpp"

namespace platform {

namespace {
std::mutex g_mutex;
std::function<void(bool)> g_sink;
ca_context* g_ctx = nullptr;
bool g_ctx_failed = false;
}  // namespace

void set_system_sound_sink(std::function<void(bool)> sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

namespace {
void play_now(bool error) {
    std::lock_guard lock(g_mutex);
    if (g_ctx_failed) return;
    if (!g_ctx && ca_context_create(&g_ctx) != CA_SUCCESS) {
        g_ctx = nullptr;
        g_ctx_failed = true;
        return;
    }
    // A missing sound theme or sound server is not worth a word to the user.
    ca_context_play(g_ctx, 0, CA_PROP_EVENT_ID, error ? "dialog-error" : "dialog-information",
                    CA_PROP_EVENT_DESCRIPTION, error ? "error" : "information", nullptr);
}
}  // namespace

void play_system_sound(bool error) {
    {
        std::lock_guard lock(g_mutex);
        if (g_sink) {
            g_sink(error);
            return;
        }
    }
    // The alert sound follows the tones still queued, as it always has; the
    // caller does not wait for either.
    const int wait = tone_queue_ms();
    if (wait <= 0) return play_now(error);
    std::thread([error, wait] {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        play_now(error);
    }).detach();
}

}  // namespace platform
