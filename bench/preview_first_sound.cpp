// Space to the first sound: from the play handler's call to the first loud
// sample the player hands to its audio device, at the start, the middle and
// near the end of a one-hour MP3 and a 2 GB MP4, against `ffplay -ss` alone
// and against the decoder feeding the player (the way every start went
// before). Sound really plays, on SDL's disk driver writing into a FIFO that
// the benchmark reads; the editor's tones play on the silent driver.
// Medians of several rounds, side by side in one run. Needs a display:
//   cmake --build <dir> --target bench_preview_first_sound
//   xvfb-run -a <dir>/bench_preview_first_sound [rounds]
// KELVORA_BENCH_MEDIA=<folder> keeps the large media between runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "bench_support.hpp"
#include "platform/tone.hpp"
#include "playback/playback_recipes.hpp"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// Reads what every player writes into the FIFO and notes when the first
// loud sample of the current round arrived.
class FirstSound {
public:
    explicit FirstSound(fs::path fifo) : fifo_(std::move(fifo)) {
        reader_ = std::thread([this] { run(); });
    }
    ~FirstSound() {
        stop_ = true;
        int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);  // wakes a reader waiting in open
        if (fd >= 0) ::close(fd);
        reader_.join();
    }
    void arm() {
        heard_ = false;
        armed_ = true;
    }
    // Seconds from t0 to the first sound, or nothing within the time-out.
    std::optional<double> wait(Clock::time_point t0, double timeout = 20.0) {
        while (!heard_) {
            if (secs(t0) > timeout) {
                armed_ = false;
                return std::nullopt;
            }
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return std::chrono::duration<double>(at_ - t0).count();
    }

private:
    void run() {
        while (!stop_) {
            int fd = ::open(fifo_.c_str(), O_RDONLY);
            if (fd < 0) return;
            char buf[16384];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                if (!armed_) continue;
                for (ssize_t i = 0; i + 1 < n; i += 2) {
                    int16_t s;
                    std::memcpy(&s, buf + i, 2);
                    if (std::abs(s) > 300) {
                        at_ = Clock::now();
                        armed_ = false;
                        heard_ = true;
                        break;
                    }
                }
            }
            ::close(fd);
        }
    }
    fs::path fifo_;
    std::thread reader_;
    std::atomic<bool> stop_{false}, armed_{false}, heard_{false};
    Clock::time_point at_;
};

// Waits until a player (and a decoder in front of it) has gone.
void wait_gone(const std::shared_ptr<platform::ChildProcess>& p) {
    if (!p) return;
    while (p->running()) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A one-hour MP3 and a 2 GB MP4, made by stream-copy looping a short file.
bool make_media(const fs::path& media, fs::path& mp3, fs::path& mp4) {
    mp3 = media / "hour.mp3";
    mp4 = media / "big.mp4";
    if (!fs::exists(mp3)) {
        fs::path piece = media / "piece.mp3";
        if (!ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:a", "libmp3lame", "-b:a",
                     "128k", piece.string()}) ||
            !ffmpeg({"-y", "-stream_loop", "59", "-i", piece.string(), "-c", "copy", mp3.string()}))
            return false;
        fs::remove(piece);
    }
    if (!fs::exists(mp4)) {
        // About 35 MB a minute; 57 loops make about 2 GB. Key frames every 10 s.
        fs::path piece = media / "piece.mp4";
        if (!ffmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "8M",
                     "-g", "250", "-c:a", "aac", "-shortest", piece.string()}) ||
            !ffmpeg({"-y", "-stream_loop", "56", "-i", piece.string(), "-c", "copy", mp4.string()}))
            return false;
        fs::remove(piece);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The editor's tones open their device now, on the silent driver; the
    // players started later write their sound into the FIFO.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = bench::start(argv, "preview");
    if (dir.empty()) return 1;
    platform::play_tone(1000, 10);
    const fs::path fifo = dir / "sound.fifo";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return 1;
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);

    const char* keep = std::getenv("KELVORA_BENCH_MEDIA");
    const fs::path media = keep ? fs::path(keep) : dir;
    fs::create_directories(media);
    fs::path mp3, mp4;
    if (!make_media(media, mp3, mp4)) return 2;

    auto* frame = new MainFrame();
    {
        FirstSound ear(fifo);
        const auto uptime = platform::run_capture({"uptime"});
        std::printf("rounds %d; uptime:%s", rounds, uptime.out.c_str());
        for (const fs::path& src : {mp3, mp4}) {
            frame->_load(src.string());
            bench::wait_for_edit(frame);
            const double length = frame->duration.value_or(0.0);
            std::printf("%s: %.0f s, %.2f GB\n", src.filename().c_str(), length, fs::file_size(src) / 1e9);
            for (double pos : {0.0, std::floor(length / 2), std::floor(length - 10)}) {
                std::vector<double> editor, alone, pipeline;
                for (int i = 0; i < rounds; ++i) {
                    // The editor: the play handler, as Space calls it.
                    frame->_seek_to(pos);
                    wxCommandEvent ev;
                    ear.arm();
                    auto t0 = Clock::now();
                    frame->on_play_pause(ev);
                    auto heard = ear.wait(t0);
                    auto player = frame->_ffplay_proc;
                    auto decoder = frame->_ffmpeg_pipe_proc;
                    frame->on_stop(ev);
                    wait_gone(player);
                    wait_gone(decoder);
                    if (!heard) {
                        std::fprintf(stderr, "%s at %.0f s: the editor played nothing\n", src.filename().c_str(), pos);
                        return 3;
                    }
                    editor.push_back(*heard);

                    // ffplay -ss alone.
                    ear.arm();
                    t0 = Clock::now();
                    auto p = platform::ChildProcess::spawn(
                        {"ffplay", "-nodisp", "-autoexit", "-ss", std::to_string(pos), frame->filepath});
                    heard = p ? ear.wait(t0) : std::nullopt;
                    if (p) p->kill();
                    wait_gone(p);
                    if (!heard) return 4;
                    alone.push_back(*heard);

                    // The decoder feeding the player.
                    ear.arm();
                    t0 = Clock::now();
                    auto pair = platform::spawn_pipeline(playback::decoder_args("ffmpeg", frame->filepath, pos, std::nullopt),
                                                         {}, playback::player_args("ffplay"), {});
                    heard = pair.consumer ? ear.wait(t0) : std::nullopt;
                    if (pair.consumer) pair.consumer->kill();
                    if (pair.producer) pair.producer->kill();
                    wait_gone(pair.consumer);
                    wait_gone(pair.producer);
                    if (!heard) return 5;
                    pipeline.push_back(*heard);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                const double e = bench::median(editor), a = bench::median(alone), d = bench::median(pipeline);
                std::printf("  at %6.0f s: Space to sound %6.1f ms, ffplay -ss alone %6.1f ms, ratio %.2f "
                            "(target <= 1.15); decoder + player %6.1f ms (%.2f)\n",
                            pos, e * 1000, a * 1000, e / a, d * 1000, d / a);
                std::fflush(stdout);
            }
        }
    }
    // The media of a run without KELVORA_BENCH_MEDIA lie in `dir` and go with it.
    bench::finish(frame, dir);
    return 0;
}
