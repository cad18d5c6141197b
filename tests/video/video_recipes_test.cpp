/*
 * Checks the argument lists and filter texts that the picture commands hand to ffmpeg, and the
 * parsers that read its output and the probe's. Nearly all tests compare plain values and start no
 * program, so a changed option or order fails at once. The image name test is the exception: it
 * feeds a built argument list to the real ffmpeg and looks at the resulting frame. Parsers answer
 * unusable text with an empty optional, and the tests hold them to that.
 */
#include <gtest/gtest.h>

#include "video/video_recipes.hpp"

#include <filesystem>

#include "video/render_support.hpp"

using namespace video;
using Args = video::Args;

TEST(VideoRecipes, SinglePassArguments) {
    // Shared ending of the H.264 lists: the picture is encoded anew and the sound copied.
    const Args tail{"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "copy"};
    Args expected{"-y", "-i", "/w.mp4", "-vf", "eq=contrast=1.1:brightness=0.05:saturation=1.1"};
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.push_back("/o.mp4");
    EXPECT_EQ(filter_pass_args("/w.mp4", BRIGHTNESS_FILTER, "/o.mp4"), expected);
    // Index 4 is the filter text, after -y, -i, the input and -vf.
    EXPECT_EQ(filter_pass_args("/w.mkv", STABILIZE_FILTER, "/o.mkv")[4], "deshake");

    Args orient{"-y", "-i", "/w.mov"};
    orient.insert(orient.end(), tail.begin(), tail.end());
    orient.insert(orient.end(), {"-metadata:s:v:0", "rotate=0", "/o.mov"});
    // No -vf here: the picture is turned by ffmpeg itself while it decodes, and rotate=0 then
    // clears the tag so that a player does not turn it again.
    EXPECT_EQ(orient_args("/w.mov", "/o.mov"), orient);

    // WebM takes no H.264: its own VP9, its sound copied.
    EXPECT_EQ(filter_pass_args("/w.webm", "crop=16:16:0:0", "/t/o.WEBM"),
              (Args{"-y", "-i", "/w.webm", "-vf", "crop=16:16:0:0", "-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0",
                    "-row-mt", "1", "-pix_fmt", "yuv420p", "-c:a", "copy", "/t/o.WEBM"}));
    // Without -vf the encoder name moves up to index 4. The upper-case .WEBM above shows that the
    // extension's case does not matter.
    EXPECT_EQ(orient_args("/w.webm", "/o.webm")[4], "libvpx-vp9");
    EXPECT_EQ(reencode_args("/t.d/o")[1], "libx264") << "a dot in a folder name is no extension";

    // Written after the input, -t 60 ends the analysis after the first minute. The null output
    // makes no file; the result is in the log text alone.
    EXPECT_EQ(cropdetect_args("/w.mp4"), (Args{"-y", "-i", "/w.mp4", "-t", "60", "-vf",
                                                "cropdetect=limit=24:round=16:reset=0", "-f", "null", "-"}));
}

TEST(VideoRecipes, RotationFilters) {
    // Half a turn is two quarter turns. The last two rows fix the fallback: 45 and 0 give the same
    // filter as 90.
    const std::pair<int, const char*> cases[] = {
        {90, "transpose=1"}, {180, "transpose=2,transpose=2"}, {270, "transpose=2"}, {45, "transpose=1"}, {0, "transpose=1"},
    };
    for (const auto& [deg, filter] : cases) EXPECT_EQ(rotate_filter(deg), filter) << deg;
}

TEST(VideoRecipes, CropValueCoversTheWholeAnalysis) {
    // Black frames print negative sizes; a fade-in prints a narrow value
    // first. reset=0 makes the last value the union of all frames.
    const std::string fade =
        "[Parsed_cropdetect_0 @ 0x1] x1:159 x2:0 y1:119 y2:0 w:-144 h:-112 x:154 y:118 pts:0 t:0.0 crop=-144:-112:154:118\n"
        "[Parsed_cropdetect_0 @ 0x1] x1:60 x2:155 y1:20 y2:99 w:96 h:80 x:60 y:20 pts:1 t:0.1 crop=96:80:60:20\n"
        "[Parsed_cropdetect_0 @ 0x1] x1:0 x2:159 y1:20 y2:99 w:160 h:80 x:0 y:20 pts:2 t:0.2 crop=160:80:0:20\r"
        "frame=  30 fps=0.0 q=-0.0 Lsize=N/A time=00:00:03.00 bitrate=N/A speed= 100x\n";
    // Three crop values are present and the last one wins. It is followed by a carriage return and
    // a progress line, neither of which may end up in the result.
    EXPECT_EQ(parse_crop(fade), "160:80:0:20");
    EXPECT_EQ(parse_crop("crop=1920:800:0:140"), "1920:800:0:140");
    // A lone negative value means that only black was seen, so there is nothing to crop to.
    EXPECT_EQ(parse_crop("crop=-144:-112:154:118 only black"), std::nullopt);
    EXPECT_EQ(parse_crop("crop=0:0:0:0"), std::nullopt);
    EXPECT_EQ(parse_crop("No such file or directory"), std::nullopt);
    // Three of the four numbers are not enough; a cut-off value must not reach the crop filter.
    EXPECT_EQ(parse_crop("crop=1920:800:0"), std::nullopt);
    EXPECT_EQ(parse_crop(""), std::nullopt);
}

TEST(ZoomRecipes, FilterAndFactorTexts) {
    EXPECT_EQ(zoom_filter(1.5), "zoompan=z=1.50:x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1");
    // The factor comes from whole percent, here 275, and is written with two decimals, so 300
    // gives 3.00.
    EXPECT_EQ(zoom_filter(275 / 100.0), "zoompan=z=2.75:x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1");
    EXPECT_EQ(zoom_text(110 / 100.0), "1.10");
    EXPECT_EQ(zoom_text(300 / 100.0), "3.00");
    EXPECT_EQ(zoom_text(129 / 100.0), "1.29");
    // With a known format the filter also names size and rate; zoompan would otherwise use its own
    // defaults and the piece would not match the rest of the video. The rate stays a fraction, as
    // 30000/1001 has no exact decimal form.
    PictureFormat pic{160, 120, "30000/1001"};
    EXPECT_EQ(zoom_filter(2.0, pic),
              "zoompan=z=2.00:x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1:s=160x120:fps=30000/1001");
}

TEST(ZoomRecipes, PictureFormatFromProbe) {
    // No rotation line means a rotation of 0.
    auto f = parse_picture_format("width=160\nheight=120\nr_frame_rate=10/1\n");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width, 160);
    EXPECT_EQ(f->height, 120);
    EXPECT_EQ(f->rate, "10/1");
    EXPECT_EQ(f->rotation, 0);
    // A phone video stored sideways: the zoomed piece takes the size shown.
    auto phone = parse_picture_format("width=160\nheight=120\nr_frame_rate=25/1\nrotation=-90\n");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->rotation, -90);
    // A quarter turn swaps the stored 160x120 to s=120x160. The half turn below keeps the width at
    // 160.
    EXPECT_EQ(zoom_filter(2.0, phone),
              "zoompan=z=2.00:x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1:s=120x160:fps=25/1");
    auto upside = parse_picture_format("width=160\nheight=120\nr_frame_rate=25/1\nrotation=180\n");
    ASSERT_TRUE(upside);
    EXPECT_EQ(upside->shown_width(), 160);
    // A rate of 0/0 and a width of N/A are refused, so no zoom filter can be built from them.
    EXPECT_FALSE(parse_picture_format("width=160\nheight=120\nr_frame_rate=0/0\n"));
    EXPECT_FALSE(parse_picture_format("width=N/A\nheight=120\nr_frame_rate=10/1\n"));
    EXPECT_FALSE(parse_picture_format(""));
    // A rate that could change the filter graph is never taken.
    EXPECT_FALSE(parse_picture_format("width=16\nheight=12\nr_frame_rate=10:s=1x1\n"));
}

