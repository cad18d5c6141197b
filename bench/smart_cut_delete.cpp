// Delete of 10 s in the middle of a long 1080p H.264 MP4: the editor (from
// the handler's call to its completion status) against the floor, one
// stream copy of the whole file (reading and writing the kept bytes once),
// and against the one-pass recipe that encodes the whole picture again.
// Needs a display:
//   cmake --build <dir> --target bench_smart_cut_delete
//   xvfb-run -a <dir>/bench_smart_cut_delete [--no-one-pass] [--rounds N] [minutes ...]   (default: 10 60, 3 rounds)
// The floor and the editor take turns, N rounds each (this machine's page
// cache makes single runs vary); the medians are compared. The one-pass
// recipe runs once, only for files of up to 10 minutes (it takes several
// minutes there already), and not at all with --no-one-pass.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "app/main_frame.hpp"
#include "bench_support.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "media/concat_list.hpp"
#include "media/encoding.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/system_sound.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;
using namespace bench;

int main(int argc, char** argv) {
    std::vector<int> minutes;
    bool one_pass_too = true;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-one-pass")
            one_pass_too = false;
        else if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            minutes.push_back(std::atoi(argv[i]));
    }
    if (minutes.empty()) minutes = {10, 60};
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "smartcut");
    if (dir.empty()) return 1;

    // One minute of 1080p with keyframes every 2 s and B-frames, repeated by
    // stream copy to the lengths measured. The sound is what a recording
    // has, stereo noise with a beep every second: a pure tone would make the
    // AAC encoder's rate search several times slower than any real sound.
    const std::string minute = (dir / "minute.mp4").string();
    std::printf("making the fixture...\n");
    std::fflush(stdout);
    if (!ffmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=60", "-f", "lavfi", "-i",
                 "anoisesrc=c=pink:r=48000:a=0.05:d=60:seed=1[l];anoisesrc=c=pink:r=48000:a=0.05:d=60:seed=2[r];"
                 "[l][r]join=inputs=2:channel_layout=stereo[n];sine=frequency=440:beep_factor=4:sample_rate=48000:"
                 "duration=60,aformat=channel_layouts=stereo[s];[n][s]amix=inputs=2:normalize=0[out0]",
                 "-c:v", "libx264", "-preset", "veryfast", "-g", "50",
                 "-keyint_min", "50", "-sc_threshold", "0", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                 "128k", "-shortest", minute}))
        return 2;

    auto* frame = new MainFrame();
    for (int m : minutes) {
        const std::string src = (dir / ("long" + std::to_string(m) + ".mp4")).string();
        std::vector<fs::path> parts(static_cast<size_t>(m), minute);
        const std::string list = (dir / "list.txt").string();
        if (!write_concat_list(list, parts) ||
            !ffmpeg({"-y", "-f", "concat", "-safe", "0", "-i", list, "-c", "copy", src}))
            return 3;
        const double len = m * 60.0, in = len / 2 - 5, out = len / 2 + 5;

        std::vector<double> floors, editors;
        bool smart = true;
        for (int round = 0; round < rounds; ++round) {
            // The floor: every byte read and written once. Both sides start
            // with nothing left to write back from the round before.
            const std::string copy = (dir / "copy.mp4").string();
            ::sync();
            auto t0 = Clock::now();
            if (!ffmpeg({"-y", "-i", src, "-map", "0", "-c", "copy", copy})) return 4;
            floors.push_back(secs(t0));
            fs::remove(copy);

            frame->_load(src);
            bench::wait_for_edit(frame);
            // Opening also reads the picture's bit rate on a worker thread
            // (for a later one-pass encode); a listener never presses Delete
            // within that moment, so the Delete is timed after it.
            while (!crf_known(frame->filepath)) {
                wxTheApp->ProcessPendingEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const auto took = bench::timed_delete(frame, in, out, smart);
            if (!took) return 5;
            editors.push_back(*took);
            std::printf("  round %d: Delete %.2f s, floor %.2f s\n", round + 1, editors.back(), floors.back());
            std::fflush(stdout);
        }
        const double editor = bench::median(editors), floor = bench::median(floors);
        std::printf("%d min 1080p MP4 (%.0f MB): Delete %.2f s (%s), floor %.2f s (medians of %d), %.1f x the floor "
                    "(target <= 10)\n",
                    m, static_cast<double>(fs::file_size(src)) / 1e6, editor, smart ? "smart cut" : "one pass", floor,
                    rounds, editor / floor);
        std::fflush(stdout);

        if (one_pass_too && m <= 10) {
            const std::string r = (dir / "onepass.mp4").string();
            const editing::Args h264{"-c:v", "libx264", "-preset", "fast", "-crf", "22", "-pix_fmt", "yuv420p",
                                     "-c:a", "aac", "-b:a", "192k"};
            auto t0 = Clock::now();
            if (!ffmpeg(editing::keep_ranges_args(src, {{0.0, in}, {out, len}}, h264, r))) return 6;
            const double one_pass = secs(t0);
            fs::remove(r);
            std::printf("%d min: one-pass recipe %.1f s; the editor is %.0f x faster (target >= 20)\n", m, one_pass,
                        one_pass / editor);
            std::fflush(stdout);
        }
        fs::remove(src);
    }
    bench::finish(frame, dir);
    return 0;
}
