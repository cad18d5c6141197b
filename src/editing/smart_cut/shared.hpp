#pragma once
// Small helpers the smart cut's sources share: argument lists, times as
// ffmpeg reads them, numbers as ffprobe prints them, and the encoder's names
// for a stream's profile and level. Not for use outside smart_cut/.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/smart_cut/probe.hpp"
#include "media/args.hpp"

namespace editing::cut_detail {

using media::append;

// Times as ffmpeg reads them, to the microsecond.
inline std::string sec(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", x);
    return buf;
}

// The cells of one line of ffprobe's CSV (a last empty cell, after the
// comma that closes a packet with side data, is not one).
inline std::vector<std::string> csv_cells(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> f;
    size_t at = 0;
    while (at < line.size()) {
        size_t comma = line.find(',', at);
        if (comma == std::string_view::npos) comma = line.size();
        f.emplace_back(line.substr(at, comma - at));
        at = comma + 1;
    }
    return f;
}

// A number of the whole text ("N/A" and the like: none), whatever the
// locale's decimal separator.
inline std::optional<double> decimal(std::string_view text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

inline std::optional<long long> integer(std::string_view text) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// The demuxer reads times to the microsecond: an in point just after a
// packet's start still starts there, an out point just before the next
// packet's start still ends before it.
inline double up_us(double x) { return std::ceil(x * 1e6 - 1e-3) / 1e6; }
inline double down_us(double x) { return std::floor(x * 1e6 + 1e-3) / 1e6; }

// "High" → "high", "Constrained Baseline" → "baseline", "Main 10" → "main10".
inline std::optional<std::string> encoder_profile(const VideoSource& v) {
    if (v.codec == "h264") {
        if (v.profile == "High") return "high";
        if (v.profile == "Main") return "main";
        if (v.profile == "Baseline" || v.profile == "Constrained Baseline") return "baseline";
        return std::nullopt;
    }
    if (v.codec == "hevc") {
        if (v.profile == "Main") return "main";
        if (v.profile == "Main 10") return "main10";
    }
    return std::nullopt;
}

// H.264 levels are ten times the level (41 = 4.1); HEVC's thirty times.
inline std::string level_text(const VideoSource& v) {
    int tenths = v.codec == "hevc" ? v.level / 3 : v.level;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d.%d", tenths / 10, tenths % 10);
    return buf;
}

}  // namespace editing::cut_detail
