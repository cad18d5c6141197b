/*
 * Checks the decisions behind joining media: where a guest file goes in its host, which parts of
 * the host remain around it, and whether the guest can be copied or must be converted. Probed text
 * becomes MediaFacts, and those facts drive both the match decision and the conversion arguments.
 * Further tests cover output names, the order shown to the user and names that a concat list
 * cannot hold. Nearly everything compares plain values; the last test runs ffmpeg and ffprobe on
 * real files.
 */
#include <gtest/gtest.h>

#include "join/join_recipes.hpp"

#include <filesystem>

#include "media/concat_list.hpp"
#include "media/ffmpeg_tools.hpp"
#include "video/render_support.hpp"

using namespace join;

TEST(JoinRecipes, PositionWords) {
    EXPECT_EQ(spot_of("marker_in"), Spot::MarkerIn);
    EXPECT_EQ(spot_of("marker_out"), Spot::MarkerOut);
    EXPECT_EQ(spot_of("pocetak"), Spot::Start);
    EXPECT_EQ(spot_of("kraj"), Spot::End);
    // A word outside the known set falls back to End, the same spot that "kraj" gives.
    EXPECT_EQ(spot_of("bilo sta"), Spot::End);

    struct Case {
        Spot spot;
        std::optional<double> in, out, dur, pos;
    };
    // Each marker spot reads its own marker and ignores the other: with 12.5 and 20.0 set,
    // MarkerIn gives 12.5 and MarkerOut 20.0. A missing marker gives no value instead of falling
    // back to the start or the end.
    const Case cases[] = {
        {Spot::MarkerIn, 12.5, 20.0, 60.0, 12.5},
        {Spot::MarkerIn, std::nullopt, 20.0, 60.0, std::nullopt},  // marker missing
        {Spot::MarkerOut, 12.5, 20.0, 60.0, 20.0},
        {Spot::MarkerOut, 12.5, std::nullopt, 60.0, std::nullopt},
        {Spot::Start, std::nullopt, std::nullopt, 60.0, 0.0},
        {Spot::End, std::nullopt, std::nullopt, 60.0, 60.0},
        {Spot::End, std::nullopt, std::nullopt, std::nullopt, 0.0},  // no duration: 0.0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.spot));
        EXPECT_EQ(join_position(c.spot, c.in, c.out, c.dur), c.pos);
    }
}

TEST(JoinRecipes, PlanTolerances) {
    struct Case {
        double pos;
        std::optional<double> dur;
        bool before, after;
    };
    // A part of the host is kept when it is longer than 0.1 s. At 59.85 of 60 the rest is 0.15 s,
    // so both parts stay; at 59.95 it is 0.05 s, so nothing follows the guest. The last row takes
    // the 0.0 that join_position returns for End without a duration.
    const Case cases[] = {
        {0.0, 60.0, false, true},     // start: guest then the rest
        {60.0, 60.0, true, false},    // end: the host then the guest
        {0.05, 60.0, false, true},    // a start marker at 0.05 s counts as the start
        {0.1, 60.0, false, true},     // 0.1 itself is still the start
        {0.11, 60.0, true, true},
        {59.95, 60.0, true, false},   // within 0.1 s of the end counts as the end
        {59.85, 60.0, true, true},
        {30.0, std::nullopt, true, false},  // unknown duration: never a part after
        {30.0, 0.0, true, false},
        {0.0, std::nullopt, false, false},  // "kraj" without duration: the guest alone
    };
    for (const auto& c : cases) {
        // The -1 only labels an unknown duration in the failure message; join_plan still receives
        // the empty optional.
        SCOPED_TRACE(testing::Message() << c.pos << " of " << c.dur.value_or(-1));
        auto p = join_plan(c.pos, c.dur);
        EXPECT_EQ(p.before, c.before);
        EXPECT_EQ(p.after, c.after);
    }
}

