// Which frames of each kept range are copied and which are encoded again.
#include "editing/smart_cut/plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editing/smart_cut/shared.hpp"

namespace editing {

using namespace cut_detail;

namespace {

bool pixel_format_ok(const VideoSource& v) {
    if (v.codec == "h264") return v.pix_fmt == "yuv420p" || v.pix_fmt == "yuvj420p";
    if (vpx_picture(v)) return v.pix_fmt == "yuv420p";
    return v.pix_fmt == "yuv420p" || (v.pix_fmt == "yuv420p10le" && v.profile == "Main 10");
}

}  // namespace

std::optional<std::string> smart_cut_refusal(const VideoSource& v, const std::string& ext) {
    const bool vpx = vpx_picture(v);
    // WebM holds VP8 and VP9 alone; their pieces are Matroska files, which
    // only a Matroska result takes without rewriting them.
    if (ext == ".webm" ? !vpx : (ext != ".mp4" && ext != ".mov" && ext != ".mkv" && ext != ".m4v"))
        return "container " + ext;
    if (vpx && ext != ".webm" && ext != ".mkv") return "container " + ext;
    if (v.codec != "h264" && v.codec != "hevc" && !vpx) return "codec " + (v.codec.empty() ? "?" : v.codec);
    // VP9's profile 0 is 8-bit 4:2:0; a VP8 stream's profile only sets the
    // decoder's filter, which every frame's header names itself.
    if (vpx ? (v.codec == "vp9" && v.profile != "Profile 0") : !encoder_profile(v)) return "profile " + v.profile;
    if (!pixel_format_ok(v)) return "pixel format " + v.pix_fmt;
    // The transparency travels beside each frame, and libvpx encodes it
    // only from a picture that has it.
    if (v.alpha) return std::string("transparency");
    if (v.width <= 0 || v.height <= 0) return "no picture size";
    // VP8 and VP9 streams name no level.
    if (v.level <= 0 && !vpx) return "no level";
    if (!v.field_order.empty() && v.field_order != "progressive" && v.field_order != "unknown")
        return "interlaced picture";
    if (v.rotated) return "turned picture";
    return std::nullopt;
}

SmartPlan plan_smart_cut(const std::vector<VideoPacket>& packets, const std::vector<Range>& ranges) {
    SmartPlan plan;
    const size_t n = packets.size();
    if (n == 0) {
        plan.refusal = "no video packets";
        return plan;
    }
    // Frames in display order.
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = packets[i].pts;
    std::sort(t.begin(), t.end());
    for (size_t i = 1; i < n; ++i) {
        if (t[i] == t[i - 1]) {
            plan.refusal = "frames with the same time";
            return plan;
        }
    }
    double end_time = t[n - 1];
    for (const auto& p : packets) end_time = std::max(end_time, p.pts + p.duration);
    if (end_time == t[n - 1]) end_time += n > 1 ? t[n - 1] - t[n - 2] : 0.04;
    auto time_of = [&](size_t j) { return j < n ? t[j] : end_time; };
    plan.start = t[0];
    auto index_of = [&](double pts) {
        return static_cast<size_t>(std::lower_bound(t.begin(), t.end(), pts) - t.begin());
    };

    // A keyframe is clean when every packet before it in decode order shows
    // before it and every packet after it shows after it: a copy can start
    // there, and one can end just before it, without leaving a frame out.
    std::vector<double> before_max(n), after_min(n);
    double m = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n; ++i) {
        before_max[i] = m;
        m = std::max(m, packets[i].pts);
    }
    m = std::numeric_limits<double>::infinity();
    for (size_t i = n; i-- > 0;) {
        after_min[i] = m;
        m = std::min(m, packets[i].pts);
    }
    std::vector<size_t> clean;  // display indices of clean keyframes, ascending
    for (size_t i = 0; i < n; ++i) {
        const auto& p = packets[i];
        if (p.key && before_max[i] < p.pts && after_min[i] > p.pts) clean.push_back(index_of(p.pts));
    }
    std::sort(clean.begin(), clean.end());
    std::vector<double> dts_at(n, std::numeric_limits<double>::quiet_NaN());  // by display index
    for (const auto& p : packets) dts_at[index_of(p.pts)] = p.dts;
    std::vector<size_t> keys;  // display indices of every keyframe
    for (const auto& p : packets)
        if (p.key) keys.push_back(index_of(p.pts));
    std::sort(keys.begin(), keys.end());

