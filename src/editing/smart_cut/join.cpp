// The pieces of the picture and the run that joins them with the sound.
#include "editing/smart_cut/join.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include "media/encoding.hpp"

#include "editing/smart_cut/shared.hpp"
#include "platform/files.hpp"

namespace editing {

using namespace cut_detail;

std::string piece_ext(const VideoSource& v, bool direct) {
    if (direct) return ".mp4";
    return vpx_picture(v) ? ".mkv" : ".ts";
}

Args smart_piece_args(const std::string& src, const VideoSource& v, const SmartPiece& p, const std::string& out,
                      bool mp4) {
    Args a{"-y"};
    // The seek point is a timestamp of the stream, not an offset from the
    // file's start (which is not 0 in every file).
    if (p.at_key) a.push_back("-noaccurate_seek");
    if (p.seek > 0) append(a, {"-seek_timestamp", "1", "-ss", sec(p.seek)});
    append(a, {"-i", src, "-map", "0:v:0", "-an", "-sn", "-dn", "-frames:v", std::to_string(p.frames)});
    if (p.copy) {
        append(a, {"-c:v", "copy"});
    } else if (vpx_picture(v)) {
        // The encoder works on the stream's own time base (Matroska's
        // milliseconds), so every frame keeps its time, a variable frame
        // rate too. No hidden reference frames: a piece is a second or two.
        append(a, {"-fps_mode", "passthrough", "-enc_time_base", "-1", "-pix_fmt", v.pix_fmt});
        if (v.codec == "vp9") {
            // VP9's "good" deadline encodes 720p at a few frames a second
            // whatever its speed setting; the real-time one is ten times
            // faster and, at this constant quality, still about 50 dB from
            // the source.
            append(a, {"-c:v", "libvpx-vp9", "-crf", "18", "-b:v", "0", "-row-mt", "1", "-deadline", "realtime",
                       "-cpu-used", "8"});
        } else {
            // VP8's constant quality needs a ceiling of its bit rate, set far
            // above what the quality asks for. One thread: VP8's threads wait
            // for each other by spinning, which on a busy machine costs ten
            // times the work (the pieces run side by side anyway).
            append(a, {"-c:v", "libvpx", "-crf", "6", "-b:v", "100M", "-qmin", "0", "-deadline", "good",
                       "-cpu-used", "5", "-threads", "1"});
        }
        append(a, {"-auto-alt-ref", "0"});
    } else {
        const std::string profile = encoder_profile(v).value_or("main");
        // The frames keep their own times; the quality keeps the seam from
        // showing next to the untouched picture. The fastest preset: these
        // are a second or so of frames, and at this quality the plainer
        // coding costs only bytes.
        append(a, {"-fps_mode", "passthrough", "-pix_fmt", v.pix_fmt});
        if (v.codec == "hevc") {
            append(a, {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "16", "-profile:v", profile,
                       "-x265-params", "level-idc=" + level_text(v) + ":log-level=error"});
        } else {
            // As many B-frames as the source holds back (x264 holds back at
            // most two): the pieces' decode times then run on with the
            // copied picture's at every seam.
            append(a, {"-c:v", "libx264", "-preset", "ultrafast", "-bf", std::to_string(std::clamp(v.reorder, 0, 2)),
                       "-crf", "14", "-profile:v", profile, "-level:v", level_text(v)});
        }
    }
    // A seek that lands before the first frame's time starts the frames
    // below zero, which MP4 cannot keep: they start at zero instead (the
    // join moves every piece to its place anyway).
    if (vpx_picture(v))
        append(a, {"-f", "matroska", out});
    else if (mp4)
        append(a, {"-avoid_negative_ts", "make_zero", "-video_track_timescale", v.time_base.substr(2), "-f", "mp4",
                   out});
    else
        append(a, {"-f", "mpegts", out});
    return a;
}

std::optional<std::string> direct_refusal(const std::vector<VideoSource>& sources,
                                          const std::vector<std::string>& names, const std::string& ext,
                                          const SmartPlan& plan) {
    if (!mp4_family(ext)) return std::string("result not MP4");
    if (sources.empty() || sources.size() != names.size()) return std::string("no sources");
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!mp4_family(::lower_ext(platform::path_ext(names[i])))) return std::string("source not MP4");
        // The join puts each H.264 file's parameter sets before its
        // keyframes; HEVC pieces would be read with the source's.
        if (sources[i].codec != "h264") return std::string("not H.264");
        // The join takes the first file's streams, and the pieces have the
        // picture alone; their times are not moved to another time base.
        if (sources[i].index != 0 || sources[i].id != DIRECT_STREAM_ID)
            return std::string("picture not the first stream");
        if (sources[i].time_base.rfind("1/", 0) != 0 || sources[i].time_base.size() < 3 ||
            sources[i].time_base != sources.front().time_base)
            return std::string("time scale");
    }
    for (const auto& p : plan.pieces) {
        if (p.source < 0 || static_cast<size_t>(p.source) >= names.size()) return std::string("no sources");
        if (p.copy && std::isnan(p.next_dts)) return std::string("decode times");
    }
    return std::nullopt;
}

std::vector<ConcatEntry> direct_piece_entries(const std::vector<std::string>& names,
                                              const std::vector<std::string>& paths, const SmartPlan& plan) {
    std::vector<ConcatEntry> out;
    for (size_t i = 0; i < plan.pieces.size() && i < paths.size(); ++i) {
        const auto& p = plan.pieces[i];
        const double length = p.length + p.hold;
        if (!p.copy) {
            out.push_back({paths[i], std::nullopt, std::nullopt, length});
            continue;
        }
        // The in point is the first frame's time (the demuxer starts at the
        // keyframe there and counts the piece from it); the demuxer ends at
        // the first packet at or after the out point, which is printed to
        // the microsecond and may be up to half of one above the true time.
        ConcatEntry e{names[static_cast<size_t>(p.source)], p.first_pts, std::nullopt, length};
        if (std::isfinite(p.next_dts)) e.outpoint = down_us(p.next_dts - 1e-6);
        out.push_back(e);
    }
    return out;
}

std::vector<ConcatEntry> smart_piece_entries(const std::vector<std::string>& paths, const SmartPlan& plan) {
    std::vector<ConcatEntry> out;
    for (size_t i = 0; i < paths.size() && i < plan.pieces.size(); ++i)
        out.push_back({paths[i], std::nullopt, std::nullopt, plan.pieces[i].length + plan.pieces[i].hold});
    return out;
}

Args smart_join_args(const std::string& list, const Args& audio_input, const VideoSource& v,
                     const std::string& ext, const std::string& result, const std::string& tags_src) {
    Args a{"-y", "-f", "concat", "-safe", "0", "-i", list};
    append(a, audio_input);
    const std::string tags_input = audio_input.empty() ? "1" : "2";
    if (!tags_src.empty()) append(a, {"-i", tags_src});
    if (!audio_input.empty()) {
        append(a, {"-map", "0:v:0", "-map", "1:a:0", "-c", "copy"});
    } else {
        append(a, {"-map", "0:v:0", "-c:v", "copy"});
    }
    if (!tags_src.empty()) append(a, {"-map_metadata", tags_input});
    // The source's time base keeps every copied timestamp exact.
    if ((ext == ".mp4" || ext == ".mov" || ext == ".m4v") && v.time_base.rfind("1/", 0) == 0)
        append(a, {"-video_track_timescale", v.time_base.substr(2)});
    a.push_back(result);
    return a;
}

}  // namespace editing
