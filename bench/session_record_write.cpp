// What the record of the open document costs the window: the time the
// window's thread spends on it after each of 100 edits (median and maximum;
// target at most 5 ms), and an edit's time from the handler's call to its
// completion status with the record against without it, alternating in the
// same run (ratio of medians; target about 1.00). Needs a display:
//   cmake --build <dir> --target bench_session_record_write
//   xvfb-run -a <dir>/bench_session_record_write
#include <wx/app.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>

#include "app/session_record.hpp"
#include "app/wx_text.hpp"
#include "bench_support.hpp"
#include "platform/system_sound.hpp"

using namespace bench;

int main(int argc, char** argv) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "session");
    if (dir.empty()) return 1;
    platform::set_temp_parent(dir / "sessions");
    fs::create_directories(dir / "sessions");
    const std::string wav = (dir / "in.wav").string();
    ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=10", wav});

    auto* frame = new MainFrame();
    frame->_load(wav);
    bench::wait_for_edit(frame);
    std::vector<double> window_ms, with_record, without_record;
    for (int i = 0; i < 100; ++i) {
        const bool record = i % 2 == 0;
        frame->_pisi_sesiju = record;
        frame->marker_in.reset();
        frame->marker_out.reset();
        frame->lbl_status->SetLabel("");
        wxCommandEvent ev;
        auto t0 = Clock::now();
        (frame->*(i % 4 < 2 ? &MainFrame::on_fadein : &MainFrame::on_fadeout))(ev);
        bench::wait_for_edit(frame);
        (record ? with_record : without_record).push_back(secs(t0));
        if (u8(frame->lbl_status->GetLabel()).find("Izmene primenjene") == std::string::npos) {
            std::fprintf(stderr, "edit failed: %s\n", u8(frame->lbl_status->GetLabel()).c_str());
            return 2;
        }
        frame->_pisi_sesiju = true;
        // What the window pays for the record once the edit has ended.
        t0 = Clock::now();
        frame->_zapisi_sesiju_ako_treba();
        window_ms.push_back(secs(t0) * 1000.0);
    }
    app::wait_session_records();
    auto text = platform::read_file(platform::temp_dir() / platform::kSessionRecord);
    auto r = text ? app::parse_session_record(*text) : std::nullopt;
    if (!r || r->undo.size() != frame->_undo_stek.size()) {
        std::fprintf(stderr, "the record does not hold the last edit\n");
        return 3;
    }
    std::printf("record on the window's thread per edit: median %.3f ms, max %.3f ms (target <= 5 ms); %zu undo steps\n",
                bench::median(window_ms), *std::max_element(window_ms.begin(), window_ms.end()), r->undo.size());
    std::printf("edit to its status: with the record %.3f s, without %.3f s, ratio %.3f (target about 1.00)\n",
                bench::median(with_record), bench::median(without_record), bench::median(with_record) / bench::median(without_record));
    bench::finish(frame, dir);
    return 0;
}
