#include "playback/snippet_player.hpp"

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "platform/tone.hpp"
#include "playback/listening_recipes.hpp"

namespace playback {

struct SnippetPlayer::State {
    struct Request {
        std::string ffmpeg, file;
        double start = 0.0, length = 0.0;
    };
    std::mutex mutex;
    std::optional<Request> waiting;
    bool decoding = false;
    unsigned long asked = 0;  // counts requests and stops; a stale decode sees a newer count
};

SnippetPlayer::SnippetPlayer() : state_(std::make_shared<State>()) {}

SnippetPlayer::~SnippetPlayer() {
    std::lock_guard lock(state_->mutex);
    state_->waiting.reset();
    ++state_->asked;
}

void SnippetPlayer::play(const std::string& ffmpeg, const std::string& file, double start, double length) {
    std::lock_guard lock(state_->mutex);
    state_->waiting = State::Request{ffmpeg, file, start, length};
    ++state_->asked;
    if (state_->decoding) return;
    state_->decoding = true;
    // The worker holds the state, never the player: it may outlive both.
    std::thread([s = state_] {
        for (;;) {
            State::Request r;
            unsigned long mine = 0;
            {
                std::lock_guard lock(s->mutex);
                if (!s->waiting) {
                    s->decoding = false;
                    return;
                }
                r = std::move(*s->waiting);
                s->waiting.reset();
                mine = s->asked;
            }
            const int rate = platform::tone_rate();
            auto res = platform::run_capture(snippet_args(r.ffmpeg, r.file, r.start, r.length, rate),
                                             std::chrono::seconds(10));
            std::vector<int16_t> samples(res.out.size() / sizeof(int16_t));
            if (!samples.empty()) std::memcpy(samples.data(), res.out.data(), samples.size() * sizeof(int16_t));
            std::lock_guard lock(s->mutex);
            if (s->asked == mine && res.exit_code == 0) platform::play_samples(samples);
        }
    }).detach();
}

void SnippetPlayer::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.reset();
        ++state_->asked;
    }
    platform::stop_samples();
}

}  // namespace playback