namespace {
const char* kMp3 =
    "[STREAM]\ncodec_name=mp3\ncodec_type=audio\nsample_rate=44100\nchannels=2\nchannel_layout=stereo\n"
    "r_frame_rate=0/0\nbit_rate=128000\n[/STREAM]\n";
// The carriage returns are deliberate input: unless the parser strips them, the codec would read
// as "h264\r" and every text comparison on these facts would fail.
const char* kMp4 =
    "[STREAM]\r\ncodec_name=h264\r\ncodec_type=video\r\nwidth=160\r\nheight=120\r\npix_fmt=yuv420p\r\n"
    "r_frame_rate=25/1\r\nbit_rate=135480\r\n[/STREAM]\r\n[STREAM]\r\ncodec_name=aac\r\ncodec_type=audio\r\n"
    "sample_rate=44100\r\nchannels=1\r\nchannel_layout=mono\r\nr_frame_rate=0/0\r\nbit_rate=70280\r\n[/STREAM]\r\n";

// Builds sound facts with no picture, no duration and a bit rate of 0, which the conversion
// arguments treat as unknown and leave out.
MediaFacts audio(const std::string& codec, int rate, int ch, const std::string& layout) {
    MediaFacts f;
    f.audio = AudioFacts{codec, rate, ch, layout, 0};
    return f;
}
}  // namespace

TEST(JoinRecipes, ParsesProbedStreams) {
    auto a = parse_media_facts(kMp3);
    ASSERT_TRUE(a.audio);
    EXPECT_FALSE(a.video);
    EXPECT_EQ(a.audio->codec, "mp3");
    EXPECT_EQ(a.audio->sample_rate, 44100);
    EXPECT_EQ(a.audio->channels, 2);
    EXPECT_EQ(a.audio->layout, "stereo");
    EXPECT_EQ(a.audio->bit_rate, 128000);

    auto v = parse_media_facts(kMp4);
    ASSERT_TRUE(v.video);
    ASSERT_TRUE(v.audio);
    EXPECT_EQ(v.video->codec, "h264");
    EXPECT_EQ(v.video->width, 160);
    EXPECT_EQ(v.video->height, 120);
    EXPECT_EQ(v.video->pix_fmt, "yuv420p");
    // The frame rate stays a fraction in text form, so it can be handed to "-r" unchanged and
    // rates such as 30000/1001 lose nothing to rounding.
    EXPECT_EQ(v.video->frame_rate, "25/1");
    EXPECT_EQ(v.audio->codec, "aac");
    EXPECT_EQ(v.audio->layout, "mono");

    EXPECT_FALSE(a.duration);
    // The length is read from the FORMAT section. "N/A" there must give no value rather than 0,
    // since a zero length would look like a real answer.
    auto with_length = parse_media_facts(std::string(kMp3) + "[FORMAT]\nduration=5.041633\n[/FORMAT]\n");
    ASSERT_TRUE(with_length.duration);
    EXPECT_DOUBLE_EQ(*with_length.duration, 5.041633);
    EXPECT_FALSE(parse_media_facts(std::string(kMp3) + "[FORMAT]\nduration=N/A\n[/FORMAT]\n").duration);
    // A stream's own duration is not the file's.
    EXPECT_FALSE(parse_media_facts("[STREAM]\ncodec_type=audio\nduration=3.0\n[/STREAM]\n").duration);

    // Empty or meaningless probe output is not an error: it gives facts whose known() is false,
    // which is how a failed probe is recognised.
    EXPECT_FALSE(parse_media_facts("").known());
    EXPECT_FALSE(parse_media_facts("garbage\nno=streams\n").known());
    // A second audio stream does not replace the first.
    auto two = parse_media_facts(std::string(kMp3) +
                                 "[STREAM]\ncodec_name=aac\ncodec_type=audio\nsample_rate=8000\n[/STREAM]\n");
    EXPECT_EQ(two.audio->codec, "mp3");
}