TEST(ZoomRecipes, PiecesAtTheEdges) {
    struct Case {
        double in, out, dur;
        bool before, after;
    };
    // A rest of 0.05 s at either end is too short for a piece of its own, while 0.06 at the start
    // and 0.1 at the end get one. The last row has a duration of 0, and then no piece after the
    // selection is planned.
    const Case cases[] = {
        {0.05, 5.0, 20.0, false, true},  {0.06, 5.0, 20.0, true, true},   {5.0, 19.95, 20.0, true, false},
        {5.0, 19.9, 20.0, true, true},   {0.0, 20.0, 20.0, false, false}, {5.0, 10.0, 0.0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " " + std::to_string(c.out));
        auto p = zoom_plan(c.in, c.out, c.dur);
        EXPECT_EQ(p.before, c.before);
        EXPECT_EQ(p.after, c.after);
    }
    // Without encoder arguments the piece is copied; the next call shows that given ones replace
    // the copy.
    EXPECT_EQ(zoom_before_args("/w.mp4", 5.0, "/a.mp4"), (Args{"-y", "-i", "/w.mp4", "-t", "5.0", "-c", "copy", "/a.mp4"}));
    EXPECT_EQ(zoom_before_args("/w.mp4", 5.0, "/a.mp4", Args{"-c:v", "libx264"}),
              (Args{"-y", "-i", "/w.mp4", "-t", "5.0", "-c:v", "libx264", "/a.mp4"}));
    // -t takes a length and not an end time: from 5.0 to 10.5 it is 5.5.
    EXPECT_EQ(zoom_selection_args("/w.mp4", 5.0, 10.5, std::string("zoompan=z=2.00"), {"-c:v", "libx264"}, "/z.mp4"),
              (Args{"-y", "-i", "/w.mp4", "-ss", "5.0", "-t", "5.5", "-vf", "zoompan=z=2.00", "-c:v", "libx264", "/z.mp4"}));
    // Without a filter the selection is copied and the encoder arguments passed in are left out.
    EXPECT_EQ(zoom_selection_args("/w.mp3", 5.0, 10.0, std::nullopt, {"-c:a", "libmp3lame"}, "/z.mp3"),
              (Args{"-y", "-i", "/w.mp3", "-ss", "5.0", "-t", "5.0", "-c", "copy", "/z.mp3"}));
}

