/*
 * Builds the FFmpeg argument lists and filter strings for the picture edits and parses what FFmpeg
 * and ffprobe print. Nothing here starts a process or keeps state between calls; callers run the
 * lists and bring the output back. The values printed by the cropdetect run go through parse_crop
 * into a crop filter, and the probed format shapes the zoom filter. Argument order carries meaning
 * throughout: options before an -i belong to that input, those after the last input to the output,
 * whose path comes last.
 */
#include "media/args.hpp"
#include "video/video_recipes.hpp"

#include <cstdio>
#include <regex>
#include <sstream>

#include "media/encoding.hpp"
#include "media/texts.hpp"

namespace video {

namespace {
using media::append;
}  // namespace

Args reencode_args(const std::string& out) {
    // The search stops at the last dot or slash. If that is a slash, the file name has no dot and
    // the extension is empty, so in "/tmp/x.webm/clip" the folder's ".webm" is not taken for it.
    const auto dot = out.find_last_of("./");
    const std::string ext = dot != std::string::npos && out[dot] == '.' ? lower_ext(out.substr(dot)) : "";
    // WebM takes VP8, VP9 or AV1 alone; its sound (Vorbis or Opus) is copied.
    if (ext == ".webm") return {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1", "-pix_fmt", "yuv420p", "-c:a", "copy"};
    // With yuv420p, libx264 refuses an odd width or height, so a filter placed before this list
    // must give even sizes.
    return {"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "copy"};
}

// transpose=1 is a quarter turn clockwise and transpose=2 one counter-clockwise. Two
// counter-clockwise turns make 180, and a single one equals 270 clockwise.
std::string rotate_filter(int stepeni) {
    switch (stepeni) {
        case 180: return "transpose=2,transpose=2";
        case 270: return "transpose=2";
        default: return "transpose=1";
    }
}

Args filter_pass_args(const std::string& src, const std::string& filter, const std::string& out) {
    Args a{"-y", "-i", src, "-vf", filter};
    append(a, reencode_args(out));
    a.push_back(out);
    return a;
}

// There is no -vf: re-encoding makes FFmpeg decode the picture, and decoding applies the rotation
// by default. The tag must then be 0, or a player would turn the upright picture again.
Args orient_args(const std::string& src, const std::string& out) {
    Args a{"-y", "-i", src};
    append(a, reencode_args(out));
    append(a, {"-metadata:s:v:0", "rotate=0", out});
    return a;
}

// -t stands after the input, so it limits the output to 60 seconds. round=16 makes the detected
// width and height multiples of 16, which also keeps them even for the H.264 pass.
Args cropdetect_args(const std::string& src) {
    return {"-y", "-i", src, "-t", "60", "-vf", "cropdetect=limit=24:round=16:reset=0", "-f", "null", "-"};
}

std::optional<std::string> parse_crop(const std::string& err) {
    // A leading "-" on a group (all-black frames) fails the match at that
    // place; the digits after it must not be taken for a value either.
    static const std::regex re(R"(crop=(\d+):(\d+):(\d+):(\d+))");
    std::optional<std::string> last;
    for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        // This looks at the single character before "crop=", so "-crop=16:16:0:0" is skipped. The
        // position test keeps the index valid when the match starts the text.
        if (m.position(0) > 0 && err[m.position(0) - 1] == '-') continue;
        // Only width and height must be above zero; an offset of 0 is normal for a picture with
        // bars on two sides only.
        if (std::stol(m[1].str()) <= 0 || std::stol(m[2].str()) <= 0) continue;
        last = m[1].str() + ":" + m[2].str() + ":" + m[3].str() + ":" + m[4].str();
    }
    return last;
}

std::string zoom_text(double zoom) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", zoom);
    return buf;
}

std::optional<PictureFormat> parse_picture_format(const std::string& probe_out) {
    PictureFormat f;
    std::istringstream in(probe_out);
    std::string line;
    static const std::regex rate_re(R"(\d+(/\d+)?)");
    while (std::getline(in, line)) {
        // Lines that end in CR LF keep the CR after getline; without this the rate would fail its
        // pattern.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        try {
            if (k == "width") f.width = std::stoi(v);
            if (k == "height") f.height = std::stoi(v);
        } catch (...) {
            return std::nullopt;
        }
        // The rate must be a whole number or a fraction that does not begin with 0, so ffprobe's
        // "0/0" for an unknown rate is dropped and the final check gives nullopt.
        if (k == "r_frame_rate" && std::regex_match(v, rate_re) && v.rfind("0", 0) != 0) f.rate = v;
        // The rotation is optional, so an unreadable value counts as 0, while an unreadable width
        // or height rejects the whole result.
        if (k == "rotation") {
            try {
                f.rotation = std::stoi(v);
            } catch (...) {
                f.rotation = 0;
            }
        }
    }
    if (f.width <= 0 || f.height <= 0 || f.rate.empty()) return std::nullopt;
    return f;
}

