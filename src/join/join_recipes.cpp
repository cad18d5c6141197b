/*
 * Works out what a join needs as plain values: the position, the parts of the host to keep,
 * ffprobe and ffmpeg argument lists, and file names. The functions share no state and leave
 * running the processes to the caller. Output of a run with probe_args goes through
 * parse_media_facts, and guest_matches_host compares the resulting facts to choose between
 * guest_copy_args and guest_convert_args. For joining several files, concat_names creates symbolic
 * links on disk, which the caller has to remove.
 */
#include "join/join_recipes.hpp"

#include <filesystem>

#include "editing/cut_recipes.hpp"
#include "media/args.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"

namespace join {

// A word other than the three tested, a misspelt one included, means the end.
Spot spot_of(std::string_view pozicija) {
    if (pozicija == "marker_in") return Spot::MarkerIn;
    if (pozicija == "marker_out") return Spot::MarkerOut;
    if (pozicija == "pocetak") return Spot::Start;
    return Spot::End;
}

// An empty result can only come from a marker that is not set; on_spoji answers it by asking for
// that marker.
std::optional<double> join_position(Spot spot, std::optional<double> marker_in, std::optional<double> marker_out,
                                    std::optional<double> duration) {
    switch (spot) {
        case Spot::MarkerIn: return marker_in;
        case Spot::MarkerOut: return marker_out;
        case Spot::Start: return 0.0;
        case Spot::End: break;
    }
    return duration.value_or(0.0);
}

// A stretch no longer than EDGE_PIECE is left out instead of being cut as a tiny piece of its own.
JoinPlan join_plan(double pos, std::optional<double> duration) {
    JoinPlan p;
    p.before = pos > editing::EDGE_PIECE;
    p.after = duration && *duration != 0.0 && pos < *duration - editing::EDGE_PIECE;
    return p;
}

// Key names and section lines must stay in the output, because parse_media_facts finds its way by
// them; a field it is to read has to be requested here too.
Args probe_args(const std::string& path) {
    return {"-v",
            "error",
            "-show_entries",
            "stream=codec_type,codec_name,sample_rate,channels,channel_layout,bit_rate,width,height,pix_fmt,"
            "r_frame_rate:format=duration",
            "-of",
            "default",
            path_arg(path)};
}

namespace {
// 0 stands for "not known". The whole text must be a positive number below a billion, which fits
// an int: "48000" gives 48000, while "48000x" fails the length test and "N/A" throws, both giving
// 0.
int to_int(const std::string& s) {
    try {
        size_t used = 0;
        long long v = std::stoll(s, &used);
        return used == s.size() && v > 0 && v < 1'000'000'000 ? static_cast<int>(v) : 0;
    } catch (...) {
        return 0;
    }
}

// Same rules as to_int without the upper limit; a number too large for long long throws and gives
// 0.
long long to_ll(const std::string& s) {
    try {
        size_t used = 0;
        long long v = std::stoll(s, &used);
        return used == s.size() && v > 0 ? v : 0;
    } catch (...) {
        return 0;
    }
}

std::string known(const std::string& v) { return v == "N/A" || v == "unknown" ? std::string() : v; }

using media::append;
}  // namespace

// Fields of a stream are collected until its closing line and then sorted into facts, so their
// order within the block does not matter. The first audio and the first video stream count; later
// ones are ignored.
MediaFacts parse_media_facts(std::string_view text) {
    MediaFacts f;
    std::vector<std::pair<std::string, std::string>> fields;
    bool in_stream = false, in_format = false;
    auto finish = [&] {
        std::string type;
        for (const auto& [k, v] : fields)
            if (k == "codec_type") type = v;
        if (type == "audio" && !f.audio) {
            AudioFacts a;
            for (const auto& [k, v] : fields) {
                if (k == "codec_name") a.codec = known(v);
                if (k == "sample_rate") a.sample_rate = to_int(v);
                if (k == "channels") a.channels = to_int(v);
                if (k == "channel_layout") a.layout = known(v);
                if (k == "bit_rate") a.bit_rate = to_ll(v);
            }
            f.audio = a;
        } else if (type == "video" && !f.video) {
            VideoFacts v;
            for (const auto& [k, val] : fields) {
                if (k == "codec_name") v.codec = known(val);
                if (k == "width") v.width = to_int(val);
                if (k == "height") v.height = to_int(val);
                if (k == "pix_fmt") v.pix_fmt = known(val);
                // "0/0" is no usable rate; left empty, it keeps guest_convert_args from passing
                // "-r".
                if (k == "r_frame_rate") v.frame_rate = val == "0/0" ? std::string() : known(val);
            }
            f.video = v;
        }
        fields.clear();
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A last line without a line break is still read, and the loop then ends.
        start = end == std::string_view::npos ? text.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line == "[STREAM]") {
            in_stream = true;
            fields.clear();
        } else if (line == "[/STREAM]") {
            // A block that is never closed adds nothing to the facts.
            if (in_stream) finish();
            in_stream = false;
        } else if (in_stream) {
            size_t eq = line.find('=');
            if (eq != std::string_view::npos)
                fields.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
        } else if (line == "[FORMAT]" || line == "[/FORMAT]") {
            in_format = line == "[FORMAT]";
        } else if (in_format && line.substr(0, 9) == "duration=") {
            if (auto d = parse_probe_number(std::string(line.substr(9))); d && *d > 0) f.duration = *d;
        }
    }
    return f;
}

