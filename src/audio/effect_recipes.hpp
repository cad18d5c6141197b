#pragma once
// Argument lists, filter graphs and decision rules of the audio effects and
// of the speed change. Plain functions without wxWidgets.
#include <optional>
#include <string>
#include <vector>

namespace audio {

using Args = std::vector<std::string>;

// ---- the effect runner -----------------------------------------------------

// A selection that starts within this of the start has no part before it;
// one that ends within this of the end has no part after it.
inline constexpr double FX_EDGE = 0.01;

// The audio encoder of a re-encoded working copy of the lower-cased
// extension `ext`: AAC 256k in the video containers, LAME at quality 2 for
// MP3, 16-bit PCM for WAV, FLAC for FLAC and Vorbis for Ogg (those two
// containers take no AAC), AAC 256k for the rest. A sound file whose own
// encoder `own` is known (same_format_encoder: the same PCM codec, FLAC with
// the same bits per sample, …) is written with that instead, so an effect
// keeps its format and bit depth.
Args fx_encoder_args(const std::string& ext, const Args& own = {});

struct FxParts {
    bool before = false;
    bool after = false;
};
// `duration` 0 means unknown: then there is no part after.
FxParts fx_parts(double in, double out, double duration);

// The "-filter_complex" value that filters only in..out and joins the
// untouched parts around it, so the length never changes.
std::string fx_filter_graph(double in, double out, double duration, const std::string& filter);

// The one pass of an effect. In a video container the picture streams are
// copied; their mapping is optional, so a container with sound alone (a
// voice memo in an MP4) works too. The file's tags (its creation time
// among them) stay, and so do a sound stream's tags and a cover picture.
Args fx_args(const std::string& src, const std::string& graph, bool video, const Args& encoder,
             const std::string& out);

// A title without its trailing "…" and blanks (the undo description).
std::string strip_ellipsis(const std::string& title);

// Fades over the whole selection of `length` seconds (three decimals).
std::string fade_out_filter(double length);
std::string fade_in_filter(double length);

inline constexpr const char* DECLICK_FILTER = "adeclick,adeclip";
inline constexpr const char* BASSBOOST_FILTER = "equalizer=f=80:width_type=o:width=2:g=6";
inline constexpr const char* COMPRESS_FILTER = "acompressor=threshold=-18dB:ratio=4:attack=5:release=50:makeup=2";
inline constexpr const char* STEREO_TO_MONO_FILTER = "pan=mono|c0=0.5*c0+0.5*c1";
inline constexpr const char* MONO_TO_STEREO_FILTER = "pan=stereo|c0=c0|c1=c0";
inline constexpr const char* DENOISE_LIGHT_FILTER = "highpass=f=80,anlmdn=s=3:p=0.002:r=0.02";
inline constexpr const char* DENOISE_STRONG_FILTER = "highpass=f=80,afftdn=nf=-40:nr=0.70";

// ---- loudness analysis -----------------------------------------------------

inline constexpr const char* LOUDNORM_ONE_PASS = "loudnorm=I=-16:TP=-1.5:LRA=11";
inline constexpr const char* LOUDNORM_STANDARD_CHAIN = "loudnorm=I=-16:TP=-1.5:LRA=11,afftdn=nf=-30";

// The measuring pass of automatic repair over start..end (the stretch cut
// inside the filter chain, so loudnorm measures it alone).
Args auto_fix_analysis_args(const std::string& src, double start, double end);
// The measuring pass of normalization over start..end.
Args normalize_analysis_args(const std::string& src, double start, double end);

// The first "{…}" block of the analysis output (line breaks included).
std::optional<std::string> loudnorm_json_block(const std::string& err);

// The values of the first pass, as the texts it printed ("N/A" or "0"
// where missing).
struct LoudnormValues {
    std::string input_i = "N/A";
    std::string input_lra = "N/A";
    std::string input_tp = "N/A";
    std::string input_thresh = "N/A";
    std::string target_offset = "0";
};
// No value when the block is not a JSON object.
std::optional<LoudnormValues> parse_loudnorm_json(const std::string& block);

// True when every value is a plain finite number inside the range that
// loudnorm's second pass accepts. The texts go into a filter graph, so
// nothing else may pass; and silence measures "-inf", which that pass
// refuses.
bool measured_usable(const LoudnormValues& v);

// The second pass of two-pass loudnorm with the first pass's measurements.
std::string measured_chain(const LoudnormValues& v);

// Which row automatic repair takes.
enum class AutoFixDecision {
    NoBlock,     // no JSON block: standard chain
    BadJson,     // the block does not parse: standard chain
    Quiet,       // below -30 LUFS
    Loud,        // above -8 LUFS
    Fine,        // -30 to -8 LUFS, both included
    NotANumber,  // input_i is no usable number: standard chain
};

inline constexpr const char* AUTO_FIX_QUIET_FILTERS = "dynaudnorm=f=150:g=15,afftdn=nf=-30";
inline constexpr const char* AUTO_FIX_LOUD_FILTERS = "acompressor=threshold=-18dB:ratio=4:attack=5:release=50:makeup=2";
inline constexpr const char* AUTO_FIX_FINE_FILTERS = "afftdn=nf=-20";

struct AutoFixPlan {
    AutoFixDecision decision = AutoFixDecision::NoBlock;
    std::optional<LoudnormValues> values;  // when the block parsed
    // The row's own filters (boost, compression, noise). They change the
    // loudness, so they run first and loudnorm comes last, set by a second
    // measurement taken after them. Empty for the standard chain.
    std::string filters;
    std::string chain;  // the standard chain when `filters` is empty
};
AutoFixPlan auto_fix_plan(const std::string& err);

// The second measuring pass over start..end: the row's filters, then
// loudnorm measuring what they give.
Args auto_fix_measure_args(const std::string& src, double start, double end, const std::string& filters);

// The row's filters followed by loudnorm's second pass with what the second
// measurement found; one-pass loudnorm when it found nothing usable.
std::string auto_fix_chain(const std::string& filters, const std::string& err);

// Normalization's chain: the measured second pass when the output holds a
// usable block, else one-pass loudnorm. `values` gets what was read.
std::string normalize_chain(const std::string& err, std::optional<LoudnormValues>* values = nullptr);

// loudnorm works at 192 kHz and hands that rate on: a WAV or FLAC result
// would come out at four times its size, an MP3 or M4A at another rate. The
// analysis output names the input's rate ("Audio: pcm_s16le, 44100 Hz,
// stereo"); the chain then ends by asking for that rate, which the graph's
// own resampler provides (an explicit aresample cannot pick a channel layout
// when the file declares none). The chain is unchanged when the output names
// no rate.
std::optional<int> input_sample_rate(const std::string& err);
std::string keep_sample_rate(const std::string& chain, std::optional<int> rate);

// ---- the check of a loudness command's result ------------------------------

// loudnorm's target and what a result may miss it by.
inline constexpr double LOUDNESS_TARGET = -16.0;
inline constexpr double LOUDNESS_TOLERANCE = 1.0;
// The highest true peak a gain may lead to (loudnorm's own TP), and how far
// a limiter may hold peaks down beyond it: speech has peaks far above its
// loudness, and a few dB of limiting keep them whole and unclipped.
inline constexpr double LOUDNESS_PEAK_CEILING = -1.5;
inline constexpr double LOUDNESS_MAX_LIMITING = 6.0;
// The limiter at the ceiling (10^(-1.5/20) as alimiter's linear level), its
// delay compensated so that the stretch stays in place.
inline constexpr const char* LOUDNESS_LIMITER = "alimiter=limit=0.841:attack=5:release=50:level=disabled:latency=1";

// The integrated loudness that an analysis printed ("input_i" of the first
// block); "-inf" for silence; nothing when there is no number.
std::optional<double> measured_loudness(const std::string& err);

// What follows the measurement of a result. loudnorm misses its target on
// short input (under about 3 s it works in its dynamic mode and comes out
// far quieter): the stretch is then made again from the source with the
// gain that the source's measurement asks for. Peaks it would raise above
// the ceiling go through the limiter; a gain that would need more than
// LOUDNESS_MAX_LIMITING of it is cut down to that, and when what remains
// cannot come within the tolerance the gain is not applied at all.
struct LoudnessPlan {
    enum class Kind {
        Reached,      // the result is within the tolerance
        Gain,         // make it again with `gain_db`
        Unreachable,  // neither way reaches the target
    } kind = Kind::Unreachable;
    double gain_db = 0.0;
    bool limiter = false;             // peaks go through LOUDNESS_LIMITER
    std::optional<double> reachable;  // what the gain would reach
};
LoudnessPlan loudness_plan(std::optional<double> result_i, const std::optional<LoudnormValues>& source);

// "volume=3.25dB" (two decimals).
std::string gain_filter(double db);

// Whether `i` is within the tolerance of the target.
bool loudness_reached(std::optional<double> i);

// "-18.3": a loudness for a message, one decimal.
std::string loudness_text(double i);

// What a loudness command's result is checked with: the stretch, the
// filters that run before loudnorm (automatic repair's row, "" otherwise),
// what the source measured going into loudnorm, and the rate to keep.
struct LoudnessCheck {
    double start = 0.0, end = 0.0;
    std::string pre;
    std::optional<LoudnormValues> source;
    std::optional<int> rate;
};

// The gain pass's filters: the row's filters, the gain, the limiter when the
// plan asks for it, the kept rate.
std::string gain_chain(const LoudnessCheck& c, const LoudnessPlan& plan);

// ---- speed change ------------------------------------------------------------

// A selection that starts more than this after the start has a part before
// it; one that ends more than this before the end has a part after it.
inline constexpr double SPEED_EDGE = 0.1;

struct SpeedParts {
    bool before = false;
    bool after = false;
};
SpeedParts speed_parts(double in, double out, double duration);

// "atempo=1.5"
std::string atempo_filter(double factor);
// "0.666667*PTS": 1 / factor with six decimals.
std::string speed_pts(double factor);

// The working copy counts as sound for the speed change when its lower-cased
// extension is one of ".aac", ".m4a", ".mp3", ".ogg", ".wav", ".flac", ".oga",
// ".opus", ".aiff", ".wma" (any other file is probed).
bool speed_is_audio(const std::string& ext);

// Encoder of the sped-up piece (and, on video, of the part after when there
// is no part before).
Args speed_segment_codec(const std::string& ext, const Args& own = {});
// Encoder of the join.
Args speed_join_codec(const std::string& ext, const Args& own = {});

// How the pieces of a spliced speed change on a picture file are written.
// Pieces of the MP4 family are MOV files with PCM sound: AAC pieces each end
// on a whole 1024-sample frame, the join adds those tails up and the result
// comes out longer than the pieces' sum; PCM joins to the sample and the join
// encodes the sound once. Other containers keep their own suffix and codecs.
struct SpeedVideoPieces {
    std::string ext;  // suffix of the piece files
    Args before;      // the part before: the picture copied
    Args segment;     // the sped-up piece and the part after: the picture encoded
};
SpeedVideoPieces speed_video_pieces(const std::string& ext);

// The sped-up selection. The length limit stands before the input, so only
// in..out is read and the piece lasts (out - in) / factor. On video the
// output is limited to that length as well: the encoder keeps the input's
// frame rate and otherwise pads the picture past the sound by the last
// frames' unscaled durations, and the join would carry that on.
Args speed_middle_args(const std::string& src, double in, double out, double factor, bool video,
                       const Args& codec, const std::string& piece);

}  // namespace audio
