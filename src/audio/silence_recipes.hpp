#pragma once
// FFmpeg argument lists, output parsers and decision rules of the silence
// commands: trimming the silent edges, inserting a pause at the cursor and
// removing the pauses of the whole file. Plain functions without wxWidgets.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace audio {

using Args = std::vector<std::string>;
using Range = std::pair<double, double>;  // (start, end) in seconds

// ---- the pause-length slider: v / 100 seconds ----------------------------
inline constexpr int PAUSE_SLIDER_MIN = 1;
inline constexpr int PAUSE_SLIDER_MAX = 6000;
inline constexpr int PAUSE_SLIDER_DEFAULT = 100;
double slider_seconds(int v);
// "500 milisekundi" below 100, "1.50 sekundi" from 100 on; the caller passes
// the unit words of the current language.
std::string slider_value_words(int v, const std::string& ms_word = "milisekundi",
                               const std::string& s_word = "sekundi");
// Two decimals, a point as separator ("1.00", "60.00").
std::string two_decimals(double x);

// ---- silencedetect output -------------------------------------------------
// Numbers after `key` (for example "silence_start:") in output order.
// `strict`: exactly one blank after the colon and digits, points, "e" and
// "+" (the edge trim's reading); otherwise any blanks and digits and points
// only, so a value printed with a minus sign is skipped.
std::vector<double> silence_numbers(const std::string& output, const std::string& key, bool strict);

// ---- edge-silence trim ---------------------------------------------------
// The detection run: -50 dB, 0.2 s.
Args edge_detect_args(const std::string& src);

struct EdgeTrim {
    double start = 0.0;
    double end = 0.0;
};
// A leading silence starts before 0.1 s; its end is the new start. A
// trailing silence starts within the last 4 s and reaches the end of the
// file (it has no end printed, or one within END_REACH of `duration`): its
// start is the new end. A pause near the end that sound follows is kept.
inline constexpr double END_REACH = 0.25;
EdgeTrim edge_trim_points(const std::vector<double>& starts, const std::vector<double>& ends, double duration);
// Nothing worth cutting: the kept length is 0.1 s or less, or both edges
// are within 0.05 s of the ends.
bool edge_trim_nothing(const EdgeTrim& p, double duration);
// The cut. Sound: "-y" "-accurate_seek" "-i" src "-ss" start "-t" kept, the
// seek after the input; video: "-y" "-ss" start "-i" src "-t" kept.
Args edge_cut_args(const std::string& src, const EdgeTrim& p, bool audio_file, const Args& codec,
                   const std::string& result);
// Seconds cut at the start (no value when none) and at the end, for the report.
std::optional<double> edge_cut_start(const EdgeTrim& p);
std::optional<double> edge_cut_end(const EdgeTrim& p, double duration);
// One decimal ("1.5").
std::string one_decimal(double x);

// ---- silence insertion -----------------------------------------------------
struct SoundParams {
    std::string rate = "44100";
    std::string layout = "stereo";
    std::string sample_fmt;  // "" when unknown
    std::string codec;       // "" when unknown
};
struct PictureParams {
    std::string width = "1280";
    std::string height = "720";
    std::string rate = "30/1";
};
// The probes' argument lists (without the executable).
Args sound_probe_args(const std::string& src);
Args picture_probe_args(const std::string& src);
// Reading the probes' output; what is not usable keeps the default. The
// sound probe prints "key=value" lines (codec, sample format, rate, channels
// and layout): a pause joins the track only in its very format.
SoundParams parse_sound_probe(const std::string& output);
PictureParams parse_picture_probe(const std::string& output);

// The encoder of a pause in a sound file of extension `ext`: `codec`, but a
// WAV keeps its own PCM format and a FLAC its sample format.
Args pause_codec(const std::string& ext, const SoundParams& s, const Args& codec);
// The pause in a sound file: digital silence in the working copy's own
// encoding (`codec`), sample rate and channel layout, so the pieces join
// as one stream.
Args pause_audio_args(const SoundParams& s, double length, const Args& codec, const std::string& pause);
// The pause in a video: a black picture of the video's size and frame rate
// with silent sound.
Args pause_video_args(const SoundParams& s, const PictureParams& p, double length, const Args& codec,
                      const std::string& pause);

// The pause put into a sound file in one run: the track's samples before
// sample `at`, `pause` samples of digital silence in the track's own rate
// and layout, then (with `after`) the rest of the track, written again by
// `encoder` (the working copy's own) with the tags and cover of `src`. Every
// sample of the track stays and the pause has exactly its length.
Args pause_insert_args(const std::string& src, const SoundParams& s, long long at, bool after, long long pause,
                       const Args& encoder, const std::string& result);
// The join of copied sound pieces (after the concat list as input 0): their
// sound, with the tags and the cover picture of `src`, which the list does
// not carry.
Args pause_join_codec(const std::string& src, const std::string& ext);

// ---- silence removal -------------------------------------------------------
inline constexpr double MIN_SEG = 0.5;
// "silencedetect=noise=-50dB:d={d}".
std::string removal_filter(double min_pause);
Args removal_detect_args(const std::string& src, double min_pause);
// The n-th start paired with the n-th end.
std::vector<Range> pair_pauses(const std::vector<double>& starts, const std::vector<double>& ends);
// The sounding stretches between the pauses that last more than MIN_SEG.
std::vector<Range> kept_between_pauses(const std::vector<Range>& pauses, double duration);

}  // namespace audio
