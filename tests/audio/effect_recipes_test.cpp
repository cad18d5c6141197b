// The effect runner's graphs and argument lists, the loudness decisions and
// the speed change's pieces, against their exact strings.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/effect_recipes.hpp"

using namespace audio;

// The arguments are start, end, duration and the filter chain. Only the middle part carries the
// chain. Each part resets its timestamps with asetpts because atrim keeps the original ones, and n
// in concat has to equal the number of labels before it: 3 here, 2 when one side is dropped.
TEST(FxRecipes, FilterGraphByPartsAroundTheSelection) {
    const std::string f = "adeclick,adeclip";
    EXPECT_EQ(fx_filter_graph(10.0, 20.0, 60.0, f),
              "[0:a]atrim=0:10.0,asetpts=PTS-STARTPTS[apre];[0:a]atrim=10.0:20.0,asetpts=PTS-STARTPTS,adeclick,adeclip"
              "[aseg];[0:a]atrim=20.0,asetpts=PTS-STARTPTS[apost];[apre][aseg][apost]concat=n=3:v=0:a=1[aout]");
    // Ends 0.005 s before the end: no part after.
    EXPECT_EQ(fx_filter_graph(10.5, 59.995, 60.0, f),
              "[0:a]atrim=0:10.5,asetpts=PTS-STARTPTS[apre];[0:a]atrim=10.5:59.995,asetpts=PTS-STARTPTS,adeclick,"
              "adeclip[aseg];[apre][aseg]concat=n=2:v=0:a=1[aout]");
    // Starts at 0.005 s: no part before.
    EXPECT_EQ(fx_filter_graph(0.005, 30.0, 60.0, f),
              "[0:a]atrim=0.005:30.0,asetpts=PTS-STARTPTS,adeclick,adeclip[aseg];[0:a]atrim=30.0,asetpts=PTS-"
              "STARTPTS[apost];[aseg][apost]concat=n=2:v=0:a=1[aout]");
    // With nothing on either side the graph needs no trimming or concat, so the chain runs on the
    // input directly and still ends in the [aout] label that fx_args maps.
    EXPECT_EQ(fx_filter_graph(0.0, 60.0, 60.0, f), "[0:a]adeclick,adeclip[aout]");
    // An unknown duration has no part after.
    EXPECT_EQ(fx_filter_graph(0.0, 5.0, 0.0, f), "[0:a]adeclick,adeclip[aout]");
    // The edges: 0.01 itself has no part before, duration - 0.01 no part after.
    EXPECT_FALSE(fx_parts(0.01, 5, 60).before);
    EXPECT_TRUE(fx_parts(0.011, 5, 60).before);
    EXPECT_FALSE(fx_parts(1, 59.99, 60).after);
    // An end of 59.98 leaves 0.02 s, more than the 0.01 s margin, so the rest is kept as a part of
    // its own.
    EXPECT_TRUE(fx_parts(1, 59.98, 60).after);
}

