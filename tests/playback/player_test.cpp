#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_frame.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// What ffplay played, captured by SDL's disk driver: 16-bit stereo at 44100 Hz.
struct Capture {
    std::vector<int16_t> left;
    // Seconds of sound: from the first to the last sample louder than
    // near-silence, without the silent stretches longer than 20 ms between.
    double loud_seconds() const {
        size_t n = 0, quiet = 0;
        bool started = false;
        for (auto s : left) {
            if (std::abs(s) > 300) {
                if (started && quiet < 882) n += quiet;
                started = true;
                quiet = 0;
                ++n;
            } else {
                ++quiet;
            }
        }
        return n / 44100.0;
    }
    // Frequency from the rising zero crossings between the first and the
    // last loud sample.
    double frequency(size_t from = 0, size_t to = SIZE_MAX) const {
        to = std::min(to, left.size());
        size_t first = to, last = from, crossings = 0;
        for (size_t i = from; i < to; ++i) {
            if (std::abs(left[i]) > 300) {
                first = std::min(first, i);
                last = i;
            }
        }
        if (last <= first) return 0;
        for (size_t i = first + 1; i <= last; ++i)
            if (left[i - 1] < 0 && left[i] >= 0) ++crossings;
        return crossings / ((last - first) / 44100.0);
    }
};

class PlayerTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("play");
        // Every player truncates the capture file it opens; a FIFO read by a
        // thread of the test collects what all of them played, in order.
        capture = dir / "captured.fifo";
        ASSERT_EQ(::mkfifo(capture.c_str(), 0600), 0);
        reader = std::thread([this] {
            while (!stop_reading) {
                int fd = ::open(capture.c_str(), O_RDONLY);
                if (fd < 0) break;
                char buf[65536];
                ssize_t n;
                while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                    std::lock_guard lock(mu);
                    raw.append(buf, static_cast<size_t>(n));
                }
                ::close(fd);
            }
        });
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    }
    void TearDown() override {
        if (frame) frame->_stop_ffplay();
        stop_reading = true;
        int fd = ::open(capture.c_str(), O_WRONLY | O_NONBLOCK);  // wakes the reader
        if (fd >= 0) ::close(fd);
        if (reader.joinable()) reader.join();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        FrameTest::TearDown();
    }
    // 2 s of 440 Hz, 2 s of 1000 Hz, 2 s of 440 Hz.
    fs::path three_tones(const std::string& name) {
        return make_media(dir, name,
                          {"sine=frequency=440:duration=2", "sine=frequency=1000:duration=2",
                           "sine=frequency=440:duration=2"},
                          {"-filter_complex", "[0:a][1:a][2:a]concat=n=3:v=0:a=1", "-ac", "2"});
    }
    void play() {
        wxCommandEvent ev;
        frame->on_play_pause(ev);
    }
    bool wait_end(int seconds = 20) {
        return pump_until([&] { return !frame->_playing; }, std::chrono::seconds(seconds));
    }
    Capture captured() {
        Capture c;
        std::lock_guard lock(mu);
        for (size_t i = 0; i + 3 < raw.size(); i += 4) {
            int16_t s;
            std::memcpy(&s, raw.data() + i, 2);
            c.left.push_back(s);
        }
        return c;
    }
    // 2 s of 440 Hz, 2 s of 1000 Hz, 2 s of 440 Hz beside a picture with a
    // single key frame, so that a seek to a key frame would land at the start.
    fs::path three_tones_video(const std::string& name) {
        return make_media(dir, name,
                          {"sine=frequency=440:duration=2", "sine=frequency=1000:duration=2",
                           "sine=frequency=440:duration=2", "testsrc2=size=160x120:rate=5:duration=6"},
                          {"-filter_complex", "[0:a][1:a][2:a]concat=n=3:v=0:a=1[a]", "-map", "3:v", "-map", "[a]",
                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "100", "-c:a", "aac", "-ac", "2", "-ar",
                           "44100"});
    }
    // The command line of a running child, as the system sees it.
    static std::vector<std::string> command_line(const platform::ChildProcess& child) {
        std::ifstream in("/proc/" + std::to_string(child.pid()) + "/cmdline");
        std::stringstream all;
        all << in.rdbuf();
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(all, arg, '\0')) args.push_back(arg);
        return args;
    }
    // The first second of sound and the second after it.
    static std::pair<double, double> first_tones(const Capture& c) {
        size_t first = 0;
        while (first < c.left.size() && std::abs(c.left[first]) <= 300) ++first;
        return {c.frequency(first, first + 44100), c.frequency(first + 44100 * 2, first + 44100 * 3)};
    }
    fs::path dir, capture;
    std::thread reader;
    std::atomic<bool> stop_reading{false};
    std::mutex mu;
    std::string raw;
};

}  // namespace

