#pragma once
// Keeping ranges of an H.264, HEVC, VP8 or VP9 video without re-encoding
// the picture the user did not touch: every kept range is copied from its
// first clean keyframe to its last one, and only the frames between a cut
// and the nearest keyframe are encoded again, with the source's own
// profile, level, size, pixel format and B-frame delay (VP8 and VP9 with
// libvpx, on the source's own frame times). A concat list with exact
// lengths joins the pieces: H.264 in MP4 or MOV is read straight from its
// source between keyframes; elsewhere the copied stretches go into
// transport-stream files first (their parameter sets travel in the stream),
// or Matroska files for VP8 and VP9, which a transport stream cannot carry. The sound of the
// same frame-aligned ranges is copied with short bridges at the cuts where
// it can be, else encoded beside the picture. Plain functions without
// wxWidgets.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editing/cut_recipes.hpp"
#include "media/concat_list.hpp"

namespace editing {

// What the probe of the source says about its first video stream.
struct VideoSource {
    std::string codec;        // "h264", "hevc", "vp8", "vp9"
    std::string profile;      // as ffprobe names it: "High", "Main 10", "Profile 0"
    int level = 0;            // ffprobe's number (H.264: 41 = 4.1; HEVC: 30 x level)
    int width = 0, height = 0;
    std::string pix_fmt;
    std::string field_order;  // "progressive", "unknown" or an interlaced order
    std::string time_base;    // "1/12800"
    bool rotated = false;     // a display matrix that turns the picture
    bool alpha = false;       // a WebM picture with a transparency plane beside it
    bool has_audio = false;
    std::string audio_codec;      // of the first sound stream
    std::string audio_profile;    // "LC"
    std::string audio_time_base;  // "1/48000"
    int index = -1;        // the stream's index in the file (-1: unknown)
    int id = -1;           // its id (an MP4 track's number; -1: unknown)
    int reorder = 0;       // frames a decoder holds back (B-frames)
    int audio_index = -1;  // the first sound stream's
    std::string audio_header;  // its "start_pts,nb_frames"
};

// One video packet in decode order.
struct VideoPacket {
    double pts = 0;
    double duration = 0;
    bool key = false;
    double dts = std::numeric_limits<double>::quiet_NaN();  // NaN: unknown
};

// ffprobe -show_streams (JSON) of the whole file; no value when the text is
// not a probe or has no video stream.
std::optional<VideoSource> parse_video_source(const std::string& json);
// ffprobe -show_entries packet=pts_time,dts_time,duration_time,flags
// -of csv=p=0 of the first video stream; packets without a time are skipped.
std::vector<VideoPacket> parse_video_packets(const std::string& csv);

// The probes' arguments (without the executable).
Args video_source_probe_args(const std::string& src);
Args video_packets_probe_args(const std::string& src);

// One sound packet, in its stream's time base.
struct AudioPacket {
    long long pts = 0;
    long long duration = 0;
};
// Both streams' packets in one read of the file: ffprobe -show_entries
// packet=stream_index,pts,pts_time,dts_time,duration,duration_time,flags
// -of csv=p=0.
Args packets_probe_args(const std::string& src);
void parse_packets(const std::string& csv, int video_index, int audio_index, std::vector<VideoPacket>& video,
                   std::vector<AudioPacket>& audio);
// The first sound stream's first time and packet count (no packet is read).
Args track_header_probe_args(const std::string& src);
// Whether the track taken out of a file (`header_csv`: the output of
// track_header_probe_args) starts on the same time with as many packets as
// the file's own (so the packets read from the file are its packets).
bool track_matches(const std::string& header_csv, const VideoSource& v);

// The sound of a video is copied where it is AAC-LC in an MP4 or MOV file,
// from the start up to the packet edge at or before the first cut, and
// encoded again only from there on: encoding a long track costs more than
// the whole rest of a smart cut, and only an encode keeps every later sound
// on its sample (copied packets can land on their own grid only).
bool audio_copy_possible(const VideoSource& v, const std::string& ext);
// MP4 and its kin, by extension (lower case, with the dot).
bool mp4_family(const std::string& ext);
// The sound track alone, with the source's own times.
Args audio_extract_args(const std::string& src, const std::string& out);

// VP8 or VP9: its pieces are Matroska files, encoded with libvpx.
bool vpx_picture(const VideoSource& v);
// The extension of a piece's file: ".mp4" for a join that reads straight
// from MP4 sources, ".mkv" for VP8 and VP9, ".ts" otherwise.
std::string piece_ext(const VideoSource& v, bool direct);
// The sound encoded for a result of extension `ext`: Opus stays Opus in
// WebM and Matroska (both hold it; Vorbis would cost quality for nothing),
// else `table` (the encoding table's "-c:a" part for the extension).
Args smart_sound_codec(const VideoSource& v, const std::string& ext, const Args& table);
// The extension of the encoded sound's file before the join: MP4's own
// for the MP4 family, Matroska sound (which takes Opus and Vorbis) else.
std::string sound_temp_ext(const std::string& ext);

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

// The job that writes one piece to the transport stream `out`, or with
// `mp4` to an MP4 file on the source's time scale; VP8 and VP9 pieces go to
// a Matroska file.
Args smart_piece_args(const std::string& src, const VideoSource& v, const SmartPiece& p, const std::string& out,
                      bool mp4 = false);
// The concat entries of the written pieces, each with its exact length.
std::vector<ConcatEntry> smart_piece_entries(const std::vector<std::string>& paths, const SmartPlan& plan);

// The copied stretches can also be read straight from their sources by the
// join, between the decode times of their keyframes: no copy of them is
// written and read again. That takes H.264 in MP4 or MOV (`sources`: their
// probes, `names`: their paths) whose picture is the first stream and the
// first track (DIRECT_STREAM_ID, as in the encoded pieces), on one time
// scale, a result of the same kind, and every copy's end known. Why not, or
// no value when it can.
constexpr int DIRECT_STREAM_ID = 1;
std::optional<std::string> direct_refusal(const std::vector<VideoSource>& sources,
                                          const std::vector<std::string>& names, const std::string& ext,
                                          const SmartPlan& plan);
// The concat entries of such a join: each copy as its source from its first
// frame to the decode time of the keyframe after it, each encoded piece as
// its file in `paths` (a copy's path there is not used).
std::vector<ConcatEntry> direct_piece_entries(const std::vector<std::string>& names,
                                              const std::vector<std::string>& paths, const SmartPlan& plan);
// The sound of the kept stretches of `sources` (cut sample-accurately, on
// the frames' times), encoded once with `audio_codec` ("-c:a" and its
// options) into `out`.
Args smart_audio_args(const std::vector<std::string>& sources, const std::vector<AudioStretch>& audio,
                      const Args& audio_codec, const std::string& out);
// Where the copied sound ends and the encoded sound begins.
struct SoundSplice {
    double copy_until = 0;  // the packet edge (seconds of the source) where the copy ends
    double encode_from = 0;  // where the encoder starts reading: a few packets before
    double skip = 0;  // the encoded packets of that lead-in, dropped (seconds)
    double offset = 0;  // what the copied packets' times are moved by in the result
};
// The splice for `plan` (one source) over the sound `packets` (time base
// `time_base`, "1/<rate>"), or no value where the copy cannot apply: the
// kept sound does not start with the picture, the first cut is too near
// the start, or the packets are not whole AAC frames of 1024 samples.
std::optional<SoundSplice> sound_splice(const std::vector<AudioPacket>& packets, const std::string& time_base,
                                        const SmartPlan& plan);
// The sound's input to the join: the copied part of `audio_file` then the
// encoded rest `encoded`, through the concat list `list`.
std::vector<ConcatEntry> sound_splice_entries(const SoundSplice& s, const std::string& audio_file,
                                              const std::string& encoded);
Args sound_splice_input(const SoundSplice& s, const std::string& list);
// The kept sound from the splice on (the first stretch starts at its lead-in).
std::vector<AudioStretch> encoded_sound(const SoundSplice& s, const std::vector<AudioStretch>& audio);

// The sound of a video copied nearly whole where it is AAC-LC in MP4/MOV:
// the packets of every kept stretch are copied, and only a short bridge
// around each cut is encoded again. Copied packets can only follow each
// other on their own 1024-sample grid, so a bridge is a whole number of
// packets long, and the last frame before the cut stays on screen longer
// by what the bridge adds (under one packet: at 48 kHz at most 21 ms).
// Sound and picture stay together to the sample after every cut, however
// many edits follow; nothing of the sound is encoded twice.
struct SoundBridge {
    std::vector<Range> parts;  // source seconds the encoder reads, one after another
    // What is kept of the encoded bridge, in its own time: the encoder's
    // lead-in and lead-out are dropped.
    double keep_from = 0;
    double keep_to = 0;
};
struct SoundCopy {
    // The copied stretches of the source track, in source seconds: the
    // first from the track's start, the last to its end.
    std::vector<Range> copies;
    std::vector<SoundBridge> bridges;  // one between every two copies
    std::vector<double> holds;         // seconds, one per cut
    double offset = 0;                 // as in SoundSplice
};
// `frame`: seconds of one picture frame. No value where a stretch is too
// short for the bridges, a cut is too near the end, the packets around a
// bridge are not whole consecutive frames, or the holds would add up to
// more than three quarters of a frame (many cuts at once, or a high frame
// rate with a low sample rate).
std::optional<SoundCopy> sound_copy(const std::vector<AudioPacket>& packets, const std::string& time_base,
                                    const SmartPlan& plan, double frame);
// The holds on the pieces that end each kept range but the last, and the
// plan's length with them.
void apply_holds(SmartPlan& plan, const std::vector<double>& holds);
// One run that encodes every bridge of `src` into `outs` (one file each).
Args sound_bridges_args(const std::string& src, const std::vector<SoundBridge>& bridges, const Args& audio_codec,
                        const std::vector<std::string>& outs);
// The sound's concat entries: copies of `audio_file` and the bridges.
std::vector<ConcatEntry> sound_copy_entries(const SoundCopy& s, const std::string& audio_file,
                                            const std::vector<std::string>& bridge_files);
// The picture's nominal frame: the most common packet duration (0: none).
double nominal_frame(const std::vector<VideoPacket>& packets);
// A concat list of sound read with its first packet moved by `offset`.
Args sound_list_input(double offset, const std::string& list);

// The run that joins the listed pieces with the sound read by `audio_input`
// (the input's arguments, ending in "-i" and its file; empty: picture only)
// into `result`, both copied.
// With `tags_src` the result keeps that file's tags (its creation time among
// them; a concat list carries none).
Args smart_join_args(const std::string& list, const Args& audio_input, const VideoSource& v,
                     const std::string& ext, const std::string& result, const std::string& tags_src = "");
// The "-c:a" part of a codec list ({} when it has none).
Args audio_part(const Args& codec);

// The check of a result before it replaces anything: the container read
// end to end and the picture decoded around every seam (where an encoded
// piece meets a copied one). Its error output must hold nothing but the
// progress lines, whose last one counts the frames.
Args smart_check_args(const std::string& result, const SmartPlan& plan);
// A problem found by the check: errors printed, a count of picture frames
// other than `frames` (0: not counted), or a length that misses `expected`
// by more than one frame (`frame`: seconds of one frame).
std::optional<std::string> smart_check_problem(const std::string& check_err, std::optional<double> probed,
                                               double expected, double frame, int frames);

}  // namespace editing