// The window stays centred: at zoom 1.50 a picture 1920 wide shows 1280 columns, starting at 960 -
// 640 = 320. d=1 gives one output frame for each input frame. The size is the shown one because
// frames reach the filter already turned: 1920x1080 with rotation -90 is written as 1080x1920.
std::string zoom_filter(double zoom, const std::optional<PictureFormat>& pic) {
    std::string f = "zoompan=z=" + zoom_text(zoom) + ":x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1";
    if (pic)
        f += ":s=" + std::to_string(pic->shown_width()) + "x" + std::to_string(pic->shown_height()) +
             ":fps=" + pic->rate;
    return f;
}

// With a duration of 10, in = 0.03 and out = 9.5, there is no piece before (0.03 is not above
// 0.05) but there is one after (9.5 is below 9.95). This avoids cutting pieces too short to hold a
// frame or two.
ZoomPlan zoom_plan(double in, double out, double duration) {
    return {in > ZOOM_EDGE, out < duration - ZOOM_EDGE};
}

// The piece starts at zero, so the marker itself serves as its length.
Args zoom_before_args(const std::string& src, double in, const std::string& out, const std::optional<Args>& upright) {
    Args a{"-y", "-i", src, "-t", num_text(in)};
    if (upright)
        append(a, *upright);
    else
        append(a, {"-c", "copy"});
    a.push_back(out);
    return a;
}

Args zoom_selection_args(const std::string& src, double in, double out, const std::optional<std::string>& filter,
                         const Args& codec, const std::string& dest) {
    // -ss comes after -i, so FFmpeg reads from the start and drops everything up to the marker. -t
    // is a length, not an end time, and so is built from both markers.
    Args a{"-y", "-i", src, "-ss", num_text(in), "-t", duration_arg(in, out)};
    if (filter) {
        append(a, {"-vf", *filter});
        append(a, codec);
    } else {
        append(a, {"-c", "copy"});
    }
    a.push_back(dest);
    return a;
}

Args background_args(const std::string& image, const std::string& src, bool audio_src,
                     std::optional<double> duration, const std::string& out) {
    // The image reader takes "%d" in a name as a frame number; the
    // file is read under its own name.
    Args a{"-y", "-f", "image2", "-pattern_type", "none", "-loop", "1", "-i", image, "-i", src, "-c:v", "libx264",
           "-tune", "stillimage", "-pix_fmt", "yuv420p", "-vf", BACKGROUND_FRAME};
    if (audio_src) {
        append(a, {"-c:a", "aac", "-b:a", "256k"});
    } else {
        // Here the source has a picture of its own. The explicit maps take the picture from input
        // 0, the image, and the sound from input 1; FFmpeg's own choice could take the wrong
        // picture.
        append(a, {"-map", "0:v", "-map", "1:a", "-c:a", "copy"});
    }
    a.push_back("-shortest");
    if (duration && *duration > 0) append(a, {"-t", num_text(*duration)});
    a.push_back(out);
    return a;
}

// A dot counts only after the last slash: "/a.b/clip" becomes "/a.b/clip.mp4" and "/a/clip.mkv"
// becomes "/a/clip.mp4". A path that already ends in ".mp4" comes back unchanged, so the result
// can equal the input.
std::string mp4_path_for(const std::string& working) {
    auto slash = working.find_last_of('/');
    auto dot = working.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return working + ".mp4";
    return working.substr(0, dot) + ".mp4";
}

}  // namespace video
