#pragma once
// What the benchmarks share: a wx application on the display, a private
// program folder, ffmpeg runs, the clock, waiting for an edit, a timed
// Delete and the median of the rounds.
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_frame.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double secs(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// ffmpeg with `args`, quiet; says why when it fails.
inline bool ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-v", "error", "-nostdin"});
    auto r = platform::run_capture(args);
    if (r.exit_code != 0) std::fprintf(stderr, "ffmpeg failed: %s\n", r.err.c_str());
    return r.exit_code == 0;
}

// Starts wxWidgets (the command line stays the benchmark's own) and makes a
// private program folder named after `name`; empty without a display.
inline fs::path start(char** argv, const std::string& name) {
    wxApp::SetInstance(new wxApp());
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv)) {
        std::fprintf(stderr, "no display (run under xvfb-run)\n");
        return {};
    }
    wxTheApp->CallOnInit();
    fs::path dir = fs::temp_directory_path() / ("kelvora-bench-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    platform::set_program_dir(dir);
    return dir;
}

// Runs the event loop until the edit in progress has ended.
inline void wait_for_edit(MainFrame* frame) {
    while (frame->_obrada_u_toku) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The middle of the measured times (the mean of the two middle ones for an
// even count; 0 for none).
inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times a Delete of in..out from the handler's call to its end. Nothing when
// it failed (the status is printed); `smart` is cleared when the smart cut
// was not taken.
inline std::optional<double> timed_delete(MainFrame* frame, double in, double out, bool& smart) {
    frame->marker_in = in;
    frame->marker_out = out;
    frame->lbl_status->SetLabel("");
    frame->txt_log->Clear();
    wxCommandEvent ev;
    ::sync();
    const auto t0 = Clock::now();
    frame->on_delete_seg(ev);
    wait_for_edit(frame);
    const double took = secs(t0);
    const std::string status = frame->lbl_status->GetLabel().utf8_string();
    if (status != "Segment obrisan. Izmene primenjene.") {
        std::fprintf(stderr, "delete failed: %s\n", status.c_str());
        return std::nullopt;
    }
    smart = smart && frame->txt_log->GetValue().utf8_string().find("Pametni rez: kopirano") != std::string::npos;
    return took;
}

inline void finish(MainFrame* frame, const fs::path& dir) {
    frame->_zatvaranje = true;
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    platform::remove_temp_dir();
    fs::remove_all(dir);
    wxTheApp->OnExit();
    wxEntryCleanup();
}

}  // namespace bench