// Facts missing on either side count as a match, so the guest is copied rather than converted to a
// format nobody knows.
bool guest_matches_host(const MediaFacts& host, const MediaFacts& guest) {
    if (!host.known() || !guest.known()) return true;
    // Both must have the same kinds of stream; this also makes it valid to dereference the guest's
    // facts below.
    if (host.audio.has_value() != guest.audio.has_value()) return false;
    if (host.video.has_value() != guest.video.has_value()) return false;
    if (host.audio) {
        const auto &h = *host.audio, &g = *guest.audio;
        if (h.codec != g.codec || h.sample_rate != g.sample_rate || h.channels != g.channels) return false;
        // A layout missing on one side does not force a conversion; the channel count has already
        // been compared.
        if (!h.layout.empty() && !g.layout.empty() && h.layout != g.layout) return false;
    }
    if (host.video) {
        const auto &h = *host.video, &g = *guest.video;
        // Rates are compared as text, so "25/1" and "50/2" differ and lead to a conversion.
        if (h.codec != g.codec || h.width != g.width || h.height != g.height || h.pix_fmt != g.pix_fmt ||
            h.frame_rate != g.frame_rate)
            return false;
    }
    return true;
}

// Codec names as ffprobe prints them become ffmpeg encoder names. An empty result means no encoder
// is listed, and guest_convert_args then turns to its fallback.
std::string encoder_for(const std::string& codec) {
    if (codec == "mp3") return "libmp3lame";
    if (codec == "vorbis") return "libvorbis";
    if (codec == "opus") return "libopus";
    if (codec == "h264") return "libx264";
    if (codec == "hevc") return "libx265";
    if (codec == "vp9") return "libvpx-vp9";
    if (codec == "vp8") return "libvpx";
    if (codec == "aac" || codec == "flac" || codec == "ac3" || codec == "mpeg2video" || codec == "mpeg4" ||
        codec == "mjpeg" || codec.rfind("pcm_", 0) == 0)
        return codec;
    return {};
}

Args guest_copy_args(const std::string& guest, const std::string& out) {
    return {"-y", "-i", path_arg(guest), "-c", "copy", out};
}

namespace {
// The value that follows `option` in `args`, or "".
std::string option_value(const Args& args, const std::string& option) {
    // Stopping one short of the end means an option in last place, with no value after it, yields
    // "".
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option) return args[i + 1];
    return {};
}

bool lossy(const std::string& codec) {
    return codec == "mp3" || codec == "aac" || codec == "vorbis" || codec == "opus" || codec == "ac3";
}
}  // namespace

