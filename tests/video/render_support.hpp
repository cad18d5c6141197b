#pragma once
// Runs the real ffmpeg on tiny generated pictures and reads back raw grey
// frames, for the recipe tests that need no window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace render_support {

namespace fs = std::filesystem;

// A fresh, empty folder of this test.
inline fs::path scratch(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(::testing::TempDir()) / "kelvora-render" / info->test_suite_name() / info->name() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// ffmpeg with `args` (quiet); the run's result.
inline platform::RunResult ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-nostdin", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::run_capture(argv, std::chrono::seconds(120));
}

// The grey frames (w x h bytes each) of `input_args` through `filter_args`.
inline std::vector<std::string> grey_frames(const std::vector<std::string>& input_args,
                                            const std::vector<std::string>& filter_args, size_t frame_bytes) {
    std::vector<std::string> args = input_args;
    args.insert(args.end(), filter_args.begin(), filter_args.end());
    for (const char* a : {"-f", "rawvideo", "-pix_fmt", "gray", "-"}) args.push_back(a);
    auto r = ffmpeg(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> frames;
    for (size_t at = 0; at + frame_bytes <= r.out.size(); at += frame_bytes) frames.push_back(r.out.substr(at, frame_bytes));
    return frames;
}

// How many bytes of a grey frame are brighter than `level`.
inline size_t bright(const std::string& frame, unsigned char level = 128) {
    size_t n = 0;
    for (unsigned char c : frame) n += c > level;
    return n;
}

}  // namespace render_support
