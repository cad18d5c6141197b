// Command overhead of a picture correction (brightness) on a 1080p MP4: the
// handler from its call to the completion status, against the same one
// ffmpeg pass run directly. Rounds alternate, so both meet the same load.
// Needs a display:
//   cmake --build <dir> --target bench_video_effect_overhead
//   xvfb-run -a <dir>/bench_video_effect_overhead [seconds, default 600] [rounds, default 2]
#include <wx/app.h>
#include <wx/init.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/main_frame.hpp"
#include "bench_support.hpp"
#include "app/wx_text.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/system_sound.hpp"
#include "platform/temp_files.hpp"
#include "platform/tone.hpp"
#include "video/video_recipes.hpp"

namespace fs = std::filesystem;
using namespace bench;

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    platform::set_tone_sink([](int, int) {});
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "video");
    if (dir.empty()) return 1;
    const std::string src = (dir / "in.mp4").string(), out = (dir / "out.mp4").string();
    const std::string d = std::to_string(seconds);
    if (!ffmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=" + d, "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=" + d, "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", src}))
        return 2;

    auto* frame = new MainFrame();
    frame->_load(src);
    bench::wait_for_edit(frame);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    double handler = 0, straight = 0;
    for (int i = 0; i < rounds; ++i) {
        frame->lbl_status->SetLabel("");
        wxCommandEvent ev;
        auto t0 = Clock::now();
        frame->on_brightness(ev);
        bench::wait_for_edit(frame);
        handler += secs(t0);
        if (u8(frame->lbl_status->GetLabel()) != "Auto osvetljenje završeno. Izmene primenjene.") {
            std::fprintf(stderr, "brightness failed: %s\n", u8(frame->lbl_status->GetLabel()).c_str());
            return 3;
        }
        frame->on_undo(ev);
        t0 = Clock::now();
        if (!ffmpeg(video::filter_pass_args(frame->filepath, video::BRIGHTNESS_FILTER, out))) return 4;
        straight += secs(t0);
        fs::remove(out);
    }
    std::printf("%d s 1080p: brightness %.2f s, the same ffmpeg pass %.2f s, ratio %.3f (target <= 1.10)\n", seconds,
                handler / rounds, straight / rounds, handler / straight);
    bench::finish(frame, dir);
    return 0;
}