// The boolean given to fx_args tells a video from a sound file and decides the stream mapping. The
// encoder arguments go in unchanged just before the output path.
TEST(FxRecipes, ArgumentListsAndEncoders) {
    const std::string g = "[0:a]x[aout]";
    // The question mark in 0:v? makes the picture optional, so an input without one does not fail.
    // The picture is copied, since only the sound passes through the graph.
    EXPECT_EQ(fx_args("/t/w.mp4", g, true, fx_encoder_args(".mp4"), "/t/o.mp4"),
              (Args{"-y", "-i", "/t/w.mp4", "-filter_complex", g, "-map", "0:v?", "-map", "[aout]", "-c:v", "copy",
                    "-map_metadata", "0", "-c:a", "aac", "-b:a", "256k", "/t/o.mp4"}));
    // The filtered sound is a new stream, so the tags of the input's audio stream are copied by
    // name along with the file's own. Some formats, such as Ogg, keep their tags on the stream.
    EXPECT_EQ(fx_args("/t/w.wav", g, false, fx_encoder_args(".wav"), "/t/o.wav"),
              (Args{"-y", "-i", "/t/w.wav", "-filter_complex", g, "-map", "[aout]", "-map_metadata", "0",
                    "-map_metadata:s:a", "0:s:a", "-c:a", "pcm_s16le", "/t/o.wav"}));
    // An MP3 also takes the cover image, which ffmpeg treats as a video stream. It is mapped after
    // the sound, copied and marked attached_pic so that players see a cover and not a film.
    EXPECT_EQ(fx_args("/t/w.mp3", g, false, fx_encoder_args(".mp3"), "/t/o.mp3"),
              (Args{"-y", "-i", "/t/w.mp3", "-filter_complex", g, "-map", "[aout]", "-map", "0:v?", "-c:v", "copy",
                    "-disposition:v:0", "attached_pic", "-map_metadata", "0", "-map_metadata:s:a", "0:s:a", "-c:a",
                    "libmp3lame", "-q:a", "2", "/t/o.mp3"}));
    EXPECT_EQ(fx_encoder_args(".mp3"), (Args{"-c:a", "libmp3lame", "-q:a", "2"}));
    EXPECT_EQ(fx_encoder_args(".mkv"), (Args{"-c:a", "aac", "-b:a", "256k"}));
    EXPECT_EQ(fx_encoder_args(".m4a"), (Args{"-c:a", "aac", "-b:a", "256k"}));
    // Containers that take no AAC keep an encoder of their own.
    EXPECT_EQ(fx_encoder_args(".flac"), (Args{"-c:a", "flac"}));
    EXPECT_EQ(fx_encoder_args(".ogg"), (Args{"-c:a", "libvorbis", "-q:a", "4"}));
    // WebM accepts only Vorbis or Opus sound, so it shares the Ogg row and not the AAC one.
    EXPECT_EQ(fx_encoder_args(".webm"), (Args{"-c:a", "libvorbis", "-q:a", "4"}));
    EXPECT_EQ(fx_encoder_args(".oga"), (Args{"-c:a", "libvorbis", "-q:a", "4"}));
    EXPECT_EQ(fx_encoder_args(".opus"), (Args{"-c:a", "libopus", "-b:a", "160k"}));
    // AIFF stores its samples big-endian, hence s16be here against s16le for WAV.
    EXPECT_EQ(fx_encoder_args(".aiff"), (Args{"-c:a", "pcm_s16be"}));
    EXPECT_EQ(fx_encoder_args(".wma"), (Args{"-c:a", "wmav2", "-b:a", "192k"}));
    // A sound file's own encoder keeps its format and bit depth; a video
    // container's sound keeps its row.
    const Args s24{"-c:a", "pcm_s24le"}, f16{"-c:a", "flac", "-sample_fmt", "s16"};
    EXPECT_EQ(fx_encoder_args(".wav", s24), s24);
    EXPECT_EQ(fx_encoder_args(".flac", f16), f16);
    // The 24-bit PCM passed in is ignored for .mp4, and the result equals the call without it.
    EXPECT_EQ(fx_encoder_args(".mp4", s24), (Args{"-c:a", "aac", "-b:a", "256k"}));
    // The speed change follows the same rule for sound files, both for its pieces and for the
    // join, so the bit depth survives both steps.
    EXPECT_EQ(speed_segment_codec(".wav", s24), s24);
    EXPECT_EQ(speed_join_codec(".flac", f16), f16);
}

TEST(FxRecipes, FadesTitlesAndFixedChains) {
    // The fade-out also starts at 0. The graph has already reset the selection's timestamps, so a
    // fade as long as the selection runs from its first sample to its last.
    EXPECT_EQ(fade_out_filter(3.0), "afade=t=out:st=0:d=3.000:curve=qsin");
    EXPECT_EQ(fade_in_filter(12.5), "afade=t=in:st=0:d=12.500:curve=qsin");
    // Durations are rounded to three decimals, not cut: 1.23456 becomes 1.235.
    EXPECT_EQ(fade_in_filter(1.23456), "afade=t=in:st=0:d=1.235:curve=qsin");
    EXPECT_EQ(strip_ellipsis("Bass boost…"), "Bass boost");
    EXPECT_EQ(strip_ellipsis(" Kompresija … "), "Kompresija");
    // Only the single ellipsis character is removed, so the full stop inside 1.5x stays.
    EXPECT_EQ(strip_ellipsis("Ubrzavanje 1.5x…"), "Ubrzavanje 1.5x");
    EXPECT_STREQ(DENOISE_LIGHT_FILTER, "highpass=f=80,anlmdn=s=3:p=0.002:r=0.02");
    EXPECT_STREQ(DENOISE_STRONG_FILTER, "highpass=f=80,afftdn=nf=-40:nr=0.70");
    // Half of each channel keeps the sum within full scale: two samples at 1.0 give 0.5 + 0.5 =
    // 1.0. The way back to stereo copies the one channel at full level.
    EXPECT_STREQ(STEREO_TO_MONO_FILTER, "pan=mono|c0=0.5*c0+0.5*c1");
    EXPECT_STREQ(MONO_TO_STEREO_FILTER, "pan=stereo|c0=c0|c1=c0");
}

