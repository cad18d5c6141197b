// The export commands' argument lists and rules against their exact texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "audio/extract_recipes.hpp"

using namespace audio;

// Only a name without an extension gets ".mp3" added. An existing one keeps its spelling, while
// the encoder is chosen without regard to case.
TEST(ExtractRecipes, EncoderByExtension) {
    EXPECT_EQ(extract_dest("/m/x"), "/m/x.mp3");
    EXPECT_EQ(extract_dest("/m/x.OGG"), "/m/x.OGG");
    EXPECT_EQ(extract_codec("/m/x.ogg"), (Args{"-vn", "-c:a", "libvorbis", "-q:a", "4"}));
    EXPECT_EQ(extract_codec("/m/x.OGG"), (Args{"-vn", "-c:a", "libvorbis", "-q:a", "4"}));
    EXPECT_EQ(extract_codec("/m/x.wav"), (Args{"-vn", "-c:a", "pcm_s16le"}));
    EXPECT_EQ(extract_codec("/m/x.flac"), (Args{"-vn", "-c:a", "flac"}));
    EXPECT_EQ(extract_codec("/m/x.aac"), (Args{"-vn", "-c:a", "aac", "-b:a", "192k"}));
    EXPECT_EQ(extract_codec("/m/x.m4a"), (Args{"-vn", "-c:a", "aac", "-b:a", "192k"}));
    EXPECT_EQ(extract_codec("/m/x.mp3"), (Args{"-vn", "-c:a", "libmp3lame", "-q:a", "2"}));
    EXPECT_EQ(extract_codec("/m/x.oga"), (Args{"-vn", "-c:a", "libvorbis", "-q:a", "4"}));
    // Opus has an encoder of its own here, although .ogg and .oga, which share the Ogg container,
    // get Vorbis.
    EXPECT_EQ(extract_codec("/m/x.OPUS"), (Args{"-vn", "-c:a", "libopus", "-b:a", "160k"}));
    EXPECT_EQ(extract_codec("/m/x.aiff"), (Args{"-vn", "-c:a", "pcm_s16be"}));
    EXPECT_EQ(extract_codec("/m/x.wma"), (Args{"-vn", "-c:a", "wmav2", "-b:a", "192k"}));
    // An unknown extension falls back to the MP3 encoder, and extract_dest is not what decides
    // that.
    EXPECT_EQ(extract_codec("/m/x.xyz"), (Args{"-vn", "-c:a", "libmp3lame", "-q:a", "2"}));
    // The end point is turned into a length: 22.5 - 10.0 = 12.5 for -t. Whole seconds keep their
    // ".0" in the text.
    EXPECT_EQ(extract_args("/w/a.mp4", 10.0, 22.5, "/m/x.wav"),
              (Args{"-y", "-i", "/w/a.mp4", "-ss", "10.0", "-t", "12.5", "-avoid_negative_ts", "make_zero", "-vn",
                    "-c:a", "pcm_s16le", "/m/x.wav"}));
}

TEST(ShrinkRecipes, QualityStepFromTheEstimate) {
    // 2000 MB of 100 minutes, 25 minutes selected.
    const double s = shrink_estimate_mb(2000ULL * 1048576, 1500, 6000);
    EXPECT_DOUBLE_EQ(s, 500.0);
    auto step = shrink_step(s);
    // 500 is the first value of the stronger step, as 499.9 still gets 26. The 55% saving leaves
    // 500 * 0.45 = 225 MB.
    EXPECT_EQ(step.crf, "28");
    EXPECT_EQ(step.estimate_mb, 225);
    EXPECT_EQ(step.estimate_text, "~{0} MB (smanjenje ~55%)");
    EXPECT_EQ(shrink_step(499.9).crf, "26");
    // 299 fits 60 percent of 499.9, which is 299.94, cut down and not rounded.
    EXPECT_EQ(shrink_step(499.9).estimate_mb, 299);
    EXPECT_EQ(shrink_step(1500).crf, "30");
    EXPECT_EQ(shrink_step(3000).crf, "32");
    EXPECT_EQ(shrink_step(3000).estimate_text, "~{0} MB (smanjenje ~75%)");
    // With an unknown or zero total length there is no share to work out, so the whole size is
    // returned and nothing is divided by zero.
    EXPECT_DOUBLE_EQ(shrink_estimate_mb(10 * 1048576, 5, std::nullopt), 10.0);
    EXPECT_DOUBLE_EQ(shrink_estimate_mb(10 * 1048576, 5, 0.0), 10.0);
}

