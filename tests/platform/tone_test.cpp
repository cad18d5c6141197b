// Tones are queued on one open device: the caller never waits for them, and
// they play one after another in the order asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/system_sound.hpp"
#include "platform/tone.hpp"

TEST(Tone, QueuedWithoutWaitingAndPlayedInTurn) {
    platform::set_tone_sink({});
    struct Restore {
        ~Restore() { platform::set_tone_sink([](int, int) {}); }
    } restore;
    platform::play_tone(880, 400);
    platform::play_tone(1000, 400);
    // Both tones are still to be heard when the calls have returned.
    const int queued = platform::tone_queue_ms();
    if (queued == 0) GTEST_SKIP() << "no audio output at all (not even SDL's dummy driver)";
    EXPECT_GT(queued, 400);
    EXPECT_LE(queued, 800);
    // The queue drains as the device plays it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (platform::tone_queue_ms() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(platform::tone_queue_ms(), 0);
}