namespace {
// Builds an ffmpeg log around a loudnorm JSON block. The text before and after makes the parser
// find the block by itself, and the numbers are quoted strings, as loudnorm prints them. Only
// input_i changes between most cases.
std::string analysis_output(const std::string& input_i, const std::string& extra = "") {
    return "Input #0, mp3, from 'x.mp3':\n  Duration: 00:01:00.00\n[Parsed_loudnorm_0 @ 0x55] \n{\n"
           "\t\"input_i\" : \"" + input_i + "\",\n\t\"input_tp\" : \"-3.10\",\n\t\"input_lra\" : \"4.20\",\n"
           "\t\"input_thresh\" : \"-45.50\",\n\t\"output_i\" : \"-16.02\",\n\t\"normalization_type\" : \"dynamic\",\n"
           "\t\"target_offset\" : \"0.02\"" + extra + "\n}\nsize=N/A time=00:01:00.00\n";
}
// Repeats the fixed values of analysis_output in the order the second pass lists them, so the two
// must be changed together. measured_I is left to each test because it varies.
const std::string MEASURED_TAIL =
    ":measured_LRA=4.20:measured_TP=-3.10:measured_thresh=-45.50:offset=0.02:linear=true";
}  // namespace

TEST(FxRecipes, AnalysisArguments) {
    // The stretch is cut before loudnorm, so it measures the stretch alone.
    EXPECT_EQ(auto_fix_analysis_args("/t/w.mp3", 10.0, 25.5),
              (Args{"-y", "-i", "/t/w.mp3", "-af",
                    "atrim=10.0:25.5,asetpts=PTS-STARTPTS,loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json", "-f",
                    "null", "-"}));
    // Both analyses build the same list. The null output discards the decoded sound, and the
    // measurement is read from the log text.
    EXPECT_EQ(normalize_analysis_args("/t/w.mp3", 0.0, 60.0),
              (Args{"-y", "-i", "/t/w.mp3", "-af",
                    "atrim=0.0:60.0,asetpts=PTS-STARTPTS,loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json", "-f",
                    "null", "-"}));
}

// Below -30 the sound is Quiet, above -8 it is Loud, and both limits themselves belong to Fine.
// The rows step 0.01 across each limit, so a change from < to <= shows up here.
TEST(FxRecipes, AutoFixDecisionRowsAndBoundaries) {
    const std::string quiet = "dynaudnorm=f=150:g=15,afftdn=nf=-30";
    const std::string loud = "acompressor=threshold=-18dB:ratio=4:attack=5:release=50:makeup=2";
    const std::string fine = "afftdn=nf=-20";
    struct Case {
        std::string input_i;
        AutoFixDecision decision;
        std::string filters;
    } cases[] = {
        {"-35.00", AutoFixDecision::Quiet, quiet}, {"-30.01", AutoFixDecision::Quiet, quiet},
        {"-30.00", AutoFixDecision::Fine, fine},   {"-30", AutoFixDecision::Fine, fine},
        {"-16.5", AutoFixDecision::Fine, fine},    {"-8.00", AutoFixDecision::Fine, fine},
        {"-7.99", AutoFixDecision::Loud, loud},    {"-5.00", AutoFixDecision::Loud, loud},
    };
    for (const auto& c : cases) {
        // Names the row by its loudness when a check inside the loop fails.
        SCOPED_TRACE(c.input_i);
        auto plan = auto_fix_plan(analysis_output(c.input_i));
        EXPECT_EQ(plan.decision, c.decision);
        EXPECT_EQ(plan.filters, c.filters);
        // Has to be an ASSERT: the next line dereferences the optional.
        ASSERT_TRUE(plan.values);
        EXPECT_EQ(plan.values->input_lra, "4.20");
    }
}

