/*
 * Checks how encoder arguments are chosen for a target extension, a probed bit rate and a probed
 * sound format. The first tests cover fixed tables, with CRF passed in as text; the next ones
 * derive the CRF from ffprobe answers, first scripted and then real. The rest follow a SoundFormat
 * from probe text to the decision between encoding again and copying frames, for cuts and for
 * exports.
 */
#include "media/encoding.hpp"

#include <gtest/gtest.h>

#include "app/main_frame.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/media_test_support.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using namespace testing_support;
using media_testing::EnvGuard;
using media_testing::stand_in;
using Args = std::vector<std::string>;

namespace {
const Args MP3{"-vn", "-c:a", "libmp3lame", "-q:a", "2"};
const Args WAV{"-vn", "-c:a", "pcm_s16le"};
const Args FLAC{"-vn", "-c:a", "flac"};
const Args OGG{"-vn", "-c:a", "libvorbis", "-q:a", "4"};
const Args AAC{"-vn", "-c:a", "aac", "-b:a", "256k"};
const Args COPY{"-vn", "-c:a", "copy"};
const Args WEBM{"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-c:a", "libvorbis"};
const Args AVI{"-c:v", "libxvid", "-q:v", "4", "-c:a", "libmp3lame", "-q:a", "2"};
const Args VOB{"-c:v", "mpeg2video", "-q:v", "3", "-c:a", "ac3", "-b:a", "192k"};
// Of the expected argument lists, only this one varies with the CRF; the WEBM list has its own
// fixed value.
Args h264(const std::string& crf) {
    return {"-c:v", "libx264", "-preset", "fast", "-crf", crf, "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"};
}
}  // namespace

TEST(Encoding, EveryRowInEveryLetterCase) {
    struct Row {
        std::vector<std::string> exts;
        Args plain, copy;
    };
    // Asking for copy changes only the sound rows. The video rows expect the same encoder either
    // way, and an empty or unknown extension is handled as H.264 video.
    const Row rows[] = {
        {{".mp3", ".MP3", ".Mp3"}, MP3, COPY},
        {{".wav", ".WAV"}, WAV, COPY},
        {{".flac", ".FLAC", ".Flac"}, FLAC, COPY},
        {{".ogg", ".OGG"}, OGG, COPY},
        {{".aac", ".AAC", ".m4a", ".M4A"}, AAC, COPY},
        {{".webm", ".WEBM"}, WEBM, WEBM},
        {{".avi", ".AVI"}, AVI, AVI},
        {{".vob", ".VOB"}, VOB, VOB},
        {{".oga", ".OGA"}, OGG, COPY},
        {{".opus"}, Args{"-vn", "-c:a", "libopus", "-b:a", "160k"}, COPY},
        {{".aiff"}, Args{"-vn", "-c:a", "pcm_s16be"}, COPY},
        {{".wma", ".WMA"}, Args{"-vn", "-c:a", "wmav2", "-b:a", "192k"}, COPY},
        {{".mp4", ".MP4", ".mkv", ".mov", ".flv", ".ts", ".wmv", "", ".xyz"}, h264("18"), h264("18")},
    };
    for (const auto& row : rows) {
        for (const auto& ext : row.exts) {
            EXPECT_EQ(kodek_za_ext(ext, "18", false), row.plain) << ext;
            EXPECT_EQ(kodek_za_ext(ext, "18", true), row.copy) << ext << " with copy";
        }
    }
    EXPECT_EQ(kodek_za_ext(".mkv", "22", false), h264("22"));
}

