// Finding a place by ear, measured side by side in one run on a one-hour MP3:
// - a fine step's first sound: from the step to the first sample of its
//   snippet leaving the tone device, against an ffplay of the same 0.2 s
//   started at the same moment (both captured by SDL's disk driver); once
//   with the sound around the cursor held (as after any move that rested a
//   moment), once right after a far move (decoded at the step);
// - the silence analysis through the editor's job runner against the same
//   ffmpeg command run alone, and the longest stall of the window meanwhile.
// Targets: snippet at most 150 ms and at most half of ffplay's time; the
// analysis at most 1.2 times the command alone; no stall over 50 ms.
//   cmake --build <dir> --target bench_finding_by_ear
//   xvfb-run -a <dir>/bench_finding_by_ear [minutes, default 60]
#include <fcntl.h>
#include <time.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "bench_support.hpp"
#include "media/ffmpeg_tools.hpp"
#include "platform/system_sound.hpp"
#include "platform/tone.hpp"
#include "playback/pause_map.hpp"
#include "playback/playback_recipes.hpp"
#include "playback/snippet_player.hpp"

using namespace bench;

namespace {

// Reads a FIFO that SDL's disk driver writes and notes when the first
// sample that is not silence arrives after `arm`.
class FirstSound {
public:
    explicit FirstSound(fs::path fifo) : fifo_(std::move(fifo)) {
        ::mkfifo(fifo_.c_str(), 0600);
        thread_ = std::thread([this] {
            while (!stop_) {
                int fd = ::open(fifo_.c_str(), O_RDONLY);
                if (fd < 0) return;
                char buf[4096];
                ssize_t n;
                while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                    if (!armed_ || heard_) continue;
                    for (ssize_t i = 0; i + 1 < n; i += 2) {
                        int16_t s;
                        std::memcpy(&s, buf + i, 2);
                        if (std::abs(s) > 64) {
                            heard_at_ = Clock::now();
                            heard_ = true;
                            break;
                        }
                    }
                }
                ::close(fd);
            }
        });
    }
    // The tone device writes until the process ends: the reader is left
    // to drain it.
    ~FirstSound() {
        stop_ = true;
        int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        thread_.detach();
    }
    void arm() {
        heard_ = false;
        start_ = Clock::now();
        armed_ = true;
    }
    // Milliseconds from arm() to the first sound, pumping the event loop meanwhile.
    std::optional<double> wait(double limit_s = 5.0) {
        while (!heard_ && secs(start_) < limit_s) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        armed_ = false;
        if (!heard_) return std::nullopt;
        return std::chrono::duration<double, std::milli>(heard_at_ - start_).count();
    }
    const fs::path& path() const { return fifo_; }

private:
    fs::path fifo_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, armed_{false}, heard_{false};
    Clock::time_point start_, heard_at_;
};

// The window's thread's own processor time: a gap in which the thread
// itself worked little was the machine's other work, not the window's.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

class StallMeter : public wxTimer {
public:
    void Notify() override {
        const auto now = Clock::now();
        const double cpu = thread_cpu_ms();
        const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
        if (gap > worst_) {
            worst_ = gap;
            worst_cpu_ = cpu - last_cpu_;
        }
        busiest_ = std::max(busiest_, cpu - last_cpu_);
        last_ = now;
        last_cpu_ = cpu;
        if (started_ && done_()) loop_->Exit();
    }
    // Of the longest gap, how much the window's thread worked itself; and
    // the most it worked in any one gap.
    double worst_cpu() const { return worst_cpu_; }
    double busiest() const { return busiest_; }
    double measure(const std::function<void()>& start, std::function<bool()> done) {
        wxGUIEventLoop loop;
        loop_ = &loop;
        done_ = std::move(done);
        worst_ = worst_cpu_ = busiest_ = 0.0;
        started_ = false;
        last_ = Clock::now();
        last_cpu_ = thread_cpu_ms();
        Start(5);
        wxTheApp->CallAfter([this, start] {
            start();
            started_ = true;
        });
        loop.Run();
        Stop();
        return worst_;
    }

private:
    wxEventLoopBase* loop_ = nullptr;
    std::function<bool()> done_;
    double worst_ = 0.0, worst_cpu_ = 0.0, busiest_ = 0.0, last_cpu_ = 0.0;
    bool started_ = false;
    Clock::time_point last_;
};

