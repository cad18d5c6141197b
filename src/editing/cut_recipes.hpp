#pragma once
// FFmpeg argument lists and decision rules of the cutting commands: markers,
// trim, segment deletion, the segment clipboard and the export of a
// selection. Plain functions without wxWidgets.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/concat_list.hpp"
#include "platform/files.hpp"

namespace editing {

using Args = std::vector<std::string>;
using Range = std::pair<double, double>;  // (start, end) in seconds

// A start mark this close to the beginning becomes 0.0, an end mark this
// close to the end becomes the duration (both comparisons include equality).
inline constexpr double MARKER_EDGE_EPS = 0.2;

double snap_mark_in(double pos);
double snap_mark_out(double pos, std::optional<double> duration);

// Shortest selection a trim accepts, and the margin that decides whether a
// part before or after a position is worth keeping as a piece.
inline constexpr double MIN_TRIM = 0.1;
inline constexpr double EDGE_PIECE = 0.1;

bool trim_too_short(double in, double out);

// The lossless arguments for cutting an audio file of the lower-cased
// extension `ext`: a stream copy ("-vn", "-c:a", "copy"), except for FLAC,
// whose stream copy keeps the source's total length in the header (players
// and probes then report and seek in the old length); FLAC is re-encoded to
// FLAC instead, which is just as lossless.
Args audio_copy_args(const std::string& ext);

// Trim: keep in..out. `codec` is the stream-copy or re-encoding list.
Args trim_args(const std::string& src, double in, double out, const Args& codec, const std::string& result);

// Which parts survive deleting in..out from a file of `duration` (0 = unknown).
struct DeletePlan {
    bool before = false;
    bool after = false;
    bool whole_file() const { return !before && !after; }
};
DeletePlan delete_plan(double in, double out, double duration);

// Audio deletion pieces (stream copy `codec`).
Args part_before_args(const std::string& src, double in, const Args& codec, const std::string& out);
Args part_after_args(const std::string& src, double from, const Args& codec, const std::string& out);
// Joining the pieces listed in `list` with the concat demuxer.
Args concat_args(const std::string& list, const Args& codec, const std::string& result);

// The ranges a deletion keeps: (0, in) and/or (out, duration).
std::vector<Range> kept_ranges(double in, double out, double duration, const DeletePlan& plan);
// "between(t,a,b)+between(t,c,d)" over `ranges`.
std::string between_expr(const std::vector<Range>& ranges);
// One filtering pass that keeps only `ranges` of picture and sound:
// "-vf" "select='E',setpts=N/FRAME_RATE/TB" "-af" "aselect='E',asetpts=N/SR/TB".
Args keep_ranges_filter_args(const std::vector<Range>& ranges);
// Total length of `ranges`.
double ranges_length(const std::vector<Range>& ranges);
// The whole video-path deletion job, keeping the file's tags.
Args keep_ranges_args(const std::string& src, const std::vector<Range>& ranges, const Args& codec,
                       const std::string& result);

// The stretches `ranges` of `src` as entries of one concat list, so that
// one stream-copy run keeps them all: a range from the start needs no
// inpoint, and one that reaches the end of a file of `duration` (0 =
// unknown) no outpoint.
std::vector<ConcatEntry> keep_ranges_entries(const std::string& src, const std::vector<Range>& ranges,
                                             double duration);

// ---- sound cut to the sample ------------------------------------------------

// One stretch of a sound input: its samples from `from` up to (not
// including) `to`; to its end without `to`.
struct SampleStretch {
    int input = 0;
    long long from = 0;
    std::optional<long long> to;
};

// The sample at `seconds` in a stream of `rate` samples a second (rounded;
// never below 0).
long long sample_at(double seconds, int rate);

// The packet edge nearest to `seconds` in a stream of packets of
// `frame_samples` at `rate` (unchanged when either is 0). A copy keeps the
// packet that holds its start and every packet that begins before its end,
// so a start lies half a sample after the edge and an end half a sample
// before it (the concat list's times are read to the microsecond).
double frame_edge(double seconds, int frame_samples, int rate, bool end);

// "[0:a]atrim=start_sample=A:end_sample=B,asetpts=PTS-STARTPTS[s0];…
// [s0][s1]concat=n=2:v=0:a=1[aout]": the stretches one after another.
// atrim counts the samples each input decoded, whatever its timestamps.
std::string sample_stretches_graph(const std::vector<SampleStretch>& stretches);

// The tags of input `input` (the file's and its sound stream's) for the output.
Args keep_tags_args(int input);
// A cover picture of input `input`, in the containers that hold one
// (".mp3", ".m4a", ".flac"); nothing for the others.
Args keep_cover_args(int input, const std::string& ext);

// One run that writes `stretches` of `inputs` to `result` with `encoder`,
// keeping the tags and cover of input 0.
Args sample_stretches_args(const std::vector<std::string>& inputs, const std::vector<SampleStretch>& stretches,
                           const Args& encoder, const std::string& result);

// The stream-copy join of the stretches listed in `list` (concat entries),
// with the tags and cover of `tags_src` (the list carries none).
Args sound_copy_join_args(const std::string& list, const std::string& tags_src, const std::string& result);

// Copy of in..out to the clipboard file (also the export of a selection).
Args segment_args(const std::string& src, double in, double out, const Args& codec, const std::string& dest);

// Paste at `pos` into a file of `duration` (0 = unknown).
struct PastePlan {
    bool before = false;
    bool after = false;
};
PastePlan paste_plan(double pos, double duration);
Args guest_copy_args(const std::string& clipboard_file, const std::string& guest_copy);
// The piece before a paste position: always a stream copy.
Args paste_before_args(const std::string& src, double pos, const std::string& out);
// Pieces of at most this many bytes are left out of a paste's join.
inline constexpr unsigned long long MIN_PIECE_BYTES = 100;
bool piece_usable(std::optional<unsigned long long> size);

// The export's temporary output: "{dest}.tmp{ext in lower case}".
std::string export_temp_path(const std::string& dest);

}  // namespace editing
