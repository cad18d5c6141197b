#pragma once
// The plan of a smart cut: every kept range is copied from its first clean
// keyframe to its last one, and only the frames between a cut and the
// nearest keyframe are encoded again. Plain functions.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editing/smart_cut/probe.hpp"

namespace editing {

// Why smart cut cannot take this source in a file of this extension (lower
// case, with the dot), or no value when it can.
std::optional<std::string> smart_cut_refusal(const VideoSource& v, const std::string& ext);

// One piece of the joined picture: `frames` frames from the frame at
// `first_pts`, copied (starting at a clean keyframe) or encoded again.
struct SmartPiece {
    bool copy = false;
    double first_pts = 0;
    int frames = 0;
    double length = 0;       // seconds in the joined timeline
    double seek = 0;         // where ffmpeg starts reading (0: no seek)
    int source = 0;          // which of the joined files it comes from
    bool ends_range = false;  // the last piece of a kept range
    // Seconds its last frame stays longer on screen (less when negative):
    // where the sound is copied, the picture after a cut moves with it.
    double hold = 0;
    // An encode that starts at a clean keyframe: the seek lands on that
    // keyframe and every frame from there is taken, so nothing before it is
    // decoded (an exact seek starts a little early, often a keyframe sooner).
    bool at_key = false;
    // A copy's end: the decode time of the keyframe after it (+inf: the
    // end of the stream; NaN: unknown).
    double next_dts = std::numeric_limits<double>::quiet_NaN();
};

// A stretch of sound to keep, on frame times (end: +inf to the end).
struct AudioStretch {
    int source = 0;
    double start = 0;
    double end = 0;
};

struct SmartPlan {
    std::vector<SmartPiece> pieces;
    std::vector<AudioStretch> audio;  // the kept ranges on frame times
    double length = 0;         // of the joined result
    double copied = 0;         // seconds copied, for the log
    double encoded = 0;        // seconds encoded again
    double start = 0;          // the source's first frame time
    std::optional<std::string> refusal;
};

// The pieces that keep `ranges` (seconds, sorted, not overlapping; a range
// reaching the end of the stream keeps everything after its start) of a
// stream with `packets`. A frame is kept when start <= its time < end, so a
// deletion of in..out takes exactly the frames shown from in until out.
SmartPlan plan_smart_cut(const std::vector<VideoPacket>& packets, const std::vector<Range>& ranges);

// Appends the plan of one source's stretches (a paste joins several files).
void append_plan(SmartPlan& into, const SmartPlan& part, int source);
// Why the streams of two files cannot join into one, or no value.
std::optional<std::string> sources_mismatch(const VideoSource& a, const VideoSource& b);

}  // namespace editing
