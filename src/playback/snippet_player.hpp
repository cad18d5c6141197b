#pragma once
// The short stretch of sound that answers a fine step. The stretch around
// the cursor is decoded ahead, in the background, and held in memory (see
// cache_range), so a step whose snippet lies in it plays through the tone
// device (already open) at once. A step outside it has ffmpeg decode its
// snippet to raw samples on a worker thread, as a player would take far
// longer to start. At most one decoder of each kind runs; while it runs
// only the newest request waits, so a held key never piles up stretches: a
// request that a newer one overtook is not played.
#include <memory>
#include <optional>
#include <string>

namespace playback {

class SnippetPlayer {
public:
    SnippetPlayer();
    ~SnippetPlayer();
    SnippetPlayer(const SnippetPlayer&) = delete;
    SnippetPlayer& operator=(const SnippetPlayer&) = delete;

    // Plays `length` seconds of `file` from `start` (ffmpeg at `ffmpeg`);
    // what plays now is cut off when this one starts. `version` names the
    // file's content: a held stretch of another version is not used.
    void play(const std::string& ffmpeg, const std::string& file, const std::string& version, double start,
              double length);
    // Has the stretch around `cursor` decoded in the background, unless what
    // is held serves it (GUI thread; the stretch is taken over there).
    void prepare(const std::string& ffmpeg, const std::string& file, const std::string& version, double cursor,
                 std::optional<double> duration);
    // Forgets the held stretch (the file is gone).
    void forget();
    // Forgets the waiting request and cuts off what plays.
    void stop();

    // Whether the snippet would play from memory now (tests, benchmarks).
    bool holds(const std::string& version, double start, double length) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace playback