TEST(ShrinkRecipes, TargetSize) {
    EXPECT_EQ(parse_target_mb(" 700 "), 700.0);
    EXPECT_EQ(parse_target_mb("0.5"), 0.5);
    // Number parsers commonly accept "inf", "nan" and the "7e2" at the front of "7e2x", so the
    // rule is a finite positive number with nothing but spaces around it.
    for (const char* bad : {"700,5", "abc", "0", "-5", "", "inf", "nan", "7e2x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_target_mb(bad).has_value());
    }
    // 700 MB * 8192 / 600 s = 9557 kb/s, less 128 for the sound, gives 9429. One megabyte over an
    // hour would come out negative and is raised to 200.
    EXPECT_EQ(shrink_video_kbps(700, 600), 9429);
    EXPECT_EQ(shrink_video_kbps(1, 3600), 200);
    EXPECT_FALSE(shrink_video_kbps(700, 0).has_value());
    // The result is too large for an integer, so no value comes back.
    EXPECT_FALSE(shrink_video_kbps(1e300, 1).has_value());
}

TEST(ShrinkRecipes, JobArgs) {
    // A given bit rate wins over the quality "26", which does not appear. The peak is 1.5 times
    // the rate, cut to 14143, and the buffer twice the rate.
    EXPECT_EQ(shrink_args("/w/a.mp4", 0.0, 600.0, 9429, "26", "/m/s.mp4"),
              (Args{"-y", "-ss", "0.0", "-i", "/w/a.mp4", "-t", "600.0", "-c:v", "libx264", "-preset", "fast", "-b:v",
                    "9429k", "-maxrate", "14143k", "-bufsize", "18858k", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                    "128k", "/m/s.mp4"}));
    EXPECT_EQ(shrink_args("/w/a.mkv", 5.0, 65.0, std::nullopt, "28", "/m/s.mkv"),
              (Args{"-y", "-ss", "5.0", "-i", "/w/a.mkv", "-t", "60.0", "-c:v", "libx264", "-preset", "fast", "-crf",
                    "28", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "/m/s.mkv"}));
    // Sound files get their own encoder.
    EXPECT_EQ(shrink_args("/w/a.mp3", 0.0, 60.0, std::nullopt, "26", "/m/s.mp3"),
              (Args{"-y", "-ss", "0.0", "-i", "/w/a.mp3", "-t", "60.0", "-vn", "-c:a", "libmp3lame", "-b:a", "128k",
                    "/m/s.mp3"}));
    // The source is .ogg and the target .opus, so the target's name picks the encoder.
    EXPECT_EQ(shrink_args("/w/a.ogg", 0.0, 60.0, std::nullopt, "26", "/m/s.opus"),
              (Args{"-y", "-ss", "0.0", "-i", "/w/a.ogg", "-t", "60.0", "-vn", "-c:a", "libopus", "-b:a", "128k",
                    "/m/s.opus"}));
}

TEST(ExtractRecipes, TemporaryNameBesideTheTarget) {
    // Static, so that the lambda can use it without a capture.
    static std::set<std::string> existing;
    existing = {"/m/x.mp3.tmp.mp3"};
    auto taken = [](const std::string& p) { return existing.count(p) > 0; };
    // The extension is repeated at the end, in lower case, because ffmpeg picks the output format
    // from it. A taken name gets a number before that extension.
    EXPECT_EQ(temp_beside("/m/y.MP3", taken), "/m/y.MP3.tmp.mp3");
    EXPECT_EQ(temp_beside("/m/x.mp3", taken), "/m/x.mp3.tmp1.mp3");
    EXPECT_EQ(temp_beside("/m/z", taken), "/m/z.tmp");
}
