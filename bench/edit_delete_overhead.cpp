// Command overhead of Delete (mark 10 s to 20 s): the handler
// from its call to the completion status, against the same ffmpeg commands
// run directly one after another. The handler also probes the new duration
// (one ffprobe start, a fixed few tens of milliseconds), which dominates on a
// short stream-copied file. Needs a display:
//   cmake --build <dir> --target bench_edit_delete_overhead
//   xvfb-run -a <dir>/bench_edit_delete_overhead
#include <wx/app.h>
#include <wx/init.h>
#include <wx/stattext.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "media/concat_list.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/system_sound.hpp"
#include "platform/temp_files.hpp"
#include "platform/tone.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double secs(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

static bool ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-v", "error"});
    return platform::run_capture(args).exit_code == 0;
}

// The commands Delete runs, straight.
static bool direct(const std::string& src, bool audio, const std::string& tmp) {
    using namespace editing;
    if (audio) {
        const Args c{"-vn", "-c:a", "copy"};
        std::string p1 = tmp + "/p1.mp3", p2 = tmp + "/p2.mp3", list = tmp + "/l.txt", r = tmp + "/r.mp3";
        bool ok = ffmpeg(part_before_args(src, 10.0, c, p1)) && ffmpeg(part_after_args(src, 20.0, c, p2)) &&
                  write_concat_list(list, {p1, p2}) && ffmpeg(concat_args(list, c, r));
        for (const auto& p : {p1, p2, list, r}) fs::remove(p);
        return ok;
    }
    std::string r = tmp + "/r.mp4";
    const Args h264{"-c:v", "libx264", "-preset", "fast", "-crf", "22", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"};
    bool ok = ffmpeg(keep_ranges_args(src, {{0.0, 10.0}, {20.0, 60.0}}, h264, r));
    fs::remove(r);
    return ok;
}

int main(int argc, char** argv) {
    platform::set_tone_sink([](int, int) {});
    platform::set_system_sound_sink([](bool) {});
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display (run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    fs::path dir = fs::temp_directory_path() / ("kelvora-bench-edit-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    platform::set_program_dir(dir);
    const std::string mp3 = (dir / "in.mp3").string(), mp4 = (dir / "in.mp4").string();
    const std::string mp3_long = (dir / "long.mp3").string();
    ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=60", mp3});
    ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3600", mp3_long});
    ffmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=60", "-c:v", "libx264", "-c:a", "aac", "-shortest", mp4});

    auto* frame = new MainFrame();
    const int rounds = 3;
    for (const std::string& src : {mp3, mp3_long, mp4}) {
        const bool audio = src != mp4;
        frame->_load(src);
        double handler = 0, straight = 0;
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
            handler += secs(t0);
            if (u8(frame->lbl_status->GetLabel()) != "Segment obrisan. Izmene primenjene.") {
                std::fprintf(stderr, "delete failed: %s\n", u8(frame->lbl_status->GetLabel()).c_str());
                return 2;
            }
            frame->on_undo(ev);
            t0 = Clock::now();
            if (!direct(frame->filepath, audio, dir.string())) return 3;
            straight += secs(t0);
        }
        std::printf("%s: Delete %.3f s, same ffmpeg commands %.3f s, ratio %.3f (target <= 1.10)\n",
                    fs::path(src).filename().c_str(), handler / rounds, straight / rounds, handler / straight);
    }
    frame->_zatvaranje = true;
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    platform::remove_temp_dir();
    fs::remove_all(dir);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
