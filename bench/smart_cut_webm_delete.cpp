// Delete of 10 s in the middle of a 40 s 720p WebM screencast, VP8 and VP9
// with Opus sound: the editor (from the handler's call to its completion
// status) against the floor, one stream copy of the whole file.
// Needs a display:
//   cmake --build <dir> --target bench_smart_cut_webm_delete
//   xvfb-run -a <dir>/bench_smart_cut_webm_delete [--rounds N] [vp8|vp9 ...]   (default: vp8 vp9, 3 rounds)
// The floor and the editor take turns, N rounds each; the medians are
// compared. Target: at most ten times the floor plus one second (the
// frames between each cut and its keyframe are encoded again, which no
// stream copy does).
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "bench_support.hpp"
#include "platform/system_sound.hpp"

namespace fs = std::filesystem;
using namespace bench;

int main(int argc, char** argv) {
    std::vector<std::string> codecs;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            codecs.push_back(argv[i]);
    }
    if (codecs.empty()) codecs = {"vp8", "vp9"};
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "smartcut-webm");
    if (dir.empty()) return 1;

    auto* frame = new MainFrame();
    for (const auto& codec : codecs) {
        // What a desktop recorder writes: 720p at 30 fps, a keyframe every
        // 128 frames (libvpx's own default distance), Opus sound with a beep
        // every second over a little noise. One encoder thread: VP8's
        // threads wait for each other by spinning.
        const std::string src = (dir / ("screencast-" + codec + ".webm")).string();
        std::printf("making the %s fixture...\n", codec.c_str());
        std::fflush(stdout);
        if (!ffmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=40", "-f", "lavfi", "-i",
                     "anoisesrc=c=pink:r=48000:a=0.02:d=40:seed=1,aformat=channel_layouts=stereo[n];"
                     "sine=frequency=440:beep_factor=4:sample_rate=48000:duration=40,"
                     "aformat=channel_layouts=stereo[s];[n][s]amix=inputs=2:normalize=0[out0]",
                     "-c:v", codec == "vp8" ? "libvpx" : "libvpx-vp9", "-g", "128", "-b:v", "2M", "-deadline",
                     "realtime", "-cpu-used", "8", "-threads", "1", "-pix_fmt", "yuv420p", "-c:a", "libopus", "-b:a", "96k",
                     "-shortest", src}))
            return 2;
        const double in = 15.0, out = 25.0;

        std::vector<double> floors, editors;
        bool smart = true;
        for (int round = 0; round < rounds; ++round) {
            // The floor: every byte read and written once. Both sides start
            // with nothing left to write back from the round before.
            const std::string copy = (dir / "copy.webm").string();
            ::sync();
            auto t0 = Clock::now();
            if (!ffmpeg({"-y", "-i", src, "-map", "0", "-c", "copy", copy})) return 4;
            floors.push_back(secs(t0));
            fs::remove(copy);

            frame->_load(src);
            bench::wait_for_edit(frame);
            const auto took = bench::timed_delete(frame, in, out, smart);
            if (!took) return 5;
            editors.push_back(*took);
            std::printf("  round %d: Delete %.2f s, floor %.2f s\n", round + 1, editors.back(), floors.back());
            std::fflush(stdout);
        }
        const double editor = bench::median(editors), floor = bench::median(floors);
        std::printf("40 s 720p %s WebM (%.1f MB): Delete %.2f s (%s), floor %.2f s (medians of %d); "
                    "target <= 10 x floor + 1 s = %.2f s: %s\n",
                    codec.c_str(), static_cast<double>(fs::file_size(src)) / 1e6, editor,
                    smart ? "smart cut" : "one pass", floor, rounds, 10 * floor + 1,
                    editor <= 10 * floor + 1 ? "met" : "missed");
        std::fflush(stdout);
        fs::remove(src);
    }
    bench::finish(frame, dir);
    return 0;
}