TEST(BackgroundRecipes, ArgumentsForSoundAndVideo) {
    // Fits the image into 1920x1080 without distorting it and centres it on black.
    const std::string frame =
        "scale=1920:1080:force_original_aspect_ratio=decrease,pad=1920:1080:(ow-iw)/2:(oh-ih)/2:black";
    // The looped image has no end of its own, so -shortest and the known length of 60.5 stop the
    // output.
    EXPECT_EQ(background_args("/p.png", "/w.mp3", true, 60.5, "/o.mp4"),
              (Args{"-y", "-f", "image2", "-pattern_type", "none", "-loop", "1", "-i", "/p.png", "-i", "/w.mp3", "-c:v", "libx264", "-tune", "stillimage",
                    "-pix_fmt", "yuv420p", "-vf", frame, "-c:a", "aac", "-b:a", "256k", "-shortest", "-t", "60.5",
                    "/o.mp4"}));
    // For a video the maps take the picture from the image and the sound from the second input;
    // otherwise the video's own picture could be chosen. No length is given, so -t is absent.
    EXPECT_EQ(background_args("/p.jpg", "/w.mp4", false, std::nullopt, "/o.mp4"),
              (Args{"-y", "-f", "image2", "-pattern_type", "none", "-loop", "1", "-i", "/p.jpg", "-i", "/w.mp4", "-c:v", "libx264", "-tune", "stillimage",
                    "-pix_fmt", "yuv420p", "-vf", frame, "-map", "0:v", "-map", "1:a", "-c:a", "copy", "-shortest",
                    "/o.mp4"}));
}

TEST(BackgroundRecipes, AnImageIsReadUnderItsOwnNameWhateverItHolds) {
    namespace fs = std::filesystem;
    const fs::path dir = render_support::scratch("images");
    const fs::path sound = dir / "zvuk.wav";
    ASSERT_EQ(render_support::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", sound.string()}).exit_code,
              0);
    const fs::path plain = dir / "plain.png";
    ASSERT_EQ(render_support::ffmpeg({"-f", "lavfi", "-i", "color=c=white:s=64x48", "-frames:v", "1", "-update", "1",
                                      plain.string()})
                  .exit_code,
              0);
    // Names an image reader would take for a frame pattern or a glob.
    for (const char* name : {"slika%d.png", "slika%03d.png", "100%.png", "a*b?[1].png"}) {
        SCOPED_TRACE(name);
        const fs::path image = dir / name;
        fs::copy_file(plain, image, fs::copy_options::overwrite_existing);
        const fs::path out = dir / "out.mp4";
        auto args = background_args(image.string(), sound.string(), true, 1.0, out.string());
        // Inserted before the last element, because the output name must stay last for the option
        // to apply to it.
        args.insert(args.end() - 1, {"-preset", "ultrafast"});
        const auto r = render_support::ffmpeg(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // The white picture is what the video shows.
        const auto frames = render_support::grey_frames({"-i", out.string()}, {"-frames:v", "1", "-vf", "scale=64:36"},
                                                        64 * 36);
        ASSERT_EQ(frames.size(), 1u);
        // The 64x48 image fits the 16:9 frame with bars at the sides, so about 48 of the 64
        // columns are white: 48 x 36 = 1728 bytes. The limit of 1280 leaves room for soft edges
        // but fails on a black frame.
        EXPECT_GT(render_support::bright(frames[0], 200), 64u * 20);
    }
}

TEST(BackgroundRecipes, Mp4NameForTheWorkingCopy) {
    // Only the last extension is replaced, so .work stays. In the next case the dot belongs to the
    // folder, and .mp4 is added to the bare name.
    EXPECT_EQ(mp4_path_for("/tmp/k/ab12.work.mp3"), "/tmp/k/ab12.work.mp4");
    EXPECT_EQ(mp4_path_for("/tmp/k.d/pjesma"), "/tmp/k.d/pjesma.mp4");
    EXPECT_EQ(mp4_path_for("/tmp/k/x.FLAC"), "/tmp/k/x.mp4");
}
