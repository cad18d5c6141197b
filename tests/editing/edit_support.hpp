#pragma once
// Helpers of the editing tests: media whose content tells where each stretch
// came from, and a look at what the editor left in its temporary folder.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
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

// ---- what a sound file holds, sample by sample and tag by tag ----------------

// The decoded samples of the first sound stream, interleaved, as 32-bit
// integers (16- and 24-bit sound exactly; lossy sound as decoded).
inline std::vector<int32_t> samples_of(const fs::path& file) {
    std::string out;
    run_program({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-f", "s32le", "-c:a", "pcm_s32le",
                 "-"},
                &out);
    std::vector<int32_t> s(out.size() / 4);
    if (!s.empty()) std::memcpy(s.data(), out.data(), s.size() * 4);
    return s;
}

// The samples (per channel) the first sound stream declares it holds.
inline long long declared_samples(const fs::path& file) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration_ts", "-of",
                 "default=noprint_wrappers=1:nokey=1", file.string()},
                &out);
    try {
        return std::stoll(out);
    } catch (...) {
        return -1;
    }
}

struct Facts {
    std::string codec, sample_fmt, bits, bits_per_sample;
    std::string rate, channels;
    std::map<std::string, std::string> tags;  // the file's and the sound stream's, keys in lower case
    bool cover = false;
    std::string format() const {
        return codec + " " + sample_fmt + " raw " + bits + " bits " + bits_per_sample + " " + rate + " Hz " +
               channels + " ch";
    }
};

inline Facts facts_of(const fs::path& file) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-show_entries",
                 "stream=codec_type,codec_name,sample_fmt,bits_per_raw_sample,bits_per_sample,sample_rate,channels:"
                 "stream_disposition=attached_pic:stream_tags:format_tags",
                 "-of", "default", file.string()},
                &out);
    Facts f;
    std::map<std::string, std::string> section;
    bool audio_seen = false;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto take_tags = [&] {
        for (const auto& [k, v] : section)
            if (k.rfind("TAG:", 0) == 0) f.tags[lower(k.substr(4))] = v;
    };
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line == "[STREAM]" || line == "[FORMAT]") {
            section.clear();
        } else if (line == "[/STREAM]") {
            if (section["codec_type"] == "audio" && !audio_seen) {
                audio_seen = true;
                f.codec = section["codec_name"];
                f.sample_fmt = section["sample_fmt"];
                f.bits = section["bits_per_raw_sample"];
                f.bits_per_sample = section["bits_per_sample"];
                f.rate = section["sample_rate"];
                f.channels = section["channels"];
                take_tags();
            } else if (section["codec_type"] == "video" && section["DISPOSITION:attached_pic"] == "1") {
                f.cover = true;
            }
        } else if (line == "[/FORMAT]") {
            take_tags();
        } else if (auto eq = line.find('='); eq != std::string::npos) {
            section[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return f;
}

// What ffmpeg adds by itself is left out of the comparison.
inline std::map<std::string, std::string> own_tags(std::map<std::string, std::string> tags) {
    for (const char* k : {"encoder", "major_brand", "minor_version", "compatible_brands", "handler_name",
                          "vendor_id", "language", "duration"})
        tags.erase(k);
    return tags;
}

// Signal-to-error ratio in dB of `got` against `want`.
inline double snr_db(const std::vector<int32_t>& want, const std::vector<int32_t>& got) {
    double sig = 0, err = 0;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
        const double w = want[i], g = got[i];
        sig += w * w;
        err += (w - g) * (w - g);
    }
    return 10.0 * std::log10(sig / std::max(err, 1.0));
}

inline std::vector<int32_t> without(const std::vector<int32_t>& s, long long from, long long to, int channels) {
    std::vector<int32_t> r(s.begin(), s.begin() + from * channels);
    r.insert(r.end(), s.begin() + to * channels, s.end());
    return r;
}

// Index of the first difference, or -1.
inline long long first_difference(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return static_cast<long long>(i);
    return a.size() == b.size() ? -1 : static_cast<long long>(std::min(a.size(), b.size()));
}


}  // namespace edit_support