TEST(JoinRecipes, GuestMatchDecision) {
    struct Case {
        const char* what;
        MediaFacts host, guest;
        bool match;
    };
    // Codec, sample rate, channel count and layout must all agree. An empty layout is treated as
    // unknown and does not block a match, and a guest with no facts at all counts as matching, so
    // a failed probe does not force a conversion.
    const Case cases[] = {
        {"same mp3", audio("mp3", 44100, 2, "stereo"), audio("mp3", 44100, 2, "stereo"), true},
        {"wav into mp3", audio("mp3", 44100, 2, "stereo"), audio("pcm_s16le", 44100, 2, "stereo"), false},
        {"48k into 44.1k", audio("mp3", 44100, 2, "stereo"), audio("mp3", 48000, 2, "stereo"), false},
        {"mono into stereo", audio("mp3", 44100, 2, "stereo"), audio("mp3", 44100, 1, "mono"), false},
        {"layout unknown on one side", audio("pcm_s16le", 44100, 2, ""), audio("pcm_s16le", 44100, 2, "stereo"),
         true},
        {"probe failed", audio("mp3", 44100, 2, "stereo"), MediaFacts{}, true},
        {"same mp4", parse_media_facts(kMp4), parse_media_facts(kMp4), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(guest_matches_host(c.host, c.guest), c.match);
    }
    // One differing property is enough to refuse: only the width changes here, from 160 to 320,
    // while codec, height and sound stay equal.
    auto bigger = parse_media_facts(kMp4);
    bigger.video->width = 320;
    EXPECT_FALSE(guest_matches_host(parse_media_facts(kMp4), bigger));
    // A stream present in the host but absent from the guest is also a mismatch, even though the
    // pictures agree.
    auto silent = parse_media_facts(kMp4);
    silent.audio.reset();
    EXPECT_FALSE(guest_matches_host(parse_media_facts(kMp4), silent));
}

TEST(JoinRecipes, GuestCopyAndConversionArguments) {
    EXPECT_EQ(guest_copy_args("/c/Marko's intro.mp3", "/t/g.mp3"),
              (Args{"-y", "-i", "/c/Marko's intro.mp3", "-c", "copy", "/t/g.mp3"}));
    // A relative name starting with a dash gets "./" in front, otherwise ffmpeg would read it as
    // an option.
    EXPECT_EQ(guest_copy_args("-x.mp3", "/t/g.mp3"), (Args{"-y", "-i", "./-x.mp3", "-c", "copy", "/t/g.mp3"}));

    MediaFacts mp3 = parse_media_facts(kMp3);
    // The encoder follows the host's probed codec, not the arguments passed in: "copy" is replaced
    // by libmp3lame, because copying would leave the WAV guest's PCM in place. Rate, channels and
    // bit rate come from the host too.
    EXPECT_EQ(guest_convert_args("/c/g.wav", mp3, {"-vn", "-c:a", "copy"}, "/t/g.mp3"),
              (Args{"-y", "-i", "/c/g.wav", "-vn", "-c:a", "libmp3lame", "-ar", "44100", "-ac", "2", "-b:a", "128000",
                    "/t/g.mp3"}));
    // Lossless hosts get no bit rate.
    EXPECT_EQ(guest_convert_args("/c/g.mp3", audio("flac", 48000, 1, "mono"), {"-vn", "-c:a", "flac"}, "/t/g.flac"),
              (Args{"-y", "-i", "/c/g.mp3", "-vn", "-c:a", "flac", "-ar", "48000", "-ac", "1", "/t/g.flac"}));
    // A codec we cannot write falls back to the host extension's encoder.
    EXPECT_EQ(guest_convert_args("/c/g.mp3", audio("wmav2", 44100, 2, ""), {"-vn", "-c:a", "pcm_s16le"}, "/t/g.wav"),
              (Args{"-y", "-i", "/c/g.mp3", "-vn", "-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2", "/t/g.wav"}));

    // The guest is shrunk or enlarged to fit the host's frame without distortion, then centred on
    // bars. A 320x180 guest becomes 160x90 and gets 15 lines above and 15 below to reach 160x120.
    // With setsar=1 the pixels are square.
    EXPECT_EQ(guest_convert_args("/c/g.mkv", parse_media_facts(kMp4), {}, "/t/g.mp4"),
              (Args{"-y", "-i", "/c/g.mkv", "-vf",
                    "scale=160:120:force_original_aspect_ratio=decrease,pad=160:120:(ow-iw)/2:(oh-ih)/2,setsar=1", "-r",
                    "25/1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a", "aac",
                    "-ar", "44100", "-ac", "1", "-b:a", "70280", "/t/g.mp4"}));
}

TEST(JoinRecipes, SeveralFilesNamesAndOrder) {
    EXPECT_EQ(proposed_join_name(".mp3"), "spojeno.mp3");
    struct Case {
        const char *chosen, *ext, *out;
    };
    // Surrounding whitespace is trimmed first, and a name that is then empty stays empty instead
    // of becoming a bare extension. A different extension is kept and the right one added after
    // it, so "zbirka.mp3" becomes "zbirka.mp3.mp4".
    const Case cases[] = {
        {"/d/zbirka", ".mp4", "/d/zbirka.mp4"},
        {"/d/zbirka.MP4", ".mp4", "/d/zbirka.MP4"},  // case ignored
        {"  /d/zbirka.mp4 \n", ".mp4", "/d/zbirka.mp4"},
        {"/d/zbirka.mp3", ".mp4", "/d/zbirka.mp3.mp4"},
        {"   ", ".mp4", ""},
        {"", ".mp3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(join_output_path(c.chosen, c.ext), c.out);
    }
    // The order the dialog gave, never sorted.
    EXPECT_EQ(join_order_text({"/a/treći.mp3", "/b/Marko's intro.mp3", "/a/1.mp3"}),
              "treći.mp3, Marko's intro.mp3, 1.mp3");
    // Each line break character becomes one space, so "\r\n" gives two. With the space of the
    // separator that makes three before "b.mp3".
    EXPECT_EQ(join_order_text({"/a/prvi\nred.mp3", "/a/\r\nb.mp3"}), "prvi red.mp3,   b.mp3");
    // The concat list cannot hold a line break; everything else it can.
    for (const char* name : {"/a/prvi\nred.mp3", "/a/b\r.mp3", "\n"}) EXPECT_FALSE(concat_can_name(name)) << name;
    for (const char* name : {"/a/Marko's \"x\" #1;\t[2].mp3", "/a/šđ\\c.mp3", ""}) EXPECT_TRUE(concat_can_name(name));
    // The temporary name repeats the extension in lower case at its end, so ffmpeg can still pick
    // the container from it.
    EXPECT_EQ(join_temp_output("/d/Spojeno.MP3"), "/d/Spojeno.MP3.tmp.mp3");
}

TEST(JoinRecipes, NamesWithLineBreaksJoinThroughLinks) {
    namespace fs = std::filesystem;
    const fs::path dir = render_support::scratch("names");
    const fs::path links = dir / "links";
    fs::create_directories(links);
    std::vector<std::string> inputs;
    // The first and third names contain line breaks and need links; the third also has quotes,
    // which the list could hold by itself.
    const std::pair<const char*, int> files[] = {{"prvi\nred.mp3", 2500}, {"drugi.mp3", 300}, {"\r\ntreći\r'x'.mp3", 1000}};
    for (const auto& [name, hz] : files) {
        inputs.push_back((dir / name).string());
        ASSERT_EQ(render_support::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(hz) + ":duration=1",
                                          inputs.back()})
                      .exit_code,
                  0);
    }
    int n = 0;
    // The counter moves only when a link name is asked for, so the two links are l0 and l1
    // although the second is for the third input.
    auto fresh = [&](const std::string& ext) { return (links / ("l" + std::to_string(n++) + ext)).string(); };
    std::vector<std::string> made;
    const auto names = concat_names(inputs, fresh, &made);
    ASSERT_TRUE(names);
    // Only the names the list cannot hold are replaced.
    EXPECT_EQ(*names, (std::vector<std::string>{(links / "l0.mp3").string(), inputs[1], (links / "l1.mp3").string()}));
    EXPECT_EQ(made, (std::vector<std::string>{(links / "l0.mp3").string(), (links / "l1.mp3").string()}));
    const fs::path list = dir / "list.txt", out = dir / "spojeno.mp3";
    ASSERT_TRUE(write_concat_list(list, std::vector<fs::path>(names->begin(), names->end())));
    std::vector<std::string> args = concat_input_args(list);
    for (const char* a : {"-c", "copy", "-y"}) args.push_back(a);
    args.push_back(out.string());
    const auto r = render_support::ffmpeg(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto probe = platform::run_capture({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                        out.string()});
    // Three inputs of one second each. The tolerance leaves room for MP3 encoder padding and whole
    // frames of about 26 ms at every seam.
    EXPECT_NEAR(parse_probe_number(probe.out).value_or(0), 3.0, 0.15);
    // A link that cannot be made leaves no value and says what it made.
    made.clear();
    // The directory "missing" does not exist, so the first link already fails and the list of made
    // links stays empty.
    auto nowhere = [&](const std::string& ext) { return (dir / "missing" / ("x" + ext)).string(); };
    EXPECT_FALSE(concat_names(inputs, nowhere, &made));
    EXPECT_TRUE(made.empty());
}
