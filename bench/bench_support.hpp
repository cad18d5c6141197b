#pragma once
// What the benchmarks share: a wx application on the display, a private
// program folder, ffmpeg runs, the clock, and waiting for an edit.
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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
