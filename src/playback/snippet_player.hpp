#pragma once
// The short stretch of sound that answers a fine step. ffmpeg decodes it to
// raw samples on a worker thread and the tone device (already open) plays
// it, which starts far sooner than a player would. At most one decoder runs;
// while it runs only the newest request waits, so a held key never piles up
// stretches: a request that a newer one overtook is not played.
#include <memory>
#include <string>

namespace playback {

class SnippetPlayer {
public:
    SnippetPlayer();
    ~SnippetPlayer();
    SnippetPlayer(const SnippetPlayer&) = delete;
    SnippetPlayer& operator=(const SnippetPlayer&) = delete;

    // Plays `length` seconds of `file` from `start` (ffmpeg at `ffmpeg`);
    // what plays now is cut off when this one starts.
    void play(const std::string& ffmpeg, const std::string& file, double start, double length);
    // Forgets the waiting request and cuts off what plays.
    void stop();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace playback