// The row filters change the loudness, so values from the first analysis no longer describe what
// loudnorm receives. The order is auto_fix_plan for the filters, auto_fix_measure_args for a
// second measurement through them, then auto_fix_chain with that output. -vn leaves the picture
// out of the measurement.
TEST(FxRecipes, AutoFixMeasuresAfterTheRowFiltersAndEndsWithLoudnorm) {
    EXPECT_EQ(auto_fix_measure_args("/t/w.mp4", 10.0, 25.5, "afftdn=nf=-20"),
              (Args{"-y", "-i", "/t/w.mp4", "-vn", "-af",
                    "atrim=10.0:25.5,asetpts=PTS-STARTPTS,afftdn=nf=-20,loudnorm=I=-16:TP=-1.5:LRA=11:print_format="
                    "json",
                    "-f", "null", "-"}));
    EXPECT_EQ(auto_fix_chain("dynaudnorm=f=150:g=15,afftdn=nf=-30", analysis_output("-19.20")),
              "dynaudnorm=f=150:g=15,afftdn=nf=-30,loudnorm=I=-16:TP=-1.5:LRA=11:measured_I=-19.20" + MEASURED_TAIL);
    // A second measurement without a usable block: one-pass loudnorm, still last.
    EXPECT_EQ(auto_fix_chain("afftdn=nf=-20", "Conversion failed!\n"), "afftdn=nf=-20,loudnorm=I=-16:TP=-1.5:LRA=11");
    // Silence parses as a block, but -inf cannot be used as measured_I, so the result is the same
    // as with no block at all.
    EXPECT_EQ(auto_fix_chain("afftdn=nf=-20", analysis_output("-inf")), "afftdn=nf=-20,loudnorm=I=-16:TP=-1.5:LRA=11");
}

// Whatever goes wrong, the plan still holds a usable chain, and the decision records why: no
// block, broken JSON, or a value that is not a number. Here loudnorm runs in one pass and comes
// before the noise filter.
TEST(FxRecipes, AutoFixFallsBackToTheStandardChain) {
    const std::string standard = "loudnorm=I=-16:TP=-1.5:LRA=11,afftdn=nf=-30";
    auto none = auto_fix_plan("no analysis here\n{}\n");
    EXPECT_EQ(none.decision, AutoFixDecision::NoBlock);
    EXPECT_EQ(none.chain, standard);
    // The doubled comma makes the block invalid JSON, which is told apart from finding no block.
    auto bad = auto_fix_plan("x {\n \"input_i\" : -20,, \n}");
    EXPECT_EQ(bad.decision, AutoFixDecision::BadJson);
    EXPECT_EQ(bad.chain, standard);
    // Valid JSON without input_i still yields values. Missing fields get defaults, N/A for the
    // loudness and 0 for the offset, and it is the N/A that fails the number check.
    auto missing = auto_fix_plan("{\"input_tp\" : \"-1\"}");
    EXPECT_EQ(missing.decision, AutoFixDecision::NotANumber);
    ASSERT_TRUE(missing.values);
    EXPECT_EQ(missing.values->input_i, "N/A");
    EXPECT_EQ(missing.values->target_offset, "0");
    EXPECT_EQ(missing.chain, standard);
    // Silence measures -inf, which loudnorm's second pass refuses.
    auto silent = auto_fix_plan(analysis_output("-inf"));
    EXPECT_EQ(silent.decision, AutoFixDecision::NotANumber);
    EXPECT_EQ(silent.chain, standard);
    // Texts that are not plain numbers never reach the filter graph.
    auto injected = auto_fix_plan(analysis_output("-20:measured_LRA=1,volume=9"));
    // The text begins with a valid -20, so reading only the leading number would let it through.
    // The colon and comma would then add an option and a filter of their own, which is why the
    // whole text must be numeric.
    EXPECT_EQ(injected.chain, standard);
    // A block with a closing brace right after the opening one is skipped.
    auto later = auto_fix_plan("{}" + analysis_output("-20.00"));
    EXPECT_EQ(later.decision, AutoFixDecision::Fine);
}