TEST(Encoding, MediaKindsAndExtensionSets) {
    for (const char* e : {".aac", ".m4a", ".mp3", ".ogg", ".wav", ".wma", ".flac", ".WMA", ".Flac", ".MP3", ".oga",
                          ".opus", ".aiff"})
        EXPECT_EQ(tip_fajla(e), "audio") << e;
    // The extension must match whole and with its dot: "mp3" and ".mp3x" are not recognised as
    // sound and fall to video, the default.
    for (const char* e : {".ts", "", ".mp4", ".mkv", ".webm", "mp3", ".mp3x"})
        EXPECT_EQ(tip_fajla(e), "video") << e;

    for (const char* e : {".mp3", ".wav", ".flac", ".ogg", ".aac", ".m4a", ".M4A", ".Wav", ".oga", ".opus", ".aiff",
                          ".wma"})
        EXPECT_TRUE(is_audio_ext(e)) << e;
    for (const char* e : {".mp4", "", ".webm", "oga"}) EXPECT_FALSE(is_audio_ext(e)) << e;

    // The probed streams: a picture is a video stream that is no cover.
    const std::pair<const char*, std::optional<bool>> probes[] = {
        {"audio,0\n", false},
        {"audio,0\nvideo,1\n", false},  // an MP3 with its cover
        {"video,0\naudio,0\n", true},
        {"audio,0\r\nvideo,0\r\n", true},
        {"video,0\n", true},
        {"", std::nullopt},
        {"\n\n", std::nullopt},
    };
    // Each probe line holds a stream type and a flag that is 1 for a cover picture. With no stream
    // lines the answer is unknown, which is kept apart from "no picture".
    for (const auto& [out, picture] : probes) EXPECT_EQ(picture_in_probe(out), picture) << out;

    for (const char* e : {".ts", ".avi", ".flv", ".mkv", ".mov", ".mp4", ".vob", ".wmv", ".webm", ".MKV"})
        EXPECT_TRUE(is_video_container_ext(e)) << e;
    for (const char* e : {".mp3", ".mpg", ".m4v", ""}) EXPECT_FALSE(is_video_container_ext(e)) << e;
}

TEST(Encoding, CrfFromProbedBitRate) {
    struct Case {
        const char* probed;
        std::optional<std::string> crf;
    };
    // The boundary behaves as if the rate were cut to whole thousands and compared with 8000:
    // 8000999 gives 8000 and CRF 22, while 8001000 gives 8001 and CRF 18. Zero, negative,
    // fractional and non-numeric input gives no value, but a number too long for an integer still
    // counts as high.
    const Case cases[] = {
        {"12000000\n", "18"}, {"8000999", "22"}, {"8001000", "18"}, {"8000000", "22"},  {"320000", "22"},
        {"N/A", std::nullopt}, {"", std::nullopt}, {"0", std::nullopt}, {"000", std::nullopt}, {"-5", std::nullopt},
        {"12.5", std::nullopt}, {"99999999999999999999999", "18"}, {" 9500000 ", "18"},
    };
    for (const auto& c : cases) EXPECT_EQ(crf_for_bitrate(c.probed), c.crf) << c.probed;
}

// The probes run the ffprobe beside the located ffmpeg: stand-ins report
// the bit rates of the table.
TEST_F(ProgramDirTest, CrfRuleUsesTheProbeBesideFfmpeg) {
    fs::path bin = prog_dir / "ffmpeg" / "bin";
    stand_in(bin / "ffmpeg");
    fs::path answers = scratch_dir("answers");
    // The script picks its answer from its own arguments, so the stream query and the format query
    // can report different rates for the same file.
    stand_in(bin / "ffprobe",
             "case \"$*\" in\n"
             "  *stream=bit_rate*) /bin/cat '" + (answers / "stream").string() + "' ;;\n"
             "  *format=bit_rate*) /bin/cat '" + (answers / "format").string() + "' ;;\n"
             "esac\n");
    fs::path src = scratch_dir("src") / "source.mkv";
    platform::write_file_atomic(src, "x");
    struct Case {
        std::string stream, format, crf;
    };
    // The stream's rate decides when it is usable: 8000999 gives 22 even though the format reports
    // 99999999. An "N/A", empty or zero stream rate passes the question to the format, and when
    // both fail the result is 22.
    const Case cases[] = {
        {"12000000\n", "100\n", "18"}, {"8000999\n", "99999999\n", "22"}, {"N/A\n", "9500000\n", "18"},
        {"\n", "320000\n", "22"},      {"0\n", "9500000\n", "18"},        {"N/A\n", "N/A\n", "22"},
    };
    // The answer is remembered per file, so every case has a file of its own.
    int n = 0;
    for (const auto& c : cases) {
        platform::write_file_atomic(answers / "stream", c.stream);
        platform::write_file_atomic(answers / "format", c.format);
        const fs::path own = src.parent_path() / ("source" + std::to_string(++n) + ".mkv");
        platform::write_file_atomic(own, "x");
        EXPECT_EQ(crf_for_source(own.string()), c.crf) << c.stream << c.format;
    }
    // A file that does not exist and an empty path both end at the default instead of failing.
    EXPECT_EQ(crf_for_source((src.parent_path() / "missing.mkv").string()), "22");
    EXPECT_EQ(crf_for_source(""), "22");
}

