#pragma once
// Keeping ranges of an H.264 or HEVC video without re-encoding the picture
// the user did not touch: every kept range is copied from its first clean
// keyframe to its last one, and only the frames between a cut and the
// nearest keyframe are encoded again, with the source's own profile, level,
// size and pixel format. The pieces go into transport-stream files (their
// parameter sets travel in the stream, so encoded and copied pieces join
// into one valid stream), a concat list with exact lengths joins them, and
// the sound of the same frame-aligned ranges is encoded once beside them.
// Plain functions without wxWidgets.
#include <optional>
#include <string>
#include <vector>

#include "editing/cut_recipes.hpp"
#include "media/concat_list.hpp"

namespace editing {

// What the probe of the source says about its first video stream.
struct VideoSource {
    std::string codec;        // "h264", "hevc"
    std::string profile;      // as ffprobe names it: "High", "Main 10"
    int level = 0;            // ffprobe's number (H.264: 41 = 4.1; HEVC: 30 x level)
    int width = 0, height = 0;
    std::string pix_fmt;
    std::string field_order;  // "progressive", "unknown" or an interlaced order
    std::string time_base;    // "1/12800"
    bool rotated = false;     // a display matrix that turns the picture
    bool has_audio = false;
};

// One video packet in decode order.
struct VideoPacket {
    double pts = 0;
    double duration = 0;
    bool key = false;
};

// ffprobe -show_streams (JSON) of the whole file; no value when the text is
// not a probe or has no video stream.
std::optional<VideoSource> parse_video_source(const std::string& json);
// ffprobe -show_entries packet=pts_time,duration_time,flags -of csv=p=0 of
// the first video stream; packets without a time are skipped.
std::vector<VideoPacket> parse_video_packets(const std::string& csv);

// The probes' arguments (without the executable).
Args video_source_probe_args(const std::string& src);
Args video_packets_probe_args(const std::string& src);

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

// The job that writes one piece to the transport stream `out`.
Args smart_piece_args(const std::string& src, const VideoSource& v, const SmartPiece& p, const std::string& out);
// The concat entries of the written pieces, each with its exact length.
std::vector<ConcatEntry> smart_piece_entries(const std::vector<std::string>& paths, const SmartPlan& plan);
// The sound of the kept stretches of `sources` (cut sample-accurately, on
// the frames' times), encoded once with `audio_codec` ("-c:a" and its
// options) into `out`.
Args smart_audio_args(const std::vector<std::string>& sources, const std::vector<AudioStretch>& audio,
                      const Args& audio_codec, const std::string& out);
// The run that joins the listed pieces with the sound track `audio` (none:
// picture only) into `result`, both copied.
Args smart_join_args(const std::string& list, const std::optional<std::string>& audio, const VideoSource& v,
                     const std::string& ext, const std::string& result);
// The "-c:a" part of a codec list ({} when it has none).
Args audio_part(const Args& codec);

// The check of a result before it replaces anything: the container read
// end to end and the picture decoded around every seam (where an encoded
// piece meets a copied one). Its error output must stay empty.
Args smart_check_args(const std::string& result, const SmartPlan& plan);
// A problem found by the check: errors printed, or a length that misses
// `expected` by more than one frame (`frame`: seconds of one frame).
std::optional<std::string> smart_check_problem(const std::string& check_err, std::optional<double> probed,
                                               double expected, double frame);

}  // namespace editing
