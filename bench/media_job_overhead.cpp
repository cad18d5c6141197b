// The job runner's cost over running the same ffmpeg command directly: the
// worker thread, the error-output parsing and the posted callbacks.
// Run: cmake --build <dir> --target bench_media_job_overhead && <dir>/bench_media_job_overhead
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "media/job_runner.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Encodes a two-minute sine WAV to MP3 five times each way, a blocking run_capture taking turns
// with run_ffmpeg, and prints the mean seconds per job and their ratio. run_ffmpeg reports through
// callbacks, so main pumps the application's pending events until the exit code arrives, which is
// why wx is started before anything else.
int main(int argc, char** argv) {
    // Has to come before wxEntryStart, which uses an application object that is already set.
    wxApp::SetInstance(new wxAppConsole);
    if (!wxEntryStart(argc, argv)) return 1;
    fs::path dir = fs::temp_directory_path() / ("kelvora-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path in = dir / "in.wav", out = dir / "out.mp3";
    auto made = platform::run_capture({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
                                       "sine=frequency=440:duration=120", in.string()});
    if (made.exit_code != 0) {
        std::fprintf(stderr, "fixture failed: %s\n", made.err.c_str());
        return 1;
    }
    // No program name here: the direct run puts "ffmpeg" in front itself. Both ways write the same
    // out.mp3, so -y is needed from the second run on.
    const std::vector<std::string> args{"-y", "-i", in.string(), "-c:a", "libmp3lame", "-q:a", "2", out.string()};
    const int rounds = 5;

    double direct = 0, runner = 0;
    for (int i = 0; i < rounds; ++i) {
        std::vector<std::string> argv_direct{"ffmpeg"};
        argv_direct.insert(argv_direct.end(), args.begin(), args.end());
        auto t0 = clock_type::now();
        auto r = platform::run_capture(argv_direct);
        direct += std::chrono::duration<double>(clock_type::now() - t0).count();
        if (r.exit_code != 0) return 1;

        // The callbacks hold references to rc and reports, so the round must not end before rc is
        // set.
        std::optional<int> rc;
        int reports = 0;
        t0 = clock_type::now();
        run_ffmpeg(
            args, [&](int code, const std::string&) { rc = code; }, [](const std::string&) {}, 120.0,
            [&](double, std::optional<double>) { ++reports; });
        while (!rc) {
            wxTheApp->ProcessPendingEvents();
            // A callback posted just after a pump waits out this sleep, so the runner's time can
            // include about a millisecond of polling.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        runner += std::chrono::duration<double>(clock_type::now() - t0).count();
        if (*rc != 0) return 1;
    }
    std::printf("direct %.3f s, run_ffmpeg %.3f s per job, ratio %.3f\n", direct / rounds, runner / rounds,
                runner / direct);
    fs::remove_all(dir);
    wxEntryCleanup();
    return 0;
}
