/*
 * Turns cut positions into FFmpeg argument lists and makes the small numeric decisions behind
 * them, without running anything or keeping state. For a deletion, delete_plan decides which sides
 * survive, kept_ranges turns them into ranges, and these feed either one filtering pass or the
 * entries of a concat list. For sound cut to the sample, sample_at converts seconds,
 * sample_stretches_graph writes the filter graph and sample_stretches_args wraps it in a full
 * command. Order within a list matters: FFmpeg applies options to the next file named, so input
 * options precede their "-i" and the result path comes last.
 */
#include "editing/cut_recipes.hpp"

#include <cmath>
#include <filesystem>

#include "media/args.hpp"
#include "media/encoding.hpp"
#include "media/texts.hpp"

namespace editing {

namespace {
using media::append;
}  // namespace

// A mark at 0.15 becomes 0.0, while one at 0.25 stays.
double snap_mark_in(double pos) { return pos <= MARKER_EDGE_EPS ? 0.0 : pos; }

// Without a known, non-zero duration the mark is left alone. With 60 s, 59.9 becomes 60, and so
// does a mark past the end, as the difference is then negative.
double snap_mark_out(double pos, std::optional<double> duration) {
    if (duration && *duration != 0.0 && *duration - pos <= MARKER_EDGE_EPS) return *duration;
    return pos;
}

// Reversed marks give a negative length and so count as too short as well.
bool trim_too_short(double in, double out) { return out - in < MIN_TRIM; }

Args audio_copy_args(const std::string& ext) {
    if (ext == ".flac") return {"-vn", "-c:a", "flac"};
    return {"-vn", "-c:a", "copy"};
}

// "-t" takes a length, not an end time: 10 to 25 passes 15. "make_zero" shifts the timestamps so
// that the result starts at 0.
Args trim_args(const std::string& src, double in, double out, const Args& codec, const std::string& result) {
    Args a{"-y", "-i", src, "-ss", num_text(in), "-t", num_text(out - in), "-avoid_negative_ts", "make_zero"};
    append(a, codec);
    a.push_back(result);
    return a;
}

// In a 60 s file, deleting 0.05 to 30 keeps just the part after, as the 0.05 s in front is under
// the margin. With an unknown duration, after stays false.
DeletePlan delete_plan(double in, double out, double duration) {
    DeletePlan p;
    p.before = in > EDGE_PIECE;
    p.after = duration > 0 && out < duration - EDGE_PIECE;
    return p;
}

Args part_before_args(const std::string& src, double in, const Args& codec, const std::string& out) {
    Args a{"-y", "-i", src, "-t", num_text(in)};
    append(a, codec);
    a.push_back(out);
    return a;
}

// With no "-t" the piece runs to the end of the source, so the duration is not needed.
Args part_after_args(const std::string& src, double from, const Args& codec, const std::string& out) {
    Args a{"-y", "-accurate_seek", "-i", src, "-ss", num_text(from)};
    append(a, codec);
    a.push_back(out);
    return a;
}

// "-safe 0" is needed because the concat demuxer otherwise rejects absolute paths in the list.
Args concat_args(const std::string& list, const Args& codec, const std::string& result) {
    Args a{"-y", "-f", "concat", "-safe", "0", "-i", list};
    append(a, codec);
    a.push_back(result);
    return a;
}

// Deleting 10 to 20 of 60 s gives (0, 10) and (20, 60); a plan that keeps neither side gives an
// empty list.
std::vector<Range> kept_ranges(double in, double out, double duration, const DeletePlan& plan) {
    std::vector<Range> r;
    if (plan.before) r.emplace_back(0.0, in);
    if (plan.after) r.emplace_back(out, duration);
    return r;
}

// between yields 1 or 0, so the sum works as an "or": with 0 to 10 and 20 to 60 kept, a frame at
// 15 evaluates to 0 and is dropped.
std::string between_expr(const std::vector<Range>& ranges) {
    std::string e;
    for (const auto& [a, b] : ranges) {
        if (!e.empty()) e += "+";
        e += "between(t," + num_text(a) + "," + num_text(b) + ")";
    }
    return e;
}

// The quotes keep the commas inside the expression from splitting the filter chain. Renumbering
// the timestamps closes the gaps left by dropped frames, and the shared expression makes picture
// and sound lose the same times.
Args keep_ranges_filter_args(const std::vector<Range>& ranges) {
    std::string e = between_expr(ranges);
    return {"-vf", "select='" + e + "',setpts=N/FRAME_RATE/TB", "-af", "aselect='" + e + "',asetpts=N/SR/TB"};
}

double ranges_length(const std::vector<Range>& ranges) {
    double total = 0.0;
    for (const auto& [a, b] : ranges) total += b - a;
    return total;
}

Args keep_ranges_args(const std::string& src, const std::vector<Range>& ranges, const Args& codec,
                       const std::string& result) {
    // The file's tags, its creation time among them (left out otherwise).
    Args a{"-y", "-i", src};
    append(a, keep_ranges_filter_args(ranges));
    append(a, {"-map_metadata", "0"});
    append(a, codec);
    a.push_back(result);
    return a;
}

Args segment_args(const std::string& src, double in, double out, const Args& codec, const std::string& dest) {
    Args a{"-y", "-i", src, "-ss", num_text(in), "-t", duration_arg(in, out)};
    append(a, codec);
    a.push_back(dest);
    return a;
}

std::vector<ConcatEntry> keep_ranges_entries(const std::string& src, const std::vector<Range>& ranges,
                                             double duration) {
    std::vector<ConcatEntry> out;
    for (const auto& [a, b] : ranges) {
        ConcatEntry e{src, std::nullopt, std::nullopt, std::nullopt};
        if (a > 0.0) e.inpoint = a;
        // An unknown duration keeps the outpoint, since the end cannot be recognised. With 60 s,
        // (0, 10) gets an outpoint alone and (20, 60) an inpoint alone.
        if (duration <= 0.0 || b < duration) e.outpoint = b;
        out.push_back(e);
    }
    return out;
}

long long sample_at(double seconds, int rate) {
    // Written as a negated comparison so that NaN also ends up as 0 and does not reach llround.
    if (!(seconds > 0.0) || rate <= 0) return 0;
    return std::llround(seconds * rate);
}

double frame_edge(double seconds, int frame_samples, int rate, bool end) {
    if (frame_samples <= 0 || rate <= 0 || seconds <= 0.0) return seconds;
    const double frame = static_cast<double>(frame_samples) / rate;
    const double edge = std::round(seconds / frame) * frame;
    const double half = 0.5 / rate;
    return end ? edge - half : edge + half;
}

// Needs at least one stretch, or no [aout] is produced for the caller to map. A single stretch is
// labelled aout directly and needs no concat.
std::string sample_stretches_graph(const std::vector<SampleStretch>& stretches) {
    std::string g, joined;
    for (size_t i = 0; i < stretches.size(); ++i) {
        const auto& s = stretches[i];
        std::string trim;
        if (s.from > 0) trim = "start_sample=" + std::to_string(s.from);
        if (s.to) trim += (trim.empty() ? "" : ":") + std::string("end_sample=") + std::to_string(*s.to);
        const std::string label = stretches.size() == 1 ? "aout" : "s" + std::to_string(i);
        g += "[" + std::to_string(s.input) + ":a]";
        // A label needs a filter in front of it, hence anull for an untrimmed input. atrim keeps
        // the original timestamps, so they are reset because concat expects each piece to start at
        // 0.
        g += trim.empty() ? "anull" : "atrim=" + trim + ",asetpts=PTS-STARTPTS";
        g += "[" + label + "]";
        if (stretches.size() > 1) {
            g += ";";
            joined += "[" + label + "]";
        }
    }
    if (stretches.size() > 1) g += joined + "concat=n=" + std::to_string(stretches.size()) + ":v=0:a=1[aout]";
    return g;
}

// Stream tags are mapped separately because formats such as Ogg keep their tags on the stream, not
// the file.
Args keep_tags_args(int input) {
    const std::string n = std::to_string(input);
    return {"-map_metadata", n, "-map_metadata:s:a", n + ":s:a"};
}

Args keep_cover_args(int input, const std::string& ext) {
    const std::string e = ::lower_ext(ext);
    if (e != ".mp3" && e != ".m4a" && e != ".flac") return {};
    // The "?" makes the mapping optional, so a file without a cover does not fail the run.
    return {"-map", std::to_string(input) + ":v?", "-c:v", "copy", "-disposition:v:0", "attached_pic"};
}

// Tags and cover come from input 0, so the file whose tags should survive has to be first in
// inputs.
Args sample_stretches_args(const std::vector<std::string>& inputs, const std::vector<SampleStretch>& stretches,
                           const Args& encoder, const std::string& result) {
    Args a{"-y"};
    for (const auto& in : inputs) append(a, {"-i", in});
    append(a, {"-filter_complex", sample_stretches_graph(stretches), "-map", "[aout]"});
    append(a, keep_cover_args(0, platform::path_ext(result)));
    append(a, keep_tags_args(0));
    append(a, encoder);
    a.push_back(result);
    return a;
}

Args sound_copy_join_args(const std::string& list, const std::string& tags_src, const std::string& result) {
    // The list is input 0 and tags_src input 1; the "0:a" mapping and the 1 passed below depend on
    // this order.
    Args a{"-y", "-f", "concat", "-safe", "0", "-i", list, "-i", tags_src, "-map", "0:a", "-c:a", "copy"};
    append(a, keep_cover_args(1, platform::path_ext(result)));
    append(a, keep_tags_args(1));
    a.push_back(result);
    return a;
}

// In a 60 s file, 0.05 keeps just the part after and 59.95 just the part before. A duration of 0
// leaves after false.
PastePlan paste_plan(double pos, double duration) {
    PastePlan p;
    p.before = pos > EDGE_PIECE;
    p.after = pos < duration - EDGE_PIECE;
    return p;
}

Args guest_copy_args(const std::string& clipboard_file, const std::string& guest_copy) {
    return {"-y", "-i", clipboard_file, "-c", "copy", guest_copy};
}

Args paste_before_args(const std::string& src, double pos, const std::string& out) {
    return {"-y", "-i", src, "-t", num_text(pos), "-c", "copy", out};
}

// A missing size counts as unusable; 100 bytes is still too small, 101 is enough.
bool piece_usable(std::optional<unsigned long long> size) { return size && *size > MIN_PIECE_BYTES; }

// The extension is repeated at the end because FFmpeg picks the container from it: "a.MP3" becomes
// "a.MP3.tmp.mp3".
std::string export_temp_path(const std::string& dest) { return dest + ".tmp" + ::lower_ext(platform::path_ext(dest)); }

}  // namespace editing
