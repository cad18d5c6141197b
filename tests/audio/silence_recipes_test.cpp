// The silence commands' argument lists, parsers and rules against their
// exact texts.
#include <gtest/gtest.h>

#include "audio/silence_recipes.hpp"

using namespace audio;

TEST(SilenceRecipes, SliderWords) {
    EXPECT_EQ(slider_value_words(5), "50 milisekundi");
    EXPECT_EQ(slider_value_words(50), "500 milisekundi");
    EXPECT_EQ(slider_value_words(99), "990 milisekundi");
    EXPECT_EQ(slider_value_words(100), "1.00 sekundi");
    EXPECT_EQ(slider_value_words(150), "1.50 sekundi");
    EXPECT_EQ(slider_value_words(250), "2.50 sekundi");
    EXPECT_EQ(slider_value_words(6000), "60.00 sekundi");
    EXPECT_DOUBLE_EQ(slider_seconds(250), 2.5);
}

TEST(SilenceRecipes, DetectionLinesAreReadAsEachCommandReadsThem) {
    const std::string out =
        "size=N/A time=00:00:00.00 bitrate=N/A speed=N/A    [silencedetect @ 0x5] silence_start: 0\n"
        "[silencedetect @ 0x5] silence_end: 1.5 | silence_duration: 1.5\n"
        "[silencedetect @ 0x5] silence_start: 1e+01\n"
        "[silencedetect @ 0x5] silence_start:  -0.0104\n"
        "[silencedetect @ 0x5] silence_end:12.25 | silence_duration: 2\n";
    // The edge trim: one blank, exponent form allowed.
    EXPECT_EQ(silence_numbers(out, "silence_start:", true), (std::vector<double>{0.0, 10.0}));
    EXPECT_EQ(silence_numbers(out, "silence_end:", true), (std::vector<double>{1.5}));
    // The removal: any blanks, digits and points only (a minus sign is skipped).
    EXPECT_EQ(silence_numbers(out, "silence_start:", false), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(silence_numbers(out, "silence_end:", false), (std::vector<double>{1.5, 12.25}));
}

TEST(SilenceRecipes, EdgeTrimPoints) {
    struct Case {
        const char* what;
        std::vector<double> starts, ends;
        double dur;
        double start, end;
        bool nothing;
    } cases[] = {
        {"both edges", {0.0, 57.2}, {1.5, 60.0}, 60.0, 1.5, 57.2, false},
        {"trailing silence without a printed end", {0.0, 57.2}, {1.5}, 60.0, 1.5, 57.2, false},
        {"start only", {0.0, 30.0}, {1.5, 31.0}, 60.0, 1.5, 60.0, false},
        {"first silence at 0.2 s is not leading", {0.2}, {1.0}, 60.0, 0.0, 60.0, true},
        {"no silence", {}, {}, 60.0, 0.0, 60.0, true},
        // Sound after a short pause near the end is kept.
        {"pause 3 s before the end with sound after it", {57.0}, {57.3}, 60.0, 0.0, 60.0, true},
        {"end printed a little before the probed end", {56.5}, {59.8}, 60.0, 0.0, 56.5, false},
        {"edges within 0.05 s", {0.0}, {0.04}, 60.0, 0.04, 60.0, true},
        {"whole file silent", {0.0}, {60.0}, 60.0, 60.0, 60.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = edge_trim_points(c.starts, c.ends, c.dur);
        EXPECT_DOUBLE_EQ(p.start, c.start);
        EXPECT_DOUBLE_EQ(p.end, c.end);
        EXPECT_EQ(edge_trim_nothing(p, c.dur), c.nothing);
    }
}

TEST(SilenceRecipes, EdgeReport) {
    EdgeTrim both{1.5, 57.2};
    EXPECT_EQ(one_decimal(*edge_cut_start(both)), "1.5");
    EXPECT_EQ(one_decimal(*edge_cut_end(both, 60.0)), "2.8");
    EdgeTrim start_only{1.5, 60.0};
    EXPECT_FALSE(edge_cut_end(start_only, 60.0).has_value());
    EdgeTrim end_only{0.04, 50.0};
    EXPECT_FALSE(edge_cut_start(end_only).has_value());
}

TEST(SilenceRecipes, EdgeCutArgs) {
    EdgeTrim p{1.5, 57.2};
    EXPECT_EQ(edge_detect_args("/w/a.mp3"),
              (Args{"-y", "-i", "/w/a.mp3", "-af", "silencedetect=noise=-50dB:duration=0.2", "-f", "null", "-"}));
    EXPECT_EQ(edge_cut_args("/w/a.mp3", p, true, {"-vn", "-c:a", "copy"}, "/w/r.mp3"),
              (Args{"-y", "-accurate_seek", "-i", "/w/a.mp3", "-ss", "1.5", "-t", "55.7", "-vn", "-c:a", "copy",
                    "/w/r.mp3"}));
    EXPECT_EQ(edge_cut_args("/w/a.mp4", p, false, {"-c:v", "libx264"}, "/w/r.mp4"),
              (Args{"-y", "-ss", "1.5", "-i", "/w/a.mp4", "-t", "55.7", "-c:v", "libx264", "/w/r.mp4"}));
    // 0.005 s edges are written as they are.
    EXPECT_EQ(edge_cut_args("a.wav", {0.005, 1.005}, true, {}, "r.wav")[5], "0.005");
}

TEST(SilenceRecipes, SoundProbe) {
    struct Case {
        const char* out;
        const char* rate;
        const char* layout;
    } cases[] = {
        {"sample_rate=48000\nchannels=2\nchannel_layout=stereo\n", "48000", "stereo"},
        {"sample_rate=22050\nchannels=1\nchannel_layout=mono\n", "22050", "mono"},
        {"sample_rate=44100\nchannel_layout=2c\n", "44100", "stereo"},
        {"sample_rate=44100\nchannels=6\nchannel_layout=5.1(side)\n", "44100", "5.1(side)"},
        // A WAV without a channel mask: the count decides.
        {"sample_rate=44100\nchannels=2\nchannel_layout=unknown\n", "44100", "stereo"},
        {"sample_rate=44100\nchannels=1\nchannel_layout=unknown\n", "44100", "mono"},
        {"sample_rate=44100\nchannels=4\nchannel_layout=unknown\n", "44100", "4c"},
        {"", "44100", "stereo"},
        {"sample_rate=N/A\n", "44100", "stereo"},
        {"sample_rate=44100\nchannel_layout=a:b;c\n", "44100", "stereo"},  // never into the filter graph
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        auto s = parse_sound_probe(c.out);
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(s.layout, c.layout);
    }
    auto s = parse_sound_probe("codec_name=pcm_s24le\nsample_fmt=s32\nsample_rate=44100\n");
    EXPECT_EQ(pause_codec(".wav", s, {"-vn", "-c:a", "pcm_s16le"}), (Args{"-vn", "-c:a", "pcm_s24le"}));
    EXPECT_EQ(pause_codec(".flac", s, {"-vn", "-c:a", "flac"}), (Args{"-vn", "-c:a", "flac", "-sample_fmt", "s32"}));
    EXPECT_EQ(pause_codec(".mp3", s, {"-vn", "-c:a", "libmp3lame"}), (Args{"-vn", "-c:a", "libmp3lame"}));
}

TEST(SilenceRecipes, PictureProbe) {
    struct Case {
        const char* out;
        const char* w;
        const char* h;
        const char* r;
    } cases[] = {
        {"1920,1080,25/1\n", "1920", "1080", "25/1"},
        {"0,0,\n", "1280", "720", "30/1"},
        {"640,480", "1280", "720", "30/1"},
        {"x,480,25/1", "1280", "720", "30/1"},
        {"640,y,25/1", "640", "720", "30/1"},
        {"640,480,25/1:x", "640", "480", "30/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        auto p = parse_picture_probe(c.out);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        EXPECT_EQ(p.rate, c.r);
    }
    EXPECT_EQ(picture_probe_args("/w/a.mp4"),
              (Args{"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height,r_frame_rate", "-of",
                    "csv=p=0", "/w/a.mp4"}));
}

TEST(SilenceRecipes, PauseArgs) {
    SoundParams s{"48000", "mono"};
    EXPECT_EQ(pause_audio_args(s, 2.5, {"-vn", "-c:a", "libmp3lame", "-q:a", "2"}, "/w/p.mp3"),
              (Args{"-y", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "2.5", "-vn", "-c:a", "libmp3lame",
                    "-q:a", "2", "-ar", "48000", "/w/p.mp3"}));
    PictureParams p{"1920", "1080", "25/1"};
    EXPECT_EQ(pause_video_args({"44100", "stereo"}, p, 1.0, {"-c:v", "libx264"}, "/w/p.mp4"),
              (Args{"-y", "-f", "lavfi", "-i", "color=black:size=1920x1080:rate=25/1:duration=1.0", "-f", "lavfi", "-i",
                    "aevalsrc=0:c=stereo:s=44100:d=1.0", "-t", "1.0", "-ar", "44100", "-c:v", "libx264",
                    "/w/p.mp4"}));
}

TEST(SilenceRecipes, PauseInsertedToTheSample) {
    const SoundParams s{"48000", "5.1(side)"};
    const Args enc{"-c:a", "flac", "-sample_fmt", "s32"};
    struct Case {
        long long at;
        bool after;
        std::string graph;
    };
    const Case cases[] = {
        // In the middle: the track up to the sample, the pause, the rest.
        {59259, true,
         "[0:a]atrim=end_sample=59259,asetpts=PTS-STARTPTS[s0];[1:a]atrim=end_sample=17760,asetpts=PTS-STARTPTS[s1];"
         "[0:a]atrim=start_sample=59259,asetpts=PTS-STARTPTS[s2];[s0][s1][s2]concat=n=3:v=0:a=1[aout]"},
        // At the start: the pause, then the whole track.
        {0, true,
         "[1:a]atrim=end_sample=17760,asetpts=PTS-STARTPTS[s0];[0:a]anull[s1];[s0][s1]concat=n=2:v=0:a=1[aout]"},
        // At the end: appended.
        {144000, false,
         "[0:a]atrim=end_sample=144000,asetpts=PTS-STARTPTS[s0];[1:a]atrim=end_sample=17760,asetpts=PTS-STARTPTS[s1];"
         "[s0][s1]concat=n=2:v=0:a=1[aout]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(pause_insert_args("/w/a.flac", s, c.at, c.after, 17760, enc, "/w/r.flac"),
                  (Args{"-y", "-i", "/w/a.flac", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=5.1(side)",
                        "-filter_complex", c.graph, "-map", "[aout]", "-map", "0:v?", "-c:v", "copy",
                        "-disposition:v:0", "attached_pic", "-map_metadata", "0", "-map_metadata:s:a", "0:s:a",
                        "-c:a", "flac", "-sample_fmt", "s32", "/w/r.flac"}));
    }
    // A WAV holds no cover: only the tags are carried.
    EXPECT_EQ(pause_insert_args("/w/a.wav", {"11025", "mono"}, 11025, true, 4079, {"-c:a", "pcm_s24le"}, "/w/r.wav"),
              (Args{"-y", "-i", "/w/a.wav", "-f", "lavfi", "-i", "anullsrc=r=11025:cl=mono", "-filter_complex",
                    "[0:a]atrim=end_sample=11025,asetpts=PTS-STARTPTS[s0];[1:a]atrim=end_sample=4079,asetpts=PTS-"
                    "STARTPTS[s1];[0:a]atrim=start_sample=11025,asetpts=PTS-STARTPTS[s2];[s0][s1][s2]concat=n=3:v=0:"
                    "a=1[aout]",
                    "-map", "[aout]", "-map_metadata", "0", "-map_metadata:s:a", "0:s:a", "-c:a", "pcm_s24le",
                    "/w/r.wav"}));
    // Copied MP3 pieces take the working copy's tags and cover.
    EXPECT_EQ(pause_join_codec("/w/a.mp3", ".mp3"),
              (Args{"-i", "/w/a.mp3", "-map", "0:a", "-c:a", "copy", "-map", "1:v?", "-c:v", "copy",
                    "-disposition:v:0", "attached_pic", "-map_metadata", "1", "-map_metadata:s:a", "1:s:a"}));
    EXPECT_EQ(pause_join_codec("/w/a.aac", ".aac"),
              (Args{"-i", "/w/a.aac", "-map", "0:a", "-c:a", "copy", "-map_metadata", "1", "-map_metadata:s:a",
                    "1:s:a"}));
}

TEST(SilenceRecipes, RemovalFilterAndStretches) {
    EXPECT_EQ(removal_filter(slider_seconds(100)), "silencedetect=noise=-50dB:d=1.0");
    EXPECT_EQ(removal_filter(slider_seconds(1)), "silencedetect=noise=-50dB:d=0.01");
    EXPECT_EQ(removal_filter(slider_seconds(6000)), "silencedetect=noise=-50dB:d=60.0");
    EXPECT_EQ(removal_detect_args("/w/a.wav", 1.0),
              (Args{"-i", "/w/a.wav", "-af", "silencedetect=noise=-50dB:d=1.0", "-f", "null", "-"}));

    // Pairs by position; an unfinished last silence is not a pause.
    EXPECT_EQ(pair_pauses({10.0, 30.0, 59.0}, {12.0, 31.5}), (std::vector<Range>{{10.0, 12.0}, {30.0, 31.5}}));
    EXPECT_EQ(kept_between_pauses({{10.0, 12.0}, {30.0, 31.5}}, 60.0),
              (std::vector<Range>{{0.0, 10.0}, {12.0, 30.0}, {31.5, 60.0}}));
    // A pause within 0.5 s of the start removes the beginning.
    EXPECT_EQ(kept_between_pauses({{0.4, 2.0}}, 10.0), (std::vector<Range>{{2.0, 10.0}}));
    // 0.4 s of sound between two pauses goes with them.
    EXPECT_EQ(kept_between_pauses({{5.0, 6.0}, {6.4, 8.0}}, 20.0), (std::vector<Range>{{0.0, 5.0}, {8.0, 20.0}}));
    // No duration: the sound after the last pause is dropped.
    EXPECT_EQ(kept_between_pauses({{5.0, 6.0}}, 0.0), (std::vector<Range>{{0.0, 5.0}}));
    EXPECT_TRUE(kept_between_pauses({{0.0, 10.0}}, 10.0).empty());
}