// The optional second argument receives the parsed values, so a caller can keep the source's
// loudness as well as the chain. No block, broken JSON and -inf all end in the one-pass loudnorm.
TEST(FxRecipes, NormalizeChain) {
    std::optional<LoudnormValues> v;
    EXPECT_EQ(normalize_chain(analysis_output("-23.40"), &v),
              "loudnorm=I=-16:TP=-1.5:LRA=11:measured_I=-23.40" + MEASURED_TAIL);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->input_i, "-23.40");
    EXPECT_EQ(normalize_chain("Conversion failed!\n"), "loudnorm=I=-16:TP=-1.5:LRA=11");
    EXPECT_EQ(normalize_chain("{ not json }"), "loudnorm=I=-16:TP=-1.5:LRA=11");
    EXPECT_EQ(normalize_chain(analysis_output("-inf")), "loudnorm=I=-16:TP=-1.5:LRA=11");
}

TEST(SpeedRecipes, FiltersAndCodecs) {
    EXPECT_EQ(atempo_filter(1.25), "atempo=1.25");
    EXPECT_EQ(atempo_filter(2.0), "atempo=2.0");
    EXPECT_EQ(speed_pts(1.25), "0.800000*PTS");
    // The picture's timestamps are multiplied by 1 / speed, to six decimals: 1 / 1.5 = 0.666667.
    EXPECT_EQ(speed_pts(1.5), "0.666667*PTS");
    EXPECT_EQ(speed_pts(2.0), "0.500000*PTS");
    EXPECT_EQ(speed_pts(1.0), "1.000000*PTS");
    EXPECT_TRUE(speed_is_audio(".m4a"));
    EXPECT_FALSE(speed_is_audio(".mkv"));
    EXPECT_EQ(speed_segment_codec(".mp4"),
              (Args{"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a", "aac", "-b:a", "256k"}));
    EXPECT_EQ(speed_segment_codec(".mp3"), (Args{"-c:a", "libmp3lame", "-q:a", "2"}));
    // The join copies the picture, because the pieces already hold encoded video, and encodes only
    // the sound. speed_segment_codec has to encode both, since the speed change alters both.
    EXPECT_EQ(speed_join_codec(".mp4"), (Args{"-c:v", "copy", "-c:a", "aac", "-b:a", "256k"}));
    EXPECT_EQ(speed_join_codec(".wav"), (Args{"-c:a", "pcm_s16le"}));
    // For VP9, -b:v 0 together with -crf selects constant quality. Without the zero, the bit rate
    // would act as a limit.
    EXPECT_EQ(speed_segment_codec(".webm"), (Args{"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1",
                                                  "-c:a", "libvorbis", "-q:a", "4"}));
    EXPECT_EQ(speed_join_codec(".webm"), (Args{"-c:v", "copy", "-c:a", "libvorbis", "-q:a", "4"}));
    EXPECT_EQ(speed_join_codec(".flac"), (Args{"-c:a", "flac"}));
    // Pieces of the MP4 family carry PCM sound in MOV; others keep their own.
    for (const char* ext : {".mp4", ".mov"}) {
        auto p = speed_video_pieces(ext);
        EXPECT_EQ(p.ext, ".mov");
        // PCM has no encoder padding, which AAC would add at every seam, and the sound is
        // compressed only once, at the join. The untouched piece keeps its picture and converts
        // only its sound, so that it matches the changed piece.
        EXPECT_EQ(p.before, (Args{"-c:v", "copy", "-c:a", "pcm_f32le"}));
        EXPECT_EQ(p.segment, (Args{"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a", "pcm_f32le"}));
    }
    auto mkv = speed_video_pieces(".mkv");
    EXPECT_EQ(mkv.ext, ".mkv");
    EXPECT_EQ(mkv.before, (Args{"-c", "copy"}));
    EXPECT_EQ(mkv.segment, speed_segment_codec(".mkv"));
}

