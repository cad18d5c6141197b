/*
 * Plays short snippets in two ways: from decoded samples held in memory, or through a worker that
 * runs ffmpeg for one request at a time. prepare fills the memory through State::fetch; play looks
 * there first and otherwise leaves its request in a single slot for the worker. The slot, the
 * worker flag and the counter are guarded by the mutex. The held stretch and the fetch fields have
 * no lock, so prepare, forget, holds and play belong on the GUI thread.
 */
#include "playback/snippet_player.hpp"

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/tone.hpp"
#include "playback/listening_recipes.hpp"

namespace playback {

namespace {

// A nonzero exit code and empty output both come back as an empty vector, so callers test only for
// emptiness.
std::vector<int16_t> decode(const std::string& ffmpeg, const std::string& file, double start, double length,
                            int rate) {
    auto res = platform::run_capture(snippet_args(ffmpeg, file, start, length, rate), std::chrono::seconds(10));
    if (res.exit_code != 0) return {};
    // The division drops an odd last byte: 9 bytes give 4 samples, and 8 bytes are copied.
    std::vector<int16_t> samples(res.out.size() / sizeof(int16_t));
    if (!samples.empty()) std::memcpy(samples.data(), res.out.data(), samples.size() * sizeof(int16_t));
    return samples;
}

}  // namespace

struct SnippetPlayer::State {
    struct Request {
        std::string ffmpeg, file;
        double start = 0.0, length = 0.0;
    };
    std::mutex mutex;
    std::optional<Request> waiting;
    // Set and cleared under the mutex together with a look at `waiting`, so a request is either
    // found by the running worker or starts a new one.
    bool decoding = false;
    unsigned long asked = 0;  // counts requests and stops; a stale decode sees a newer count

    // The stretch held around the cursor; touched on the GUI thread only.
    struct Held {
        std::string version;
        double from = 0.0;
        int rate = 0;
        std::vector<int16_t> samples;
    };
    std::optional<Held> held;
    struct Fetch {
        std::string ffmpeg, file, version;
        double from = 0.0, to = 0.0;
    };
    bool fetching = false;
    std::optional<Fetch> next_fetch;
    void fetch(std::shared_ptr<State> self, Fetch f);
};

// Call only while `fetching` is false; later stretches go into next_fetch. The callback holds a
// weak reference, so a running fetch does not keep the state alive.
void SnippetPlayer::State::fetch(std::shared_ptr<State> self, Fetch f) {
    fetching = true;
    const int rate = platform::tone_rate();
    std::weak_ptr<void> owner = self;
    platform::in_background(
        owner,
        [f, rate] {
            Held h{f.version, f.from, rate, decode(f.ffmpeg, f.file, f.from, f.to - f.from, rate)};
            return h;
        },
        [weak = std::weak_ptr<State>(self)](Held h) {
            auto s = weak.lock();
            if (!s) return;
            s->fetching = false;
            // A failed decode leaves the former stretch in place.
            if (!h.samples.empty()) s->held = std::move(h);
            if (auto next = std::move(s->next_fetch)) {
                // Moving from an optional leaves it engaged; without the reset the emptied fetch
                // would be started again.
                s->next_fetch.reset();
                s->fetch(s, std::move(*next));
            }
        });
}

SnippetPlayer::SnippetPlayer() : state_(std::make_shared<State>()) {}

// Does not wait for the worker: with the slot empty it ends after its current decode, and the
// raised count keeps that decode silent.
SnippetPlayer::~SnippetPlayer() {
    std::lock_guard lock(state_->mutex);
    state_->waiting.reset();
    ++state_->asked;
}

bool SnippetPlayer::holds(const std::string& version, double start, double length) const {
    const auto& h = state_->held;
    return h && h->version == version && cache_slice(h->from, h->samples.size(), h->rate, start, length);
}

void SnippetPlayer::prepare(const std::string& ffmpeg, const std::string& file, const std::string& version,
                            double cursor, std::optional<double> duration) {
    auto& s = *state_;
    std::optional<std::pair<double, double>> held;
    // A stretch of another version counts as nothing held. For the right one, 44100 samples at
    // rate 22050 from 10.0 cover 10.0 to 12.0 seconds.
    if (s.held && s.held->version == version)
        held = std::pair{s.held->from, s.held->from + double(s.held->samples.size()) / s.held->rate};
    if (!cache_needs_refill(held, cursor, duration)) return;
    auto [from, to] = cache_range(cursor, duration);
    if (to <= from) return;
    State::Fetch f{ffmpeg, file, version, from, to};
    if (s.fetching)
        s.next_fetch = std::move(f);
    else
        s.fetch(state_, std::move(f));
}

void SnippetPlayer::forget() {
    state_->held.reset();
    state_->next_fetch.reset();
}

void SnippetPlayer::play(const std::string& ffmpeg, const std::string& file, const std::string& version,
                         double start, double length) {
    const auto& h = state_->held;
    if (h && h->version == version) {
        if (auto slice = cache_slice(h->from, h->samples.size(), h->rate, start, length)) {
            {
                std::lock_guard lock(state_->mutex);
                state_->waiting.reset();
                ++state_->asked;  // a decode still running is overtaken
            }
            // The slice is a first index and a count: {100, 50} copies samples 100 to 149.
            const auto first = h->samples.begin() + static_cast<long>(slice->first);
            platform::play_samples(std::vector<int16_t>(first, first + static_cast<long>(slice->second)));
            return;
        }
    }
    std::lock_guard lock(state_->mutex);
    state_->waiting = State::Request{ffmpeg, file, start, length};
    ++state_->asked;
    if (state_->decoding) return;
    state_->decoding = true;
    // The worker holds the state, never the player: it may outlive both.
    platform::detached([s = state_] {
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
                // Read under the same lock that takes the request, so the count belongs to it.
                mine = s->asked;
            }
            auto samples = decode(r.ffmpeg, r.file, r.start, r.length, platform::tone_rate());
            // Held over both the check and the playing, so no stop or newer request slips in
            // between.
            std::lock_guard lock(s->mutex);
            if (s->asked == mine && !samples.empty()) platform::play_samples(samples);
        }
    });
}

void SnippetPlayer::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.reset();
        ++state_->asked;
    }
    // Comes after the count is raised: a worker past its check has handed over its samples, which
    // are cut off here, and a later one finds the newer count.
    platform::stop_samples();
}

}  // namespace playback
