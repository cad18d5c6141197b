#pragma once
// Helpers of the audio effect tests: fixtures of a known loudness and
// measurements made with ffmpeg and ffprobe, independent of the editor.
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <string>

#include "app/wx_text.hpp"
#include "editing/edit_support.hpp"

namespace fx_support {

using namespace edit_support;

// A stereo 440 Hz tone of about `lufs` integrated loudness (the lavfi sine
// at volume 0 dB measures -21.8 LUFS in stereo).
inline fs::path make_loudness(const fs::path& dir, const std::string& name, double lufs, int seconds = 6) {
    std::string vol = std::to_string(lufs + 21.8);
    std::vector<std::string> extra{"-ac", "2"};
    std::string ext = fs::path(name).extension().string();
    if (ext == ".m4a" || ext == ".mp4") extra.insert(extra.end(), {"-c:a", "aac"});
    return make_media(dir, name, {"sine=f=440:d=" + std::to_string(seconds) + ",volume=" + vol + "dB"}, extra);
}

// Integrated loudness (ebur128) of `len` seconds from `at`.
inline double lufs_of(const fs::path& file, double at, double len) {
    std::string err;
    run_program({"ffmpeg", "-hide_banner", "-nostats", "-ss", std::to_string(at), "-t", std::to_string(len), "-i",
                 file.string(), "-vn", "-af", "ebur128", "-f", "null", "-"},
                nullptr, &err);
    auto p = err.rfind("I:");
    if (p == std::string::npos) return -200.0;
    return std::stod(err.substr(p + 2));
}

// Mean volume in dB of `len` seconds from `at`.
inline double mean_db(const fs::path& file, double at, double len) {
    std::string err;
    run_program({"ffmpeg", "-hide_banner", "-nostats", "-ss", std::to_string(at), "-t", std::to_string(len), "-i",
                 file.string(), "-vn", "-af", "volumedetect", "-f", "null", "-"},
                nullptr, &err);
    auto p = err.find("mean_volume: ");
    if (p == std::string::npos) return -200.0;
    return std::stod(err.substr(p + 13));
}

// ffprobe's value of `entry` (e.g. "stream=channels") for the first stream
// of `select` ("a:0", "v:0"); "" when there is none.
inline std::string probe_entry(const fs::path& file, const std::string& select, const std::string& entry) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", select, "-show_entries", entry, "-of",
                 "default=noprint_wrappers=1:nokey=1", file.string()},
                &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline std::string log_of(const MainFrame& f) { return u8(f.txt_log->GetValue()); }

}  // namespace fx_support