// The margin is 0.1 s, ten times that of fx_parts. A rest of exactly 0.1 s is dropped on either
// side, and a duration of 0 means unknown and gives no part after.
TEST(SpeedRecipes, PartsAndTheMiddlePiece) {
    EXPECT_FALSE(speed_parts(0.1, 5, 60).before);
    EXPECT_TRUE(speed_parts(0.11, 5, 60).before);
    EXPECT_FALSE(speed_parts(1, 59.9, 60).after);
    EXPECT_TRUE(speed_parts(1, 59.8, 60).after);
    EXPECT_FALSE(speed_parts(1, 5, 0).after);
    // The length limit is an input option: only the selection is read.
    EXPECT_EQ(speed_middle_args("/t/w.mp4", 10.0, 40.0, 1.5, true, speed_segment_codec(".mp4"), "/t/m.mp4"),
              (Args{"-y", "-ss", "10.0", "-t", "30.0", "-i", "/t/w.mp4", "-filter_complex",
                    "[0:v]setpts=0.666667*PTS[v];[0:a]atempo=1.5[a]", "-map", "[v]", "-map", "[a]", "-t", "20.0",
                    "-c:v", "libx264",
                    "-preset", "fast", "-crf", "18", "-c:a", "aac", "-b:a", "256k", "/t/m.mp4"}));
    // A sound file uses a plain -af and has no output limit. The video case above has a second -t
    // after the input, which caps the result at the new length: 30 s / 1.5 = 20.0 s.
    EXPECT_EQ(speed_middle_args("/t/w.mp3", 10.0, 20.0, 1.25, false, speed_segment_codec(".mp3"), "/t/m.mp3"),
              (Args{"-y", "-ss", "10.0", "-t", "10.0", "-i", "/t/w.mp3", "-af", "atempo=1.25", "-c:a", "libmp3lame",
                    "-q:a", "2", "/t/m.mp3"}));
}

// loudnorm can put out sound at 192000 Hz, as the log's output section shows. The input's rate is
// therefore read from the log and put back at the end of the chain.
TEST(FxRecipes, LoudnormKeepsTheInputSampleRate) {
    const std::string err =
        "Input #0, wav, from 'w.wav':\n  Duration: 00:00:06.00, bitrate: 1411 kb/s\n"
        "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 22050 Hz, 2 channels, s16, 705 kb/s\n"
        "Stream mapping:\n  Stream #0:0 -> #0:0 (pcm_s16le (native) -> pcm_f64le (native))\n"
        "Output #0, null, to 'pipe:':\n  Stream #0:0: Audio: pcm_f64le, 192000 Hz, 2 channels, dbl\n";
    EXPECT_EQ(input_sample_rate(err), 22050);
    // The video line comes first and has no rate, so the search must go on to the audio line of
    // the same input.
    EXPECT_EQ(input_sample_rate("Input #0, mov\n  Stream #0:0(und): Video: h264, yuv420p, 160x120, 10 fps\n"
                                "  Stream #0:1(und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp\n"),
              48000);
    EXPECT_EQ(input_sample_rate("Conversion failed!"), std::nullopt);
    // Only the output names a rate: that is loudnorm's, not the file's.
    EXPECT_EQ(input_sample_rate("Output #0, null, to 'pipe:':\n  Stream #0:0: Audio: pcm_f64le, 192000 Hz\n"),
              std::nullopt);
    EXPECT_EQ(keep_sample_rate("loudnorm=I=-16:TP=-1.5:LRA=11", 44100),
              "loudnorm=I=-16:TP=-1.5:LRA=11,aformat=sample_rates=44100");
    // With no known rate the chain stays as it is; a guessed rate could resample the file.
    EXPECT_EQ(keep_sample_rate("loudnorm=I=-16:TP=-1.5:LRA=11", std::nullopt), "loudnorm=I=-16:TP=-1.5:LRA=11");
}