// Runs the same choice through the frame with real files. The raw file needs 320 x 240 pixels x 24
// bits x 10 frames, or 18432000 bits a second, well over the limit, while the 200k file stays far
// below it.
TEST_F(FrameTest, KodekZaExtWithRealProbes) {
    fs::path media = scratch_dir("media");
    // Raw video: about 18 Mbit/s.
    auto high = make_media(media, "high.avi", {"testsrc2=size=320x240:rate=10:duration=1"},
                           {"-c:v", "rawvideo", "-pix_fmt", "rgb24"});
    auto low = make_media(media, "low.mp4", {"testsrc2=size=160x120:rate=10:duration=1"},
                          {"-c:v", "libx264", "-b:v", "200k"});
    auto mp3 = make_media(media, "song.mp3", {"sine=frequency=440:duration=1"}, {"-b:a", "320k"});
    EXPECT_EQ(frame->_kodek_za_ext(".mp4", high.string()), h264("18"));
    EXPECT_EQ(frame->_kodek_za_ext(".MKV", low.string()), h264("22"));
    // The source is sound only, and its 320k rate is under the limit, so H.264 gets the same CRF
    // as with no source at all.
    EXPECT_EQ(frame->_kodek_za_ext(".mp4", mp3.string()), h264("22"));
    EXPECT_EQ(frame->_kodek_za_ext(".mp4"), h264("22"));
    EXPECT_EQ(frame->_kodek_za_ext(".MP3", high.string(), true), COPY);
    // WebM ignores both the copy request and the high rate of the source.
    EXPECT_EQ(frame->_kodek_za_ext(".webm", high.string(), true), WEBM);
    EXPECT_EQ(frame->_kodek_za_ext(".wma", mp3.string()), (Args{"-vn", "-c:a", "wmav2", "-b:a", "192k"}));
    EXPECT_EQ(frame->_tip_fajla(".WMA"), "audio");
    EXPECT_EQ(frame->_tip_fajla(".ts"), "video");
}

