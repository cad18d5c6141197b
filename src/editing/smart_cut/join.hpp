#pragma once
// The pieces of a smart cut and the run that joins them: H.264 in MP4 or
// MOV is read straight from its source between keyframes; elsewhere the
// copied stretches go into transport-stream files first (their parameter
// sets travel in the stream), or Matroska files for VP8 and VP9, which a
// transport stream cannot carry. Encoded pieces keep the source's own
// profile, level, size, pixel format and B-frame delay. Plain functions.
#include <optional>
#include <string>
#include <vector>

#include "editing/smart_cut/plan.hpp"
#include "media/concat_list.hpp"

namespace editing {

// The extension of a piece's file: ".mp4" for a join that reads straight
// from MP4 sources, ".mkv" for VP8 and VP9, ".ts" otherwise.
std::string piece_ext(const VideoSource& v, bool direct);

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

// The run that joins the listed pieces with the sound read by `audio_input`
// (the input's arguments, ending in "-i" and its file; empty: picture only)
// into `result`, both copied.
// With `tags_src` the result keeps that file's tags (its creation time among
// them; a concat list carries none).
Args smart_join_args(const std::string& list, const Args& audio_input, const VideoSource& v,
                     const std::string& ext, const std::string& result, const std::string& tags_src = "");

}  // namespace editing
