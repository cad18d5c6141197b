// How long the window stops answering while a real MainFrame opens a large
// MP4 (2 GB by default: a short clip looped by stream copy), deletes 10 s,
// saves over the opened file (the bench's own generated copy) and undoes.
// A timer on the GUI thread ticks every 5 ms inside a real event loop; the
// longest gap between two ticks is the longest stall (a screen reader is
// silent for that long). Needs a display:
//   cmake --build <dir> --target bench_event_loop_stall
//   xvfb-run -a <dir>/bench_event_loop_stall [size in MB, default 2048]
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "bench_support.hpp"
#include "platform/system_sound.hpp"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr int tick_ms = 5;

class StallMeter : public wxTimer {
public:
    void Notify() override {
        const auto now = Clock::now();
        worst_ = std::max(worst_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
        if (started_ && done_ && done_()) loop_->Exit();
    }
    // Runs `start` inside the event loop and keeps the loop going until
    // `done` holds; returns the longest gap between ticks in ms.
    double measure(const std::function<void()>& start, std::function<bool()> done) {
        wxGUIEventLoop loop;
        loop_ = &loop;
        done_ = std::move(done);
        worst_ = 0.0;
        started_ = false;
        last_ = Clock::now();
        Start(tick_ms);
        wxTheApp->CallAfter([this, start] {
            start();
            started_ = true;
        });
        loop.Run();
        Stop();
        done_ = nullptr;
        return worst_;
    }

private:
    wxEventLoopBase* loop_ = nullptr;
    std::function<bool()> done_;
    double worst_ = 0.0;
    bool started_ = false;
    Clock::time_point last_;
};

}  // namespace

int main(int argc, char** argv) {
    const long size_mb = argc > 1 ? std::max(1L, std::atol(argv[1])) : 2048;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "stall");
    if (dir.empty()) return 1;

    // A 10 s clip of about 25 MB, looped by stream copy up to the size asked.
    const std::string clip = (dir / "clip.mp4").string(), big = (dir / "big.mp4").string();
    auto t0 = Clock::now();
    if (!ffmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=10", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "20M",
                 "-g", "50", "-c:a", "aac", "-shortest", clip}))
        return 2;
    const double clip_mb = static_cast<double>(fs::file_size(clip)) / (1 << 20);
    const long loops = std::max(1L, static_cast<long>(std::ceil(size_mb / clip_mb)));
    if (!ffmpeg({"-y", "-stream_loop", std::to_string(loops - 1), "-i", clip, "-c", "copy", big})) return 2;
    std::printf("input: %.0f MB, %ld loops of a %.1f MB clip, made in %.1f s\n",
                static_cast<double>(fs::file_size(big)) / (1 << 20), loops, clip_mb, secs(t0));

    auto* frame = new MainFrame();
    StallMeter meter;
    const double idle = meter.measure([] {}, [start = Clock::now()] { return secs(start) > 1.0; });
    std::printf("idle 1 s:        longest gap %7.1f ms (tick %d ms)\n", idle, tick_ms);

    auto status = [frame] { return u8(frame->lbl_status->GetLabel()); };
    t0 = Clock::now();
    double open = meter.measure([frame, big] { frame->_load(big); },
                                [frame] { return !frame->otvaranje_u_toku(); });
    std::printf("open:            longest gap %7.1f ms, %.1f s  [%s]\n", open, secs(t0), status().c_str());
    if (frame->filepath.empty()) return 3;

    frame->marker_in = 10.0;
    frame->marker_out = 20.0;
    t0 = Clock::now();
    double del = meter.measure(
        [frame] {
            wxCommandEvent ev;
            frame->on_delete_seg(ev);
        },
        [frame] { return !frame->_obrada_u_toku; });
    std::printf("delete 10 s:     longest gap %7.1f ms, %.1f s  [%s]\n", del, secs(t0), status().c_str());

    t0 = Clock::now();
    double save = meter.measure(
        [frame] {
            wxCommandEvent ev;
            frame->on_save(ev);
        },
        [frame] { return !frame->cuvanje_u_toku(); });
    std::printf("save:            longest gap %7.1f ms, %.1f s  [%s]\n", save, secs(t0), status().c_str());

    t0 = Clock::now();
    double undo = meter.measure(
        [frame] {
            wxCommandEvent ev;
            frame->on_undo(ev);
        },
        [frame] { return !frame->_obrada_u_toku; });
    std::printf("undo:            longest gap %7.1f ms, %.1f s  [%s]\n", undo, secs(t0), status().c_str());

    bench::finish(frame, dir);
    return 0;
}
