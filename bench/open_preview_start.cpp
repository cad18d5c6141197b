// Preview start anywhere in a one-hour file: from the moment playback is
// asked for to the first bytes the decoder writes for the player (the same
// command line the preview runs). Target: under 300 ms at every position.
// Also the start-up of the editor to its window being shown (target 0.5 s),
// when a display and xdotool are available.
// Run: cmake --build <dir> --target bench_open_preview_start kelvora && <dir>/bench_open_preview_start
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/process.hpp"
#include "playback/playback_recipes.hpp"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Times two things on the steady clock. First it makes a one-hour MP3 and MP4 and, five times at
// each of four positions, spawns the decoder and waits for its first chunk of output. A median of
// 300 ms or more counts as a failure and turns the exit code into 2. Then it starts the editor up
// to three times and polls for a visible window; those figures are only printed and leave the exit
// code alone.
static double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

int main(int, char** argv) {
    fs::path dir = fs::temp_directory_path() / ("kelvora-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // args go between the common ffmpeg options and the output path. For the MP4, -g 50 at 5
    // frames a second puts key frames at most 10 s apart, which bounds how far a seek has to
    // decode.
    struct Fixture {
        const char* name;
        std::vector<std::string> args;
    } fixtures[] = {
        {"hour.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=3600", "-c:a", "libmp3lame", "-b:a", "64k"}},
        {"hour.mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=5:duration=3600", "-f", "lavfi", "-i",
          "sine=frequency=440:duration=3600", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-c:a", "aac",
          "-shortest"}},
    };
    int failures = 0;
    for (const auto& f : fixtures) {
        fs::path file = dir / f.name;
        std::vector<std::string> make{"ffmpeg", "-y", "-v", "error"};
        make.insert(make.end(), f.args.begin(), f.args.end());
        make.push_back(file.string());
        auto made = platform::run_capture(make);
        if (made.exit_code != 0) {
            std::fprintf(stderr, "fixture %s failed: %s\n", f.name, made.err.c_str());
            return 1;
        }
        // The last position leaves 60 s of the 3600 s file to decode.
        for (double pos : {0.0, 900.0, 1800.0, 3540.0}) {
            std::vector<double> times;
            for (int round = 0; round < 5; ++round) {
                auto t0 = clock_type::now();
                platform::SpawnOptions opt;
                opt.out = platform::Stdio::pipe;
                auto dec = platform::ChildProcess::spawn(playback::decoder_args("ffmpeg", file.string(), pos, std::nullopt), opt);
                if (!dec) return 1;
                auto first = dec->read_some(platform::ChildProcess::Stream::out, 4096);
                // Taken before kill and wait, so the spawn counts but the teardown does not.
                double ms = ms_since(t0);
                dec->kill();
                dec->wait();
                // Without this check, a decoder that ended without writing would pass as a quick
                // start.
                if (!first || first->empty()) {
                    std::fprintf(stderr, "%s at %.0f s: no output\n", f.name, pos);
                    return 1;
                }
                times.push_back(ms);
            }
            std::sort(times.begin(), times.end());
            // With five rounds this is index 2: sorted times of 180, 190, 210, 250 and 400 ms give
            // 210, so one slow round does not decide the result.
            double median = times[times.size() / 2];
            std::printf("preview start %-9s at %6.0f s: median %6.1f ms, best %6.1f, worst %6.1f%s\n", f.name, pos,
                        median, times.front(), times.back(), median < 300 ? "" : "  OVER 300 ms");
            if (median >= 300) ++failures;
        }
    }

    // Start-up to the window being shown, measured from outside.
    fs::path exe = fs::path(argv[0]).parent_path() / "kelvora";
    if (std::getenv("DISPLAY") && fs::exists(exe)) {
        for (int round = 0; round < 3; ++round) {
            auto t0 = clock_type::now();
            auto app = platform::ChildProcess::spawn({exe.string()});
            if (!app) break;
            std::string pid = std::to_string(app->pid());
            // Stays -1 when no window appears within 10 s; the ms >= 0 test below then marks the
            // round as over the target.
            double ms = -1;
            while (ms_since(t0) < 10000) {
                // Each poll runs a whole xdotool process, so its run time and the 5 ms pause are
                // part of the measured figure.
                auto r = platform::run_capture({"xdotool", "search", "--onlyvisible", "--pid", pid});
                if (r.exit_code == 0 && !r.out.empty()) {
                    ms = ms_since(t0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            app->kill();
            app->wait();
            std::printf("start-up to window shown: %.0f ms%s\n", ms, ms >= 0 && ms < 500 ? "" : "  OVER 500 ms");
        }
    }
    fs::remove_all(dir);
    return failures == 0 ? 0 : 2;
}
