#pragma once
// Measurements of video results that do not rely on the code under test:
// sizes and tags by ffprobe, pixels of one frame as raw grey bytes, the
// sound stream's checksum, and PSNR against another file.
#include <cstdlib>
#include <string>
#include <vector>

#include "editing/edit_support.hpp"

namespace video_support {

using namespace edit_support;

struct Size {
    int w = 0, h = 0;
};

inline Size picture_size(const fs::path& f) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                 "csv=p=0:s=x", f.string()},
                &out);
    Size s;
    std::sscanf(out.c_str(), "%dx%d", &s.w, &s.h);
    return s;
}

// The rotation that players apply ("" when the file carries none).
inline std::string rotation_of(const fs::path& f) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream_side_data=rotation",
                 "-of", "default=noprint_wrappers=1:nokey=1", f.string()},
                &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// One frame at `at` seconds as grey bytes, row by row, as it plays
// (rotation applied), and its size.
struct Grey {
    int w = 0, h = 0;
    std::string px;
    int at(int x, int y) const { return static_cast<unsigned char>(px[static_cast<size_t>(y) * w + x]); }
    double mean() const {
        double sum = 0;
        for (unsigned char c : px) sum += c;
        return px.empty() ? 0 : sum / px.size();
    }
};

inline Grey grey_frame(const fs::path& f, double at) {
    Grey g;
    Size s = picture_size(f);
    const std::string rot = rotation_of(f);
    if (rot == "90" || rot == "-90" || rot == "270" || rot == "-270") std::swap(s.w, s.h);
    g.w = s.w;
    g.h = s.h;
    run_program({"ffmpeg", "-v", "error", "-ss", std::to_string(at), "-i", f.string(), "-frames:v", "1", "-f",
                 "rawvideo", "-pix_fmt", "gray", "-"},
                &g.px);
    return g;
}

// The MD5 of the first sound stream's packets (equal when copied unchanged).
inline std::string audio_md5(const fs::path& f) {
    std::string out;
    run_program({"ffmpeg", "-v", "error", "-i", f.string(), "-map", "0:a:0", "-c", "copy", "-f", "md5", "-"}, &out);
    return out;
}

// Average PSNR of the picture of `a` against `b` over `len` seconds from `at`
// (both decoded at the same times); "inf" counts as 100.
inline double psnr(const fs::path& a, const fs::path& b, double at, double len) {
    std::string err;
    run_program({"ffmpeg", "-hide_banner", "-nostats", "-ss", std::to_string(at), "-t", std::to_string(len), "-i",
                 a.string(), "-ss", std::to_string(at), "-t", std::to_string(len), "-i", b.string(),
                 "-filter_complex", "[0:v][1:v]psnr", "-f", "null", "-"},
                nullptr, &err);
    auto p = err.find("average:");
    if (p == std::string::npos) return -1;
    std::string v = err.substr(p + 8, err.find(' ', p + 8) - p - 8);
    if (v.rfind("inf", 0) == 0) return 100;
    return std::atof(v.c_str());
}

}  // namespace video_support