// The machine is shared: its load belongs beside every number.
std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    const long minutes = argc > 1 ? std::max(1L, std::atol(argv[1])) : 60;
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "ear");
    if (dir.empty()) return 1;
    FirstSound ours(dir / "tones.fifo"), theirs(dir / "ffplay.fifo");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", ours.path().c_str(), 1);

    // Speech-like: 1.5 s of sound, then a pause of 0.5 s, over and over.
    const std::string mp3 = (dir / "hour.mp3").string();
    auto t0 = Clock::now();
    if (!ffmpeg({"-y", "-f", "lavfi", "-i",
                 "sine=frequency=300:sample_rate=44100:duration=" + std::to_string(minutes * 60),
                 "-af", "volume=enable='gt(mod(t,2),1.5)':volume=0", "-ac", "1", "-b:a", "64k", mp3}))
        return 2;
    std::printf("input: %ld min MP3, made in %.1f s; load average %s\n", minutes, secs(t0), load_average().c_str());
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    auto* frame = new MainFrame();
    platform::tone_rate();  // the tone device is open, as it is after the first tone
    frame->_load(mp3);
    while (frame->otvaranje_u_toku()) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (frame->filepath.empty()) return 3;
    while (!frame->_pauze_poznate) {  // the analysis the opening started
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Fine steps against ffplay, at the same places of the file.
    std::vector<double> step_ms, cold_ms, ffplay_ms;
    const auto fp = ffplay_path();
    const auto ff0 = ffmpeg_path();
    auto version = [&] {
        struct stat st {};
        ::stat(frame->filepath.c_str(), &st);
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) +
               ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    };
    for (int i = 0; i < 10; ++i) {
        const double pos = (minutes * 60.0) * (i + 1) / 12.0;
        // Right after a far move: nothing held there yet.
        frame->_play_pos = pos - 30.0;
        ours.arm();
        frame->_fini_korak(1);
        if (auto ms = ours.wait()) cold_ms.push_back(*ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The cursor has rested at pos (a jump or a move got there): the
        // sound around it is decoded ahead, as the window does on its own.
        frame->_play_pos = pos;
        frame->_isecak->prepare(*ff0, frame->filepath, version(), pos, frame->duration);
        const auto t_hold = Clock::now();
        while (!frame->_isecak->holds(version(), pos + 0.1, 0.2) && secs(t_hold) < 10.0) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ours.arm();
        frame->_fini_korak(1);
        if (auto ms = ours.wait()) step_ms.push_back(*ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!fp) continue;
        ::setenv("SDL_DISKAUDIOFILE", theirs.path().c_str(), 1);
        theirs.arm();
        auto player = platform::ChildProcess::spawn(
            playback::direct_player_args(*fp, frame->filepath, pos + 0.1, 0.2), platform::SpawnOptions{});
        ::setenv("SDL_DISKAUDIOFILE", ours.path().c_str(), 1);
        if (auto ms = theirs.wait()) ffplay_ms.push_back(*ms);
        if (player) player->wait();
    }
    std::printf("fine step to first snippet sample: median %6.1f ms, worst %6.1f ms (%zu steps, sound held)\n",
                bench::median(step_ms), step_ms.empty() ? 0.0 : *std::max_element(step_ms.begin(), step_ms.end()),
                step_ms.size());
    std::printf("  right after a far move:          median %6.1f ms, worst %6.1f ms (%zu steps, decoded)\n",
                bench::median(cold_ms), cold_ms.empty() ? 0.0 : *std::max_element(cold_ms.begin(), cold_ms.end()),
                cold_ms.size());
    std::printf("ffplay of the same 0.2 s:          median %6.1f ms  ratio %.2f (target <= 0.5, <= 150 ms)\n",
                bench::median(ffplay_ms), bench::median(ffplay_ms) > 0 ? bench::median(step_ms) / bench::median(ffplay_ms) : 0.0);

    // The analysis: alone, then through the editor, each timed.
    const auto ff = ffmpeg_path();
    // At the priority the runner gives its jobs (nice 10): on a busy
    // machine a job at a lower priority gets less of it, which is no cost
    // of the editor's.
    std::vector<std::string> alone{"nice", "-n", "10", *ff};
    for (auto& a : playback::pause_analysis_args(frame->filepath)) alone.push_back(a);
    t0 = Clock::now();
    auto r = platform::run_capture(alone);
    const double alone_s = secs(t0);
    const size_t alone_pauses = playback::pauses_from_output(r.err, frame->duration).size();

    StallMeter meter;
    t0 = Clock::now();
    const double stall = meter.measure(
        [frame] {
            frame->_pauze_fajl.clear();
            frame->_pauze_poznate = false;
            frame->_pauze_u_toku = false;
            frame->_pauze_proveri();
        },
        [frame] { return frame->_pauze_poznate; });
    const double editor_s = secs(t0);
    std::printf("silence analysis alone:  %6.2f s (%zu pauses)\n", alone_s, alone_pauses);
    std::printf("through the editor:      %6.2f s (%zu pauses)  ratio %.2f (target <= 1.2)\n", editor_s,
                frame->_pauze.size(), editor_s / alone_s);
    std::printf("longest window stall meanwhile: %.1f ms (target <= 50), of it the window's own work %.1f ms\n",
                stall, meter.worst_cpu());
    std::printf("most work of the window's thread between two ticks: %.1f ms\n", meter.busiest());
    std::printf("load average at the end: %s\n", load_average().c_str());
    std::fflush(stdout);

    bench::finish(frame, dir);
    return 0;
}
