// Command overhead of joining a 5 s segment at 10 s into a file: the handler
// from its call to the completion status, against the same ffmpeg commands
// run directly one after another. With a guest in the host's format nothing
// is decoded. Needs a display:
//   cmake --build <dir> --target bench_join_at_position_overhead
//   xvfb-run -a <dir>/bench_join_at_position_overhead
#include <wx/app.h>
#include <wx/init.h>
#include <wx/stattext.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/main_frame.hpp"
#include "bench_support.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "join/join_recipes.hpp"
#include "media/concat_list.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/system_sound.hpp"
#include "platform/temp_files.hpp"
#include "platform/tone.hpp"

namespace fs = std::filesystem;
using namespace bench;

// The commands the join runs, straight (the two probes included).
static bool direct(const std::string& src, const std::string& guest, const std::string& tmp) {
    using namespace editing;
    for (const auto& f : {src, guest}) {
        std::vector<std::string> argv{"ffprobe"};
        auto a = join::probe_args(f);
        argv.insert(argv.end(), a.begin(), a.end());
        platform::run_capture(argv);
    }
    const Args c{"-vn", "-c:a", "copy"};
    std::string g = tmp + "/g.mp3", p1 = tmp + "/p1.mp3", p2 = tmp + "/p2.mp3", list = tmp + "/l.txt",
                r = tmp + "/r.mp3";
    bool ok = ffmpeg(join::guest_copy_args(guest, g)) && ffmpeg(part_before_args(src, 10.0, c, p1)) &&
              ffmpeg(part_after_args(src, 10.0, c, p2)) && write_concat_list(list, {p1, g, p2}) &&
              ffmpeg(concat_args(list, c, r));
    for (const auto& p : {g, p1, p2, list, r}) fs::remove(p);
    return ok;
}

int main(int argc, char** argv) {
    platform::set_tone_sink([](int, int) {});
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "join");
    if (dir.empty()) return 1;
    const std::string host = (dir / "long.mp3").string(), guest = (dir / "guest.mp3").string();
    ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3600", host});
    ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=1000:duration=5", guest});

    auto* frame = new MainFrame();
    frame->_load(host);
    bench::wait_for_edit(frame);
    frame->_clipboard_tmp = guest;
    const int rounds = 3;
    double handler = 0, straight = 0;
    for (int i = 0; i < rounds; ++i) {
        frame->marker_in = 10.0;
        frame->lbl_status->SetLabel("");
        wxCommandEvent ev;
        auto t0 = Clock::now();
        frame->on_spoji(ev, "marker_in");
        bench::wait_for_edit(frame);
        handler += secs(t0);
        if (u8(frame->lbl_status->GetLabel()).rfind("Spajanje završeno.", 0) != 0) {
            std::fprintf(stderr, "join failed: %s\n", u8(frame->lbl_status->GetLabel()).c_str());
            return 2;
        }
        frame->on_undo(ev);
        t0 = Clock::now();
        if (!direct(frame->filepath, guest, dir.string())) return 3;
        straight += secs(t0);
    }
    std::printf("long.mp3: join at 10 s %.3f s, same ffmpeg commands %.3f s, ratio %.3f (target <= 1.10)\n",
                handler / rounds, straight / rounds, handler / straight);
    frame->_clipboard_tmp.clear();
    bench::finish(frame, dir);
    return 0;
}