    // Half a microsecond below a time still counts as that time: the probe
    // prints six decimals.
    const double tol = 5e-7;
    auto add = [&](bool copy, size_t from, size_t to) {
        SmartPiece p;
        p.copy = copy;
        p.first_pts = t[from];
        p.frames = static_cast<int>(to - from);
        p.length = time_of(to) - t[from];
        if (from > 0) {
            auto next = std::upper_bound(keys.begin(), keys.end(), from);
            const double next_key = time_of(next == keys.end() ? n : *next);
            // An encode from a keyframe seeks as a copy does where the next
            // keyframe is far enough for the seek not to miss this one.
            p.at_key = !copy && std::binary_search(clean.begin(), clean.end(), from) && next_key - t[from] >= 0.5;
            if (copy || p.at_key) {
                // A copy starts at the keyframe at or before the seek point.
                // Some containers index a keyframe a few frames late (the
                // decoder's delay), so aim halfway to the next keyframe.
                p.seek = (t[from] + next_key) / 2;
            } else {
                // An encode reads from half a frame early: the seek is exact
                // and keeps the frame at first_pts.
                p.seek = t[from] - (t[from] - t[from - 1]) / 2;
            }
        }
        if (copy) p.next_dts = to < n ? dts_at[to] : std::numeric_limits<double>::infinity();
        (copy ? plan.copied : plan.encoded) += p.length;
        plan.length += p.length;
        plan.pieces.push_back(p);
    };

    for (const auto& [a, b] : ranges) {
        size_t fa = a <= 0 ? 0 : index_of(a - tol);
        size_t fb = (std::isinf(b) || b >= end_time - tol) ? n : index_of(b - tol);
        if (fa >= fb) continue;
        auto k1 = std::lower_bound(clean.begin(), clean.end(), fa);
        size_t copy_from = k1 == clean.end() ? n : *k1;
        size_t copy_to = fb;
        if (fb < n) {
            auto k2 = std::upper_bound(clean.begin(), clean.end(), fb);
            copy_to = k2 == clean.begin() ? 0 : *(k2 - 1);
        }
        if (copy_from < copy_to) {
            if (fa < copy_from) add(false, fa, copy_from);
            add(true, copy_from, copy_to);
            if (copy_to < fb) add(false, copy_to, fb);
        } else {
            add(false, fa, fb);
        }
        plan.audio.push_back({0, t[fa], fb == n ? std::numeric_limits<double>::infinity() : t[fb]});
        plan.pieces.back().ends_range = true;
    }
    if (plan.pieces.empty()) plan.refusal = "nothing kept";
    return plan;
}

void append_plan(SmartPlan& into, const SmartPlan& part, int source) {
    if (into.pieces.empty()) into.start = part.start;
    for (auto p : part.pieces) {
        p.source = source;
        into.pieces.push_back(p);
    }
    for (auto a : part.audio) {
        a.source = source;
        into.audio.push_back(a);
    }
    into.length += part.length;
    into.copied += part.copied;
    into.encoded += part.encoded;
    if (part.refusal && !into.refusal) into.refusal = part.refusal;
}

std::optional<std::string> sources_mismatch(const VideoSource& a, const VideoSource& b) {
    if (a.codec != b.codec) return "codecs " + a.codec + " and " + b.codec;
    if (a.width != b.width || a.height != b.height) return std::string("picture sizes");
    if (a.pix_fmt != b.pix_fmt) return "pixel formats " + a.pix_fmt + " and " + b.pix_fmt;
    if (a.has_audio != b.has_audio) return std::string("sound in one file only");
    return std::nullopt;
}

}  // namespace editing
