#pragma once
// FFmpeg argument lists, filters and output parsers of the picture
// corrections, the zoom of a selection and the background image. Plain
// functions without wxWidgets.
#include <optional>
#include <string>
#include <vector>

namespace video {

using Args = std::vector<std::string>;

// ---- picture corrections ---------------------------------------------------

// The re-encode list every correction ends with, by the extension of the
// output `out`: VP9 for WebM, H.264 for the rest; the sound copied unchanged.
Args reencode_args(const std::string& out);

inline constexpr const char* BRIGHTNESS_FILTER = "eq=contrast=1.1:brightness=0.05:saturation=1.1";
inline constexpr const char* STABILIZE_FILTER = "deshake";

// "transpose=1" for 90, "transpose=2,transpose=2" for 180, "transpose=2" for
// 270; any other value turns as 90 does.
std::string rotate_filter(int stepeni);

// One pass of `filter` over the whole file.
Args filter_pass_args(const std::string& src, const std::string& filter, const std::string& out);

// Turns the picture upright by the rotation tag (applied on decoding) and
// writes the tag as 0.
Args orient_args(const std::string& src, const std::string& out);

// The border analysis of the first 60 seconds; nothing is written.
Args cropdetect_args(const std::string& src);

// The crop value "w:h:x:y" from the analysis output. cropdetect runs with
// reset=0, so each value it prints covers every frame before it: the last
// one covers the whole analysed stretch. (The first would follow a dark or
// fading opening and cut away picture that comes later.) Values with a
// negative or zero size (all-black frames) never count. No value: nullopt.
std::optional<std::string> parse_crop(const std::string& err);

// ---- zoom of a selection ---------------------------------------------------

inline constexpr int ZOOM_MIN = 110, ZOOM_MAX = 300, ZOOM_DEFAULT = 150;
// Pieces at least this far from the file's edges are cut out and kept.
inline constexpr double ZOOM_EDGE = 0.05;

// "1.50" for 150 (the slider's value over 100, two decimals).
std::string zoom_text(double zoom);

// The picture's size and frame rate as ffprobe prints them; both keep the
// zoomed piece joinable with the untouched ones.
struct PictureFormat {
    int width = 0, height = 0;  // as stored
    std::string rate;           // "10/1", "30000/1001"
    int rotation = 0;           // degrees a player turns the stored picture
    // The size a player shows: a phone video is stored sideways.
    int shown_width() const { return rotation % 180 != 0 ? height : width; }
    int shown_height() const { return rotation % 180 != 0 ? width : height; }
};
// Parses "width=160\nheight=120\nr_frame_rate=10/1" and an optional
// "rotation=-90" (ffprobe's default key=value output); nullopt when a value
// is missing or not positive.
std::optional<PictureFormat> parse_picture_format(const std::string& probe_out);

// "zoompan=z={zoom}:x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1", and with
// a known picture ":s=WxH:fps=R": without them zoompan would write 1280x720
// at 25 frames per second, which no longer joins with the other pieces.
std::string zoom_filter(double zoom, const std::optional<PictureFormat>& pic = std::nullopt);

struct ZoomPlan {
    bool before = false;
    bool after = false;
};
ZoomPlan zoom_plan(double in, double out, double duration);

// Part before: "-y" "-i" src "-t" in "-c" "copy" out. A rotated picture is
// encoded upright with `upright` instead: a copy would keep its rotation tag
// while the decoded pieces after it are upright, and the join would turn them.
Args zoom_before_args(const std::string& src, double in, const std::string& out,
                      const std::optional<Args>& upright = std::nullopt);
// The selection: zoomed for a video (`filter` set), copied for a sound file.
Args zoom_selection_args(const std::string& src, double in, double out, const std::optional<std::string>& filter,
                         const Args& codec, const std::string& dest);

// ---- background image ------------------------------------------------------

inline constexpr const char* BACKGROUND_FRAME =
    "scale=1920:1080:force_original_aspect_ratio=decrease,pad=1920:1080:(ow-iw)/2:(oh-ih)/2:black";

// The picture of `image` under the sound of `src`. `audio_src`: a sound file
// (its sound becomes AAC); otherwise a video whose sound stream is copied.
// The looped image would outrun the sound by a few seconds with -shortest
// alone, so a known `duration` bounds the output too. The image is read as
// one file whatever its name ("slika%d.png" is no frame pattern).
Args background_args(const std::string& image, const std::string& src, bool audio_src,
                     std::optional<double> duration, const std::string& out);

// The MP4 working copy that takes the place of `working`: its extension
// replaced by ".mp4" (added when it has none).
std::string mp4_path_for(const std::string& working);

}  // namespace video
