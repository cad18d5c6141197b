/*
 * Builds the ffmpeg arguments and filter strings for effects, loudness correction and speed
 * changes, and reads loudnorm's printed numbers back. It runs no process and keeps no state
 * between calls: the caller runs each command and passes its output in as err. For loudness the
 * JSON block is cut out of that text, parsed, checked against loudnorm's ranges and turned into a
 * second-pass chain. Once the result has been measured, loudness_plan decides whether it is good,
 * can be reached by a plain gain or can't be reached, and gain_chain builds that gain.
 */
#include "audio/effect_recipes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>

#include <nlohmann/json.hpp>

#include "editing/cut_recipes.hpp"
#include "media/args.hpp"
#include "media/encoding.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"

namespace audio {

namespace {
using media::append;

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A plain decimal number as loudnorm prints it: an optional sign, digits,
// an optional fraction. Nothing that could end an option or a filter.
std::optional<double> plain_number(const std::string& s) {
    static const std::regex re(R"(^[+-]?[0-9]+(\.[0-9]+)?$)");
    if (!std::regex_match(s, re)) return std::nullopt;
    double v = 0;
    // from_chars takes a minus but no plus, so a leading plus is stepped over.
    const char* b = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(b, s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Both bounds are included. Text that isn't a plain number, such as "N/A" or "-inf", counts as
// outside.
bool within(const std::string& s, double lo, double hi) {
    auto v = plain_number(s);
    return v && *v >= lo && *v <= hi;
}

// input_i as a number; "inf" and "-inf" count as numbers.
std::optional<double> loudness_number(const std::string& s) {
    if (s == "-inf") return -INFINITY;
    if (s == "inf" || s == "+inf") return INFINITY;
    return plain_number(s);
}
}  // namespace

// ---- the effect runner -----------------------------------------------------

Args fx_encoder_args(const std::string& ext, const Args& own) {
    // The file's own encoder wins only for sound files. Below, .webm and .vob come before the
    // general video line, which would give them AAC.
    if (!own.empty() && !is_video_container_ext(ext)) return own;
    if (ext == ".webm") return {"-c:a", "libvorbis", "-q:a", "4"};
    if (ext == ".vob") return {"-c:a", "ac3", "-b:a", "192k"};
    if (is_video_container_ext(ext)) return {"-c:a", "aac", "-b:a", "256k"};
    if (ext == ".mp3") return {"-c:a", "libmp3lame", "-q:a", "2"};
    if (ext == ".wav") return {"-c:a", "pcm_s16le"};
    if (ext == ".flac") return {"-c:a", "flac"};
    if (ext == ".ogg" || ext == ".oga") return {"-c:a", "libvorbis", "-q:a", "4"};
    // Ogg Opus takes Opus alone, AIFF big-endian PCM, ASF WMA.
    if (ext == ".opus") return {"-c:a", "libopus", "-b:a", "160k"};
    if (ext == ".aiff") return {"-c:a", "pcm_s16be"};
    if (ext == ".wma") return {"-c:a", "wmav2", "-b:a", "192k"};
    return {"-c:a", "aac", "-b:a", "256k"};
}

// A rest of FX_EDGE or less at either end is not worth a piece of its own and is filtered with the
// stretch. An unknown duration (0) gives no part after.
FxParts fx_parts(double in, double out, double duration) {
    FxParts p;
    p.before = in > FX_EDGE;
    p.after = duration > 0 && out < duration - FX_EDGE;
    return p;
}

// Cuts the sound into up to three pieces, filters the middle one and joins them. With in 2, out 5
// and a duration of 10, the pieces are 0–2, 2–5 filtered and 5 to the end. asetpts sets each piece
// back to time zero, so a filter with a start time counts from the start of the stretch.
std::string fx_filter_graph(double in, double out, double duration, const std::string& filter) {
    const auto parts = fx_parts(in, out, duration);
    const std::string i = num_text(in), o = num_text(out);
    const std::string pre = "[0:a]atrim=0:" + i + ",asetpts=PTS-STARTPTS[apre];";
    const std::string seg = "[0:a]atrim=" + i + ":" + o + ",asetpts=PTS-STARTPTS," + filter + "[aseg];";
    const std::string post = "[0:a]atrim=" + o + ",asetpts=PTS-STARTPTS[apost];";
    if (parts.before && parts.after) return pre + seg + post + "[apre][aseg][apost]concat=n=3:v=0:a=1[aout]";
    if (parts.before) return pre + seg + "[apre][aseg]concat=n=2:v=0:a=1[aout]";
    if (parts.after) return seg + post + "[aseg][apost]concat=n=2:v=0:a=1[aout]";
    // Neither end has a rest, so the whole stream is filtered without a cut.
    return "[0:a]" + filter + "[aout]";
}

Args fx_args(const std::string& src, const std::string& graph, bool video, const Args& encoder,
             const std::string& out) {
    Args a{"-y", "-i", src, "-filter_complex", graph};
    if (video) {
        // The question mark lets a container without a picture stream through instead of failing.
        // The picture is copied, not encoded again.
        append(a, {"-map", "0:v?", "-map", "[aout]", "-c:v", "copy", "-map_metadata", "0"});
    } else {
        // A filtered sound takes no tags of its own: the file's and the
        // stream's are handed on, and a cover picture with them.
        append(a, {"-map", "[aout]"});
        append(a, editing::keep_cover_args(0, platform::path_ext(out)));
        append(a, editing::keep_tags_args(0));
    }
    // Codec options apply to the output that follows them, so they have to stand before the file
    // name.
    append(a, encoder);
    a.push_back(out);
    return a;
}

// Blanks and ellipses are taken off the end in turn until neither is left, so "Bass boost … "
// becomes "Bass boost". The ellipsis takes several bytes in UTF-8 and is compared and erased as a
// whole.
std::string strip_ellipsis(const std::string& title) {
    static const std::string ell = "…";
    std::string s = title;
    for (;;) {
        if (s.size() >= ell.size() && s.compare(s.size() - ell.size(), ell.size(), ell) == 0) {
            s.erase(s.size() - ell.size());
        } else if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
            s.pop_back();
        } else {
            break;
        }
    }
    size_t a = s.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a);
}

// st=0 fits because fx_filter_graph restarts the time of the stretch; a length of 5 gives d=5.000.
std::string fade_out_filter(double length) { return "afade=t=out:st=0:d=" + fixed(length, 3) + ":curve=qsin"; }
std::string fade_in_filter(double length) { return "afade=t=in:st=0:d=" + fixed(length, 3) + ":curve=qsin"; }

// ---- loudness analysis -----------------------------------------------------

namespace {
// The stretch start..end cut inside the filter chain, as the effect pass cuts
// it. A "-ss"/"-t" after the input would trim only what the filters put out:
// they would see, and loudnorm would measure, everything from the file's
// start to the stretch's end.
std::string stretch(double start, double end) {
    if (end <= start) return "";  // the length is unknown: all of it
    // The trailing comma lets the callers put the next filter straight behind it, and an empty
    // string works there too.
    return "atrim=" + num_text(start) + ":" + num_text(end) + ",asetpts=PTS-STARTPTS,";
}
}  // namespace

Args auto_fix_analysis_args(const std::string& src, double start, double end) {
    return {"-y", "-i", src, "-af", stretch(start, end) + "loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json",
            "-f", "null", "-"};
}

// Serves both for the source before normalizing and for a finished result. The null output writes
// no file: only the JSON that loudnorm prints is of interest.
Args normalize_analysis_args(const std::string& src, double start, double end) {
    return {"-y", "-i", src, "-af", stretch(start, end) + "loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json",
            "-f", "null", "-"};
}

// Returns the first pair of braces with something between them; an empty "{}" is passed over. The
// block ends at the nearest closing brace, which is enough for loudnorm's flat object but would
// cut a nested one short.
std::optional<std::string> loudnorm_json_block(const std::string& err) {
    auto open = err.find('{');
    while (open != std::string::npos) {
        auto close = err.find('}', open + 1);
        if (close == std::string::npos) return std::nullopt;
        // At least one character that is not a closing brace between them.
        if (close > open + 1) return err.substr(open, close - open + 1);
        open = err.find('{', close + 1);
    }
    return std::nullopt;
}

std::optional<LoudnormValues> parse_loudnorm_json(const std::string& block) {
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(block, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto text_of = [&](const char* key, const char* missing) -> std::string {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return missing;
        if (it->is_string()) return it->get<std::string>();
        return it->dump();
    };
    LoudnormValues v;
    v.input_i = text_of("input_i", "N/A");
    v.input_lra = text_of("input_lra", "N/A");
    v.input_tp = text_of("input_tp", "N/A");
    v.input_thresh = text_of("input_thresh", "N/A");
    v.target_offset = text_of("target_offset", "0");
    return v;
}

// These strings are pasted into a filter as they are, so each must be a plain number within its
// range. An input_i of "-23.4" passes; "-inf" from silence does not.
bool measured_usable(const LoudnormValues& v) {
    // The ranges of loudnorm's measured_* and offset options.
    return within(v.input_i, -99, 0) && within(v.input_lra, 0, 99) && within(v.input_tp, -99, 99) &&
           within(v.input_thresh, -99, 0) && within(v.target_offset, -99, 99);
}

// Expects values that measured_usable has accepted, because nothing is checked or escaped here.
// With the measurements given, linear=true asks loudnorm for one even gain instead of a changing
// one.
std::string measured_chain(const LoudnormValues& v) {
    return "loudnorm=I=-16:TP=-1.5:LRA=11:measured_I=" + v.input_i + ":measured_LRA=" + v.input_lra +
           ":measured_TP=" + v.input_tp + ":measured_thresh=" + v.input_thresh + ":offset=" + v.target_offset +
           ":linear=true";
}

// Either chain or filters is filled in, not both. The three early returns keep the standard chain;
// a usable measurement clears it and names filters, behind which the caller must measure again.
AutoFixPlan auto_fix_plan(const std::string& err) {
    AutoFixPlan p;
    p.chain = LOUDNORM_STANDARD_CHAIN;
    auto block = loudnorm_json_block(err);
    if (!block) {
        p.decision = AutoFixDecision::NoBlock;
        return p;
    }
    p.values = parse_loudnorm_json(*block);
    if (!p.values) {
        p.decision = AutoFixDecision::BadJson;
        return p;
    }
    auto i = loudness_number(p.values->input_i);
    // loudness_number lets infinity through, but measured_usable does not, so the comparisons
    // below see finite values only.
    if (!i || !measured_usable(*p.values)) {
        p.decision = AutoFixDecision::NotANumber;
        return p;
    }
    // The limits themselves count as Fine: -30 and -8 go there, -30.1 is Quiet and -7.9 is Loud.
    if (*i < -30) {
        p.decision = AutoFixDecision::Quiet;
        p.filters = AUTO_FIX_QUIET_FILTERS;
    } else if (*i > -8) {
        p.decision = AutoFixDecision::Loud;
        p.filters = AUTO_FIX_LOUD_FILTERS;
    } else {
        p.decision = AutoFixDecision::Fine;
        p.filters = AUTO_FIX_FINE_FILTERS;
    }
    p.chain.clear();
    return p;
}

// loudnorm stands behind the filters and so measures what they put out. -vn keeps a picture stream
// out of the measurement run.
Args auto_fix_measure_args(const std::string& src, double start, double end, const std::string& filters) {
    return {"-y", "-i", src, "-vn", "-af",
            stretch(start, end) + filters + ",loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json", "-f", "null", "-"};
}

// err must come from auto_fix_measure_args with the same filters; numbers taken from the bare
// source would not fit the signal that loudnorm gets here.
std::string auto_fix_chain(const std::string& filters, const std::string& err) {
    return filters + "," + normalize_chain(err);
}

std::string normalize_chain(const std::string& err, std::optional<LoudnormValues>* values) {
    auto block = loudnorm_json_block(err);
    if (!block) return LOUDNORM_ONE_PASS;
    auto v = parse_loudnorm_json(*block);
    if (!v) return LOUDNORM_ONE_PASS;
    // Handed out before the usability check, so a caller may receive values together with the
    // one-pass chain.
    if (values) *values = v;
    if (!measured_usable(*v)) return LOUDNORM_ONE_PASS;
    return measured_chain(*v);
}

std::optional<int> input_sample_rate(const std::string& err) {
    // Only the description of the input, not the output's 192 kHz.
    const std::string head = err.substr(0, err.find("Output #"));
    // Takes the first sound stream listed: "Stream #0:1: Audio: aac, 44100 Hz" gives 44100. At
    // most six digits match, so stoi can't overflow.
    static const std::regex re(R"(Stream #0:[^\n]*?: Audio: [^\n]*?, ([0-9]{3,6}) Hz)");
    std::smatch m;
    if (!std::regex_search(head, m, re)) return std::nullopt;
    return std::stoi(m[1].str());
}

// aformat has to come last, behind loudnorm, to bring its higher rate back to that of the source.
// Without a known rate the chain stays as it is.
std::string keep_sample_rate(const std::string& chain, std::optional<int> rate) {
    if (!rate) return chain;
    return chain + ",aformat=sample_rates=" + std::to_string(*rate);
}

// ---- the check of a loudness command's result ------------------------------

std::optional<double> measured_loudness(const std::string& err) {
    auto block = loudnorm_json_block(err);
    if (!block) return std::nullopt;
    auto v = parse_loudnorm_json(*block);
    if (!v) return std::nullopt;
    // Silence comes back as minus infinity, not as an empty value; loudness_reached turns down
    // both.
    return loudness_number(v->input_i);
}

bool loudness_reached(std::optional<double> i) {
    return i && std::isfinite(*i) && std::fabs(*i - LOUDNESS_TARGET) <= LOUDNESS_TOLERANCE;
}

// Works out whether a plain gain on the source can do what loudnorm missed. The gain is the
// smaller of what the target needs and what the peak allows. With a target of -16 and a source at
// -24 the need is 8 dB; if the peak allows only 5, reachable is -19.
LoudnessPlan loudness_plan(std::optional<double> result_i, const std::optional<LoudnormValues>& source) {
    LoudnessPlan p;
    if (loudness_reached(result_i)) {
        p.kind = LoudnessPlan::Kind::Reached;
        return p;
    }
    if (!source) return p;
    auto i = plain_number(source->input_i);
    auto tp = plain_number(source->input_tp);
    if (!i || !tp) return p;  // silence ("-inf") has no gain to reach anything
    // The second figure lets the peak rise above the ceiling by LOUDNESS_MAX_LIMITING, the share
    // left to the limiter.
    const double gain = std::min(LOUDNESS_TARGET - *i, LOUDNESS_PEAK_CEILING + LOUDNESS_MAX_LIMITING - *tp);
    p.reachable = *i + gain;
    // The plan keeps its initial kind, but reachable is already set, so the message to the user
    // can name it.
    if (!loudness_reached(p.reachable)) return p;
    p.kind = LoudnessPlan::Kind::Gain;
    p.gain_db = gain;
    // The limiter is added only if the raised peak would pass the ceiling.
    p.limiter = *tp + gain > LOUDNESS_PEAK_CEILING;
    return p;
}

std::string gain_filter(double db) { return "volume=" + fixed(db, 2) + "dB"; }

std::string loudness_text(double i) { return fixed(i, 1); }

// The order matters: the earlier filters come first, since the source was measured behind them,
// then the gain, then the limiter that catches the raised peaks, and the sample rate last.
std::string gain_chain(const LoudnessCheck& c, const LoudnessPlan& plan) {
    std::string g = gain_filter(plan.gain_db);
    if (plan.limiter) g += std::string(",") + LOUDNESS_LIMITER;
    return keep_sample_rate(c.pre.empty() ? g : c.pre + "," + g, c.rate);
}

// ---- speed change ------------------------------------------------------------

SpeedParts speed_parts(double in, double out, double duration) {
    // The same idea as fx_parts with an edge of its own: a rest no longer than SPEED_EDGE gets no
    // separate piece.
    SpeedParts p;
    p.before = in > SPEED_EDGE;
    p.after = duration != 0.0 && out < duration - SPEED_EDGE;
    return p;
}

std::string atempo_filter(double factor) { return "atempo=" + num_text(factor); }

// Faster means smaller timestamps: a factor of 2 gives 0.500000*PTS. The factor must not be zero.
std::string speed_pts(double factor) { return fixed(1.0 / factor, 6) + "*PTS"; }

// The comparison is exact, so ext must be in lower case with its dot. An extension not listed here
// is handled as video by the codec functions below.
bool speed_is_audio(const std::string& ext) {
    return ext == ".aac" || ext == ".m4a" || ext == ".mp3" || ext == ".ogg" || ext == ".wav" || ext == ".flac" ||
           ext == ".oga" || ext == ".opus" || ext == ".aiff" || ext == ".wma";
}

Args speed_segment_codec(const std::string& ext, const Args& own) {
    // WebM takes VP9 and Vorbis, never H.264 or AAC.
    if (ext == ".webm") return {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1", "-c:a", "libvorbis", "-q:a", "4"};
    if (!speed_is_audio(ext)) return {"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a", "aac", "-b:a", "256k"};
    return fx_encoder_args(ext, own);
}

// The pieces already hold encoded pictures, so joining copies them and encodes only the sound.
Args speed_join_codec(const std::string& ext, const Args& own) {
    if (ext == ".webm") return {"-c:v", "copy", "-c:a", "libvorbis", "-q:a", "4"};
    if (!speed_is_audio(ext)) return {"-c:v", "copy", "-c:a", "aac", "-b:a", "256k"};
    return fx_encoder_args(ext, own);
}

SpeedVideoPieces speed_video_pieces(const std::string& ext) {
    // Pieces of these two carry uncompressed sound in a .mov, so the sound is not put through AAC
    // once per piece; speed_join_codec encodes it at the join.
    if (ext == ".mp4" || ext == ".mov") {
        return {".mov", {"-c:v", "copy", "-c:a", "pcm_f32le"},
                {"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a", "pcm_f32le"}};
    }
    return {ext, {"-c", "copy"}, speed_segment_codec(ext)};
}

// The limits before -i count source time, the -t after the filters counts output time. From 10 to
// 20 at a factor of 2, ten seconds are read and five written. With video, picture and sound are
// changed by the same factor and both streams must exist.
Args speed_middle_args(const std::string& src, double in, double out, double factor, bool video,
                       const Args& codec, const std::string& piece) {
    Args a{"-y", "-ss", num_text(in), "-t", duration_arg(in, out), "-i", src};
    if (video) {
        append(a, {"-filter_complex", "[0:v]setpts=" + speed_pts(factor) + "[v];[0:a]" + atempo_filter(factor) + "[a]",
                   "-map", "[v]", "-map", "[a]", "-t", num_text((out - in) / factor)});
    } else {
        append(a, {"-af", atempo_filter(factor)});
    }
    append(a, codec);
    a.push_back(piece);
    return a;
}

}  // namespace audio