TEST_F(PlayerTest, PlaysFromTheCursorToTheEnd) {
    fs::path p = three_tones("It's \"tri\" tona š.wav");
    testing_support::load_and_wait(frame, p.string());
    frame->_seek_to(2.5);
    sounds.tones.clear();
    play();
    EXPECT_TRUE(frame->_playing);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{1000, 80}}));
    EXPECT_EQ(label_text(frame->lbl_status), "Reprodukcija");
    // Nothing to skip: the player reads the working copy itself.
    EXPECT_FALSE(frame->_ffmpeg_pipe_proc);
    ASSERT_TRUE(frame->_ffplay_proc);
    auto args = command_line(*frame->_ffplay_proc);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(fs::path(args.front()).filename(), "ffplay");
    EXPECT_EQ(args.back(), frame->filepath);
    double seen_max = 0;
    ASSERT_TRUE(pump_until([&] {
        seen_max = std::max(seen_max, frame->_play_pos);
        return !frame->_playing;
    }, std::chrono::seconds(20)));
    EXPECT_EQ(label_text(frame->lbl_status), "Kraj datoteke");
    EXPECT_GT(seen_max, 5.0);  // the cursor moved with the clock

    Capture c = captured();
    // 3.5 s from the cursor: 1.5 s of 1000 Hz, then 2 s of 440 Hz.
    EXPECT_NEAR(c.loud_seconds(), 3.5, 0.25);
    size_t first = 0;
    while (first < c.left.size() && std::abs(c.left[first]) <= 300) ++first;
    EXPECT_NEAR(c.frequency(first, first + 44100), 1000, 30);
    EXPECT_NEAR(c.frequency(first + 44100 * 2, first + 44100 * 3), 440, 20);
}

TEST_F(PlayerTest, MarkedErrorsAreSkipped) {
    fs::path p = three_tones("errors.wav");
    testing_support::load_and_wait(frame, p.string());
    frame->greske = {{2.0, 4.0}};
    play();
    ASSERT_TRUE(frame->_playing);
    EXPECT_EQ(frame->_segment_kraj, 2.0);
    ASSERT_EQ(frame->_greska_segmenti.size(), 1u);
    // Pieces to join: the decoder feeds the player.
    ASSERT_TRUE(frame->_ffmpeg_pipe_proc);
    EXPECT_EQ(command_line(*frame->_ffplay_proc).back(), "-");
    // The second piece starts at the error's end.
    ASSERT_TRUE(pump_until([&] { return frame->_play_pos >= 4.0 || !frame->_playing; }));
    EXPECT_GE(frame->_play_pos, 4.0);
    ASSERT_TRUE(wait_end());
    Capture c = captured();
    EXPECT_NEAR(c.loud_seconds(), 4.0, 0.3);
    EXPECT_NEAR(c.frequency(), 440, 20);  // no 1000 Hz at all

    // From inside the error: playback starts at its end.
    frame->_seek_to(3.0);
    play();
    EXPECT_EQ(frame->_play_pos, 4.0);
    EXPECT_EQ(frame->_play_start_pos, 4.0);
    // The one piece left needs no decoder.
    EXPECT_FALSE(frame->_ffmpeg_pipe_proc);
    frame->_stop_ffplay();
}