TEST(Encoding, SoundFormatAndTheEncoderThatKeepsIt) {
    EXPECT_FALSE(parse_sound_format("").has_value());
    // Without a codec name there is no usable format, even when other fields were read.
    EXPECT_FALSE(parse_sound_format("sample_rate=44100\n").has_value());
    // The second codec_name starts another stream, whose values must not overwrite the first; the
    // carriage returns must be stripped as well.
    auto f = parse_sound_format("codec_name=flac\r\nsample_fmt=s32\nsample_rate=48000\nchannels=2\n"
                                "bits_per_raw_sample=24\ncodec_name=mp3\nsample_rate=22050\n");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->codec, "flac");
    EXPECT_EQ(f->sample_fmt, "s32");
    EXPECT_EQ(f->bits_per_raw_sample, 24);
    EXPECT_EQ(f->sample_rate, 48000) << "only the first stream counts";
    EXPECT_EQ(f->channels, 2);
    // A depth of "N/A" is stored as 0, meaning unknown, and the rest of the format remains valid.
    EXPECT_EQ(parse_sound_format("codec_name=vorbis\nbits_per_raw_sample=N/A\n")->bits_per_raw_sample, 0);

    using A = std::vector<std::string>;
    struct Case {
        SoundFormat f;
        SoundCut cut;
        A encoder;
    };
    // Exact codecs are encoded again in their own kind so a cut can fall on any sample. PCM keeps
    // its codec name, FLAC and ALAC also pin the sample format to hold the depth, and Opus gets
    // 96k per channel, so 192k for two. Frame-copied codecs give an empty encoder list.
    const Case cases[] = {
        {{"pcm_s16le", "s16", 0, 11025, 1}, SoundCut::Exact, {"-c:a", "pcm_s16le"}},
        {{"pcm_s24le", "s32", 24, 48000, 2}, SoundCut::Exact, {"-c:a", "pcm_s24le"}},
        {{"pcm_u8", "u8", 0, 8000, 1}, SoundCut::Exact, {"-c:a", "pcm_u8"}},
        {{"flac", "s16", 16, 44100, 2}, SoundCut::Exact, {"-c:a", "flac", "-sample_fmt", "s16"}},
        {{"flac", "s32", 24, 96000, 2}, SoundCut::Exact, {"-c:a", "flac", "-sample_fmt", "s32"}},
        {{"flac", "s16", 0, 44100, 2}, SoundCut::Exact, {"-c:a", "flac", "-sample_fmt", "s16"}},
        {{"alac", "s32p", 24, 44100, 2}, SoundCut::Exact, {"-c:a", "alac", "-sample_fmt", "s32p"}},
        {{"alac", "s16p", 16, 44100, 2}, SoundCut::Exact, {"-c:a", "alac", "-sample_fmt", "s16p"}},
        {{"vorbis", "fltp", 0, 44100, 2}, SoundCut::Exact, {"-c:a", "libvorbis", "-q:a", "8"}},
        {{"opus", "fltp", 0, 48000, 1}, SoundCut::Exact, {"-c:a", "libopus", "-b:a", "96k"}},
        {{"opus", "fltp", 0, 48000, 2}, SoundCut::Exact, {"-c:a", "libopus", "-b:a", "192k"}},
        {{"mp3", "fltp", 0, 22050, 1}, SoundCut::FrameCopy, {}},
        {{"aac", "fltp", 0, 44100, 2}, SoundCut::FrameCopy, {}},
        {{"ac3", "fltp", 0, 48000, 6}, SoundCut::FrameCopy, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f.codec + " " + c.f.sample_fmt);
        EXPECT_EQ(sound_cut_kind(c.f.codec), c.cut);
        EXPECT_EQ(exact_cut_encoder(c.f), c.encoder);
    }
    // With no probed format there is nothing to preserve, and the encoder list is empty.
    EXPECT_EQ(exact_cut_encoder(std::nullopt), A{});
    // An exactly cut codec without an encoder row is copied.
    EXPECT_EQ(sound_cut_kind("tak"), SoundCut::FrameCopy);
}