TEST(FxRecipes, ALoudnessResultIsCheckedAgainstItsTarget) {
    auto block = [](const std::string& i, const std::string& tp) {
        return "[Parsed_loudnorm_0 @ 0x1] \n{\n\t\"input_i\" : \"" + i + "\",\n\t\"input_tp\" : \"" + tp +
               "\",\n\t\"input_lra\" : \"0.00\",\n\t\"input_thresh\" : \"-30.05\",\n\t\"target_offset\" : \"0.5\"\n}\n";
    };
    EXPECT_EQ(measured_loudness(block("-16.40", "-2.00")), -16.4);
    // Silence is a real measurement of minus infinity, kept apart from nullopt, which means that
    // nothing could be read.
    EXPECT_EQ(measured_loudness(block("-inf", "-inf")), -INFINITY);
    EXPECT_EQ(measured_loudness("Conversion failed!"), std::nullopt);
    EXPECT_EQ(measured_loudness(block("abc", "0")), std::nullopt);

    // Sets only the loudness and the peak of the source; the other fields keep their defaults.
    auto source = [](const char* i, const char* tp) {
        LoudnormValues v;
        v.input_i = i;
        v.input_tp = tp;
        return std::optional<LoudnormValues>(v);
    };
    using Kind = LoudnessPlan::Kind;
    struct Case {
        // The loudness measured after loudnorm has run, while source holds the values from before
        // it. A gain is worked out from the source, not from this result.
        std::optional<double> result;
        std::optional<LoudnormValues> source;
        Kind kind;
        double gain;
        bool limiter;
        std::optional<double> reachable;
    };
    // The gain is -16 minus the source loudness, and the peak plus gain may pass the -1.5 ceiling
    // by up to 6 dB of limiting. For -19.86 and -0.98 the gain is 3.86 and the peak 2.88, so the
    // limiter is on. For a peak of 1.06 the gain stops at 4.5 - 1.06 = 3.44, which reaches only
    // -28.27, so the plan is Unreachable with gain 0.
    const Case cases[] = {
        // loudnorm reached it: nothing more, whatever the source.
        {-16.0, source("-30", "-10"), Kind::Reached, 0, false, std::nullopt},
        {-15.0, std::nullopt, Kind::Reached, 0, false, std::nullopt},
        {-17.0, std::nullopt, Kind::Reached, 0, false, std::nullopt},
        // A short clip made 16 dB quieter: the plain gain, peaks below the ceiling.
        {-45.5, source("-30.00", "-20.00"), Kind::Gain, 14.0, false, -16.0},
        // Speech: its peaks go through the limiter.
        {-45.5, source("-19.86", "-0.98"), Kind::Gain, 3.86, true, -16.0},
        {-45.5, source("-14.38", "0.14"), Kind::Gain, -1.62, true, -16.0},
        // Clicks over a faint tone: the gain is cut to six dB of limiting and falls short.
        {-45.5, source("-31.71", "1.06"), Kind::Unreachable, 0, false, -31.71 + 3.44},
        // Within the limiting it may still land inside the tolerance.
        {-20.0, source("-19.00", "1.50"), Kind::Gain, 3.0, true, -16.0},
        // Nothing to go on: silence, no measurement, no result.
        {-70.0, source("-inf", "-inf"), Kind::Unreachable, 0, false, std::nullopt},
        {std::nullopt, std::nullopt, Kind::Unreachable, 0, false, std::nullopt},
        {-14.9, source("N/A", "-3"), Kind::Unreachable, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // 999 stands in the trace for a row without a result.
        SCOPED_TRACE(c.result.value_or(999));
        const auto p = loudness_plan(c.result, c.source);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_NEAR(p.gain_db, c.gain, 1e-9);
        EXPECT_EQ(p.limiter, c.limiter);
        // Both must be set or both empty before the next line dereferences them.
        ASSERT_EQ(p.reachable.has_value(), c.reachable.has_value());
        if (c.reachable) EXPECT_NEAR(*p.reachable, *c.reachable, 1e-9);
    }
    // The tolerance is 1 dB either side of -16, so -16.99 passes and -17.01 does not.
    EXPECT_TRUE(loudness_reached(-16.99));
    EXPECT_FALSE(loudness_reached(-17.01));
    EXPECT_FALSE(loudness_reached(std::nullopt));
    // -18.25 is exact in binary and lies halfway between two texts; formatting to one decimal
    // rounds it to the even digit, -18.2.
    EXPECT_EQ(loudness_text(-18.25), "-18.2");

    LoudnessCheck check;
    check.rate = 22050;
    LoudnessPlan plain{Kind::Gain, 14.0, false, -16.0};
    LoudnessPlan limited{Kind::Gain, 3.86, true, -16.0};
    // The gain is written with two decimals, and the sample rate comes last, as in
    // keep_sample_rate.
    EXPECT_EQ(gain_chain(check, plain), "volume=14.00dB,aformat=sample_rates=22050");
    check.pre = "dynaudnorm=f=150:g=15,afftdn=nf=-30";
    check.rate.reset();
    // The earlier filters come first, because the gain was worked out for their output, and the
    // limiter comes last to catch the raised peaks. Its limit is linear: 10^(-1.5/20) = 0.841.
    // level=disabled stops alimiter from raising the level again by itself, and latency=1 makes up
    // for its delay. Without a rate no aformat is added.
    EXPECT_EQ(gain_chain(check, limited),
              "dynaudnorm=f=150:g=15,afftdn=nf=-30,volume=3.86dB,"
              "alimiter=limit=0.841:attack=5:release=50:level=disabled:latency=1");
}
