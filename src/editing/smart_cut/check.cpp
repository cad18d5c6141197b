// The check of a joined result before it replaces anything.
#include "editing/smart_cut/check.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "editing/smart_cut/shared.hpp"

namespace editing {

using namespace cut_detail;

Args smart_check_args(const std::string& result, const SmartPlan& plan) {
    // The progress line of the whole container's read counts its frames.
    Args a{"-v", "error", "-stats", "-nostdin", "-i", result};
    // The seams: every encoded piece, read from its own first frame (a
    // keyframe), and half a second of what follows it. The copied stretch
    // before a piece ends at a clean keyframe of the source, so its frames
    // need nothing from the piece.
    size_t seams = 0;
    double at = 0;
    for (const auto& p : plan.pieces) {
        const double len = p.length + p.hold;
        if (!p.copy) {
            // An exact seek starts reading a little early, often a keyframe
            // sooner: a piece long enough for a seek to land on its own
            // first frame is read from there, nothing earlier decoded. A
            // short one is read from a little before it, so frames of it
            // that landed on the times of others show as errors too.
            if (len >= 0.5) {
                append(a, {"-noaccurate_seek", "-ss", sec(at + 0.15), "-t", sec(len + 0.35), "-i", result});
            } else {
                const double from = std::max(0.0, at - 0.1);
                append(a, {"-ss", sec(from), "-t", sec(at + len + 0.5 - from), "-i", result});
            }
            ++seams;
        }
        at += len;
    }
    // The whole container, read without decoding.
    append(a, {"-map", "0", "-c", "copy", "-f", "null", "-"});
    for (size_t i = 0; i < seams; ++i)
        append(a, {"-map", std::to_string(i + 1) + ":v:0", "-f", "null", "-"});
    return a;
}

std::optional<std::string> smart_check_problem(const std::string& check_err, std::optional<double> probed,
                                               double expected, double frame, int frames) {
    // The progress lines ("frame= 1234 fps=...", ended by a carriage
    // return) give the count of the container's picture packets; any other
    // line is an error.
    std::optional<long long> counted;
    size_t at = 0;
    while (at < check_err.size()) {
        size_t end = check_err.find_first_of("\r\n", at);
        if (end == std::string::npos) end = check_err.size();
        std::string line = check_err.substr(at, end - at);
        at = end + 1;
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        if (line.compare(start, 6, "frame=") == 0) {
            const size_t digits = std::min(line.find_first_not_of(' ', start + 6), line.size());
            long long n = 0;
            const char* from = line.data() + digits;
            auto [end, ec] = std::from_chars(from, line.data() + line.size(), n);
            counted = ec == std::errc() && end != from ? std::optional<long long>(n) : std::nullopt;
            continue;
        }
        return "decoding: " + line.substr(start);
    }
    if (frames > 0 && counted != frames) {
        if (!counted) return std::string("no frame count");
        return std::to_string(*counted) + " frames instead of " + std::to_string(frames);
    }
    if (!probed) return "no length";
    if (std::abs(*probed - expected) > frame + 1e-3) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "length %.3f s instead of %.3f s", *probed, expected);
        return std::string(buf);
    }
    return std::nullopt;
}

SmartCheck smart_check(const std::string& result, const SmartPlan& plan) {
    SmartCheck c{smart_check_args(result, plan), plan.length, 0.0, 0};
    for (const auto& p : plan.pieces) {
        if (p.frames > 0) c.frame = std::max(c.frame, p.length / p.frames);
        c.frames += p.frames;
    }
    c.frame += 0.025;
    return c;
}

}  // namespace editing