// The result has three meanings that must stay apart: arguments to encode with, an empty list when
// the frames can be copied, and no value when the target extension's usual encoder should be used.
TEST(Encoding, ExportIntoAFileOfTheSameKind) {
    using A = std::vector<std::string>;
    struct Case {
        SoundFormat f;
        const char* to;
        std::optional<A> encoder;
    };
    // Depth comes from the codec name for PCM and otherwise from the raw bits or the sample
    // format: ALAC in s32p with 0 raw bits is written as 24-bit PCM. Byte order follows the
    // target, little-endian for WAV and big-endian for AIFF. Vorbis fits .oga but not .opus,
    // although both are Ogg files.
    const Case cases[] = {
        // PCM keeps its samples, in the container's byte order.
        {{"pcm_s24le", "s32", 24, 48000, 2}, ".aiff", A{"-c:a", "pcm_s24be"}},
        {{"pcm_s16be", "s16", 16, 44100, 2}, ".WAV", A{"-c:a", "pcm_s16le"}},
        {{"pcm_f32le", "flt", 32, 44100, 2}, ".aif", A{"-c:a", "pcm_f32be"}},
        {{"pcm_u8", "u8", 8, 8000, 1}, ".wav", A{"-c:a", "pcm_u8"}},
        // Lossless into PCM at the same depth.
        {{"flac", "s16", 16, 44100, 2}, ".wav", A{"-c:a", "pcm_s16le"}},
        {{"flac", "s32", 24, 96000, 2}, ".wav", A{"-c:a", "pcm_s24le"}},
        {{"alac", "s32p", 0, 44100, 2}, ".aiff", A{"-c:a", "pcm_s24be"}},
        // PCM into FLAC at the same depth; floats and 32 bits FLAC cannot hold.
        {{"pcm_s16le", "s16", 0, 11025, 1}, ".flac", A{"-c:a", "flac", "-sample_fmt", "s16"}},
        {{"pcm_s24le", "s32", 0, 48000, 2}, ".flac", A{"-c:a", "flac", "-sample_fmt", "s32"}},
        {{"pcm_s32le", "s32", 32, 48000, 2}, ".flac", std::nullopt},
        {{"pcm_f32le", "flt", 0, 48000, 2}, ".flac", std::nullopt},
        // Ogg sound stays in Ogg, as the edits write it.
        {{"vorbis", "fltp", 0, 44100, 2}, ".oga", A{"-c:a", "libvorbis", "-q:a", "8"}},
        {{"opus", "fltp", 0, 48000, 2}, ".opus", A{"-c:a", "libopus", "-b:a", "192k"}},
        {{"opus", "fltp", 0, 48000, 1}, ".ogg", A{"-c:a", "libopus", "-b:a", "96k"}},
        {{"vorbis", "fltp", 0, 44100, 2}, ".opus", std::nullopt},
        // MP3 frames are copied.
        {{"mp3", "fltp", 0, 22050, 1}, ".mp3", A{}},
        // Another kind of file: its own encoder.
        {{"mp3", "fltp", 0, 22050, 1}, ".wav", std::nullopt},
        {{"flac", "s16", 16, 44100, 2}, ".mp3", std::nullopt},
        {{"pcm_mulaw", "s16", 0, 8000, 1}, ".wav", std::nullopt},
        {{"aac", "fltp", 0, 44100, 2}, ".mp4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f.codec + " to " + c.to);
        // Comparing optionals keeps an empty list distinct from no value, so copying cannot be
        // mistaken for falling back to another encoder.
        EXPECT_EQ(export_sound_encoder(c.f, c.to), c.encoder);
    }
}

// Copied sound can be cut only between packets, so their length sets the precision. MP3 frames
// hold 1152 samples at 32000 Hz and above but 576 at the lower rates, which is about 26 ms at both
// 44100 and 22050 Hz.
TEST(Encoding, PacketSizesOfCopiedSound) {
    struct Case {
        std::string codec;
        int rate, samples;
    };
    // FLAC and Vorbis give 0 because they are cut by encoding again and have no copy frame size;
    // callers must not divide by that value.
    for (const auto& c : {Case{"mp3", 44100, 1152}, Case{"mp3", 32000, 1152}, Case{"mp3", 22050, 576},
                          Case{"mp3", 11025, 576}, Case{"aac", 48000, 1024}, Case{"ac3", 48000, 1536},
                          Case{"flac", 44100, 0}, Case{"vorbis", 44100, 0}}) {
        SCOPED_TRACE(c.codec + " " + std::to_string(c.rate));
        EXPECT_EQ(copy_frame_samples({c.codec, "fltp", 0, c.rate, 2}), c.samples);
    }
}
