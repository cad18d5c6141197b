#pragma once
// Helpers of the editing tests: media whose content tells where each stretch
// came from, and a look at what the editor left in its temporary folder.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <wx/stattext.h>

#include "app/main_frame.hpp"
#include "app/session_record.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "support/harness.hpp"

namespace edit_support {

namespace fs = std::filesystem;
using namespace testing_support;

// Tone frequencies of the three stretches of a test file: 0-10 s, 10-20 s, 20 s to the end.
inline constexpr int LOW = 300, MID = 1000, HIGH = 2500;

// `seconds` long (at least 20): 300 Hz, then 1000 Hz from 10 s, 2500 Hz from 20 s;
// with `video` also a small test picture.
inline fs::path make_tones(const fs::path& dir, const std::string& name, bool video, int seconds = 30) {
    std::string tone = "aevalsrc=exprs='0.5*sin(2*PI*t*if(lt(t,10),300,if(lt(t,20),1000,2500)))':s=44100:d=" +
                       std::to_string(seconds);
    std::vector<std::string> inputs{tone};
    if (video) inputs.push_back("testsrc2=size=160x120:rate=10:duration=" + std::to_string(seconds));
    std::vector<std::string> extra;
    std::string ext = fs::path(name).extension().string();
    if (ext == ".mp4" || ext == ".mkv") extra = {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"};
    if (ext == ".m4a") extra = {"-c:a", "aac"};
    return make_media(dir, name, inputs, extra);
}

// Mean volume in dB of the band around `hz` in one second from `at`.
inline double band_db(const fs::path& file, double at, int hz) {
    std::string err;
    run_program({"ffmpeg", "-hide_banner", "-nostats", "-ss", std::to_string(at), "-t", "1", "-i", file.string(),
                 "-vn", "-af", "bandpass=f=" + std::to_string(hz) + ":width_type=q:w=8,volumedetect", "-f", "null",
                 "-"},
                nullptr, &err);
    auto p = err.find("mean_volume: ");
    if (p == std::string::npos) return -200.0;
    return std::stod(err.substr(p + 13));
}

// tone_at's answer for a second without sound: silence, or past the end.
inline constexpr int NO_SOUND = 0;

// Which of the three tones sounds in the second from `at`, or NO_SOUND.
inline int tone_at(const fs::path& file, double at) {
    int best = NO_SOUND;
    // A band quieter than this holds no tone (a tone measures about -10 dB).
    double best_db = -50.0;
    for (int hz : {LOW, MID, HIGH}) {
        double db = band_db(file, at, hz);
        if (db > best_db) {
            best_db = db;
            best = hz;
        }
    }
    return best;
}

// The number of sound samples (per channel) of the first sound stream, as decoded.
inline long long sample_count(const fs::path& file) {
    std::string out;
    run_program({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-ac", "1", "-f", "s16le", "-c:a",
                 "pcm_s16le", "-"},
                &out);
    return static_cast<long long>(out.size() / 2);
}

inline std::string bytes_of(const fs::path& p) { return platform::read_file(p).value_or("<unreadable>"); }

// Files in the editor's temporary folder that are neither the working copy,
// nor a backup of an undo or redo entry, nor the clipboard file.
inline std::vector<std::string> stray_temp_files(const MainFrame& f) {
    app::wait_session_records();
    const fs::path dir = platform::temp_dir();
    // The folder's owner line and the document's record belong to the run.
    std::set<std::string> known{f.filepath, f._clipboard_tmp, (dir / "owner").string(),
                                (dir / platform::kSessionRecord).string()};
    for (const auto* stek : {&f._undo_stek, &f._redo_stek})
        for (const auto& e : *stek) known.insert(e.fajl);
    std::vector<std::string> stray;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(platform::temp_dir(), ec))
        if (!known.count(entry.path().string())) stray.push_back(entry.path().filename().string());
    return stray;
}

inline std::string status_of(const MainFrame& f) { return label_text(f.lbl_status); }

}  // namespace edit_support