// Host facts that are 0 or empty add no option, leaving that setting to ffmpeg. `fallback` is
// consulted only for an encoder that encoder_for cannot name.
Args guest_convert_args(const std::string& guest, const MediaFacts& host, const Args& fallback,
                        const std::string& out) {
    Args a{"-y", "-i", path_arg(guest)};
    if (host.video) {
        const auto& v = *host.video;
        std::string enc = encoder_for(v.codec);
        if (v.width > 0 && v.height > 0) {
            // The picture is fitted into the host's size without distortion and centred on
            // padding: a 640x480 guest in a 1920x1080 host is scaled to 1440x1080 with 240 pixels
            // on each side.
            const std::string w = std::to_string(v.width), h = std::to_string(v.height);
            append(a, {"-vf", "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
                                  ":(ow-iw)/2:(oh-ih)/2,setsar=1"});
        }
        if (!v.frame_rate.empty()) append(a, {"-r", v.frame_rate});
        if (!v.pix_fmt.empty()) append(a, {"-pix_fmt", v.pix_fmt});
        std::string fb = option_value(fallback, "-c:v");
        append(a, {"-c:v", enc.empty() ? (fb.empty() ? "libx264" : fb) : enc});
        // These quality options are added for libx264 alone; other encoders run with their
        // defaults.
        if (enc == "libx264" || (enc.empty() && fb == "libx264")) append(a, {"-preset", "fast", "-crf", "18"});
    } else {
        // The joined parts need the same streams, so a picture in the guest is dropped when the
        // host has none.
        a.push_back("-vn");
    }
    if (host.audio) {
        const auto& s = *host.audio;
        std::string enc = encoder_for(s.codec);
        if (enc.empty()) {
            std::string fb = option_value(fallback, "-c:a");
            // "copy" cannot serve here, since the sound has to be converted.
            enc = fb.empty() || fb == "copy" ? "aac" : fb;
        }
        append(a, {"-c:a", enc});
        if (s.sample_rate > 0) append(a, {"-ar", std::to_string(s.sample_rate)});
        if (s.channels > 0) append(a, {"-ac", std::to_string(s.channels)});
        // A bit rate is passed on only for lossy codecs; for PCM or FLAC it follows from the sound
        // itself.
        if (lossy(s.codec) && s.bit_rate > 0) append(a, {"-b:a", std::to_string(s.bit_rate)});
    } else {
        a.push_back("-an");
    }
    a.push_back(out);
    return a;
}

std::string proposed_join_name(const std::string& ext) { return "spojeno" + ext; }

// White space around the name is dropped, and an empty result means nothing was typed. A different
// extension is kept and the wanted one added: "x.wav" with ".mp3" becomes "x.wav.mp3".
std::string join_output_path(const std::string& chosen, const std::string& ext) {
    size_t b = chosen.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = chosen.find_last_not_of(" \t\r\n");
    std::string p = chosen.substr(b, e - b + 1);
    // The length test keeps the subtraction from wrapping around for a name shorter than the
    // extension.
    std::string tail = p.size() >= ext.size() ? lower_ext(p.substr(p.size() - ext.size())) : std::string();
    if (tail != lower_ext(ext)) p += ext;
    return p;
}

std::string join_order_text(const std::vector<std::string>& paths) {
    std::string s;
    for (const auto& p : paths) {
        if (!s.empty()) s += ", ";
        // A line break in a name would cut the one-line status; it is said
        // as a blank.
        for (char c : std::filesystem::path(p).filename().string()) s += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return s;
}

std::string join_temp_output(const std::string& output) { return editing::export_temp_path(output); }

bool concat_can_name(const std::string& path) { return path.find_first_of("\r\n") == std::string::npos; }

// Returns one name per input, in the same order. On failure the links already made stay in
// `links`, which must not be null, so that the caller can remove them.
std::optional<std::vector<std::string>> concat_names(const std::vector<std::string>& inputs,
                                                     const std::function<std::string(const std::string&)>& fresh,
                                                     std::vector<std::string>* links) {
    std::vector<std::string> names;
    for (const auto& in : inputs) {
        if (concat_can_name(in)) {
            names.push_back(in);
            continue;
        }
        const std::string link = fresh(std::filesystem::path(in).extension().string());
        std::error_code ec;
        // A relative target would be resolved from the link's own directory, so it is made
        // absolute first.
        const auto target = std::filesystem::absolute(in, ec);
        if (!ec) std::filesystem::create_symlink(target, link, ec);
        if (ec) return std::nullopt;
        // Recorded only once the link exists: _spoji_vise uses the number of links to find the
        // input that failed.
        links->push_back(link);
        names.push_back(link);
    }
    return names;
}

}  // namespace join
