// What the user waits for on Delete (mark 10 s to 20 s): from the handler's
// call to its completion status, with real tones on a silent audio driver,
// against the best single ffmpeg command for the same result (for sound: one
// stream-copy run over a concat list of the kept ranges). Medians of several
// rounds. Needs a display:
//   cmake --build <dir> --target bench_edit_delete_overhead
//   xvfb-run -a <dir>/bench_edit_delete_overhead
#include <wx/app.h>
#include <wx/init.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/main_frame.hpp"
#include "bench_support.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "media/concat_list.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/system_sound.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;
using namespace bench;

// The best single command for the same result, straight.
static bool direct(const std::string& src, bool audio, const std::string& tmp, double duration) {
    using namespace editing;
    if (audio) {
        std::string list = tmp + "/l.txt", r = tmp + "/r.mp3";
        bool ok = write_concat_entries(list, keep_ranges_entries(src, {{0.0, 10.0}, {20.0, duration}}, duration)) &&
                  ffmpeg(concat_args(list, audio_copy_args(".mp3"), r));
        for (const auto& p : {list, r}) fs::remove(p);
        return ok;
    }
    std::string r = tmp + "/r.mp4";
    const Args h264{"-c:v", "libx264", "-preset", "fast", "-crf", "22", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"};
    bool ok = ffmpeg(keep_ranges_args(src, {{0.0, 10.0}, {20.0, 60.0}}, h264, r));
    fs::remove(r);
    return ok;
}

int main(int argc, char** argv) {
    // Tones really play, on a driver that makes no sound.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "edit");
    if (dir.empty()) return 1;
    const std::string mp3 = (dir / "in.mp3").string(), mp4 = (dir / "in.mp4").string();
    const std::string mp3_long = (dir / "long.mp3").string();
    ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=60", mp3});
    ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3600", mp3_long});
    ffmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=60", "-c:v", "libx264", "-c:a", "aac", "-shortest", mp4});

    auto* frame = new MainFrame();
    const int rounds = 7;
    for (const std::string& src : {mp3, mp3_long, mp4}) {
        const bool audio = src != mp4;
        frame->_load(src);
        bench::wait_for_edit(frame);
        std::vector<double> handler, straight;
        for (int i = 0; i < rounds; ++i) {
            frame->marker_in = 10.0;
            frame->marker_out = 20.0;
            frame->lbl_status->SetLabel("");
            wxCommandEvent ev;
            auto t0 = Clock::now();
            frame->on_delete_seg(ev);
            while (frame->_obrada_u_toku) {
                wxTheApp->ProcessPendingEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            handler.push_back(secs(t0));
            if (u8(frame->lbl_status->GetLabel()) != "Segment obrisan. Izmene primenjene.") {
                std::fprintf(stderr, "delete failed: %s\n", u8(frame->lbl_status->GetLabel()).c_str());
                return 2;
            }
            frame->on_undo(ev);
            t0 = Clock::now();
            if (!direct(frame->filepath, audio, dir.string(), frame->duration.value_or(0.0))) return 3;
            straight.push_back(secs(t0));
        }
        const double h = bench::median(handler), d = bench::median(straight);
        std::printf("%s: Delete %.3f s, best single ffmpeg command %.3f s, ratio %.2f (target <= 1.5)\n",
                    fs::path(src).filename().c_str(), h, d, h / d);
    }
    bench::finish(frame, dir);
    return 0;
}
