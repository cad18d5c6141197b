#pragma once
// Joining: where a guest file goes into the working copy, whether the guest
// can be stream-copied into the host or must be converted to its format, and
// the names and orders of a join of several files. Plain functions without
// wxWidgets.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace join {

using Args = std::vector<std::string>;

// ---- join at a position --------------------------------------------------

enum class Spot { MarkerIn, MarkerOut, Start, End };

// "marker_in", "marker_out", "pocetak"; any other word is the end.
Spot spot_of(std::string_view pozicija);

// The position of a join, or no value when its marker is not set.
std::optional<double> join_position(Spot spot, std::optional<double> marker_in, std::optional<double> marker_out,
                                    std::optional<double> duration);

// Which parts of the host surround the guest: a part before when the position
// is above 0.1 s, a part after when the duration is known, not 0, and the
// position is more than 0.1 s before its end.
struct JoinPlan {
    bool before = false;
    bool after = false;
};
JoinPlan join_plan(double pos, std::optional<double> duration);

// ---- host and guest formats ----------------------------------------------

// The facts of a file's first audio and first video stream that decide
// whether its packets can follow another file's in one stream.
struct AudioFacts {
    std::string codec;    // "mp3", "pcm_s16le", "aac", …
    int sample_rate = 0;  // Hz
    int channels = 0;
    std::string layout;   // "stereo", "mono", … ("" when unknown)
    long long bit_rate = 0;  // bit/s, 0 when unknown
};
struct VideoFacts {
    std::string codec;
    int width = 0;
    int height = 0;
    std::string pix_fmt;
    std::string frame_rate;  // "25/1"
};
struct MediaFacts {
    std::optional<AudioFacts> audio;
    std::optional<VideoFacts> video;
    std::optional<double> duration;  // of the whole file, when the container tells it
    bool known() const { return audio || video; }
};

// The ffprobe arguments (after the program) whose output parse_media_facts reads.
Args probe_args(const std::string& path);
// Reads ffprobe's default output of [STREAM] sections (key=value lines).
MediaFacts parse_media_facts(std::string_view text);

// True when the guest's streams match the host's (codec, sample rate,
// channels and layout; picture codec, size, pixel format and frame rate), so
// its packets can be copied into the host's format as they are. Unknown facts
// (a failed probe) count as a match: the copy then behaves as before.
bool guest_matches_host(const MediaFacts& host, const MediaFacts& guest);

// The encoder that writes `codec` (ffprobe's codec name), or "" for a codec
// we do not write.
std::string encoder_for(const std::string& codec);

// The guest copy: "-y", "-i", {guest}, "-c", "copy", {out}.
Args guest_copy_args(const std::string& guest, const std::string& out);

// The guest converted to the host's format: the host's codecs (`fallback` is
// the host extension's encoder list, used for a codec we cannot name), sample
// rate and channels; for a picture also its size (letterboxed), pixel format
// and frame rate.
Args guest_convert_args(const std::string& guest, const MediaFacts& host, const Args& fallback,
                        const std::string& out);

// ---- join of several files -----------------------------------------------

// "spojeno" followed by the format extension.
std::string proposed_join_name(const std::string& ext);

// The chosen output with surrounding blanks removed and the format extension
// appended when it does not end with it (ignoring case); "" stays "".
std::string join_output_path(const std::string& chosen, const std::string& ext);

// The file names (without folders) in joining order, separated by ", ",
// each line break in a name as a blank.
std::string join_order_text(const std::vector<std::string>& paths);

// Whether a concat list can name `path`: the list is read line by line, so
// a line feed or carriage return in a name would cut its entry in two. Such
// a file is handed to ffmpeg under a safe name of its own (a link in the
// private temporary folder).
bool concat_can_name(const std::string& path);

// The names a concat list gives `inputs`, in order: each as it is when the
// list can name it, else a symbolic link to it at `fresh(extension)` (the
// link's path is added to *links). No value when a link cannot be made;
// the links made so far are then in *links for removal.
std::optional<std::vector<std::string>> concat_names(const std::vector<std::string>& inputs,
                                                     const std::function<std::string(const std::string&)>& fresh,
                                                     std::vector<std::string>* links);

// Where the join of several files is written before it is renamed over the
// chosen output: beside it, so the rename never crosses file systems.
std::string join_temp_output(const std::string& output);

}  // namespace join