TEST_F(PlayerTest, ThePlayerAloneStartsAtTheCursorInMp3AndVideo) {
    fs::path mp3 = make_media(dir, "tones.mp3",
                              {"sine=frequency=440:duration=2", "sine=frequency=1000:duration=2",
                               "sine=frequency=440:duration=2"},
                              {"-filter_complex", "[0:a][1:a][2:a]concat=n=3:v=0:a=1", "-ac", "2", "-ar", "44100",
                               "-c:a", "libmp3lame", "-b:a", "128k"});
    for (const fs::path& p : {mp3, three_tones_video("tones.mp4")}) {
        SCOPED_TRACE(p.filename().string());
        {
            // What the last player wrote has been read by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::lock_guard lock(mu);
            raw.clear();
        }
        load_and_wait(frame, p.string());
        frame->_seek_to(2.5);
        play();
        ASSERT_TRUE(frame->_playing);
        EXPECT_FALSE(frame->_ffmpeg_pipe_proc);
        ASSERT_TRUE(wait_end());
        EXPECT_EQ(label_text(frame->lbl_status), "Kraj datoteke");
        // From 2.5 s: the high tone first, then the low one; a start at a key
        // frame or a packet far before the cursor would begin low.
        auto [first, later] = first_tones(captured());
        EXPECT_NEAR(first, 1000, 30);
        EXPECT_NEAR(later, 440, 20);
    }
}

TEST_F(PlayerTest, PauseAndStop) {
    fs::path p = three_tones("pause.wav");
    testing_support::load_and_wait(frame, p.string());
    frame->_seek_to(1.0);
    play();
    sounds.tones.clear();
    play();  // pause at once
    EXPECT_FALSE(frame->_playing);
    EXPECT_TRUE(frame->_pauziran);
    EXPECT_GE(frame->_play_pos, 1.15);  // the 0.15 s head start
    EXPECT_LT(frame->_play_pos, 2.0);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{600, 80}}));
    EXPECT_EQ(label_text(frame->lbl_status), "Pauzirano na 00:00:01");
    // A step while paused only moves the cursor.
    frame->_seek(1);
    EXPECT_FALSE(frame->_playing);
    EXPECT_FALSE(frame->_ffplay_proc);

    wxCommandEvent ev;
    sounds.tones.clear();
    frame->on_stop(ev);
    EXPECT_EQ(frame->_play_pos, 0.0);
    EXPECT_FALSE(frame->_pauziran);
    EXPECT_EQ(label_text(frame->lbl_pos), "Pozicija: 00:00:00");
    EXPECT_EQ(label_text(frame->lbl_status), "Zaustavljeno");
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{440, 80}}));
}

TEST_F(PlayerTest, AStepWhilePlayingRestartsAtTheNewPosition) {
    fs::path p = three_tones("restart.wav");
    testing_support::load_and_wait(frame, p.string());
    play();
    auto first_player = frame->_ffplay_proc;
    frame->_seek(4);
    EXPECT_TRUE(frame->_playing);
    EXPECT_NE(frame->_ffplay_proc, first_player);
    EXPECT_GE(frame->_play_pos, 4.0);
    EXPECT_TRUE(pump_until([&] { return !first_player->running(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(wait_end());
    // The last 2 s (440 Hz) were played by the second player.
    EXPECT_EQ(label_text(frame->lbl_status), "Kraj datoteke");
}

TEST_F(PlayerTest, NoAudioDeviceIsReported) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    fs::path p = three_tones("nodevice.wav");
    testing_support::load_and_wait(frame, p.string());
    frame->_seek_to(1.0);
    play();
    ASSERT_TRUE(wait_end(10));
    EXPECT_EQ(label_text(frame->lbl_status), "Zvuk se ne može pustiti: nijedan zvučni uređaj nije dostupan.");
    EXPECT_EQ(frame->_play_pos, 1.0);
    ASSERT_FALSE(sounds.alerts.empty());
    EXPECT_TRUE(sounds.alerts.back());
}
