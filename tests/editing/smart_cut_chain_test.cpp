// The chain a smart cut runs, built from probes without running ffmpeg:
// which way the sound takes, which jobs run side by side, which files are
// temporary, what the join reads and what a failure leads to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "editing/smart_cut/chain.hpp"

using namespace editing;

namespace {

// As the end of a stretch it means up to the end of the source, whatever its length.
const double INF = std::numeric_limits<double>::infinity();

// `seconds` of 25 fps frames in closed GOPs of two seconds, in decode order
// as an encoder with two B-frames writes them, with their decode times.
std::vector<VideoPacket> closed_gops(int seconds) {
    std::vector<VideoPacket> out;
    // 25 frames a second make 50 frames in two seconds; the last group is shorter when `n` is no
    // multiple of 50.
    const int n = seconds * 25, gop = 50;
    int decoded = 0;
    // Show time follows the frame number, decode time the order of the calls, two frames early so
    // that no frame is decoded after it is shown. Frame 0 gets -0.08 s. Frame 50, the second key
    // frame, is the 51st call and gets (50 - 2) × 0.04 = 1.92 s, although it is shown at 2.0 s.
    auto add = [&](int frame, bool key) {
        out.push_back({frame * 0.04, 0.04, key, (decoded++ - 2) * 0.04});
    };
    for (int g = 0; g < n; g += gop) {
        const int end = std::min(n, g + gop);
        add(g, true);
        int f = g + 1;
        while (f < end) {
            // Each turn writes a frame up to two places ahead, then the B-frames before it: from f
            // = 1 that is 3, 1, 2, and f becomes 4. The bound `end - 1` keeps every group closed:
            // in a full one the last turn has f = 49 and writes frame 49 alone, without reaching
            // for the next key frame.
            const int p = std::min(f + 2, end - 1);
            add(p, false);
            for (int b = f; b < p; ++b) add(b, false);
            f = p + 1;
        }
    }
    return out;
}

// AAC at 48 kHz: packets of 1024 samples, the encoder's delay one before 0.
std::vector<AudioPacket> aac_packets(int seconds) {
    std::vector<AudioPacket> out{{-1024, 1024}};
    // Goes on until a packet would start at or after the end, so the last one may run past it: 10
    // s are 480000 samples, which take 469 packets holding 480256.
    for (long long i = 0; i * 1024 < seconds * 48000LL; ++i) out.push_back({i * 1024, 1024});
    return out;
}

// The source the cases start from; the others are copies with a few fields changed. Its values
// come back in the expected arguments: level 30 as `-level:v 3.0`, the time base as
// `-video_track_timescale 12800`.
VideoSource h264_mp4() {
    VideoSource v;
    v.codec = "h264";
    v.profile = "High";
    v.level = 30;
    v.width = 320;
    v.height = 240;
    v.pix_fmt = "yuv420p";
    v.field_order = "progressive";
    v.time_base = "1/12800";
    v.has_audio = true;
    v.audio_codec = "aac";
    v.audio_profile = "LC";
    v.audio_time_base = "1/48000";
    v.index = 0;
    v.id = 1;
    // Must agree with closed_gops, which lets decoding run two frames ahead of showing.
    v.reorder = 2;
    v.audio_index = 1;
    return v;
}

// With `track`, the probe also carries a separate copy of the sound and its packets, which a plan
// needs to copy sound across a cut. Without it the cases in the table expect the sound to be
// encoded. The paths are only passed along as text, so the media need not exist.
SourceProbe probe_of(VideoSource v, int seconds, std::optional<std::string> track = std::nullopt) {
    SourceProbe p;
    p.source = v;
    p.packets = closed_gops(seconds);
    if (track) {
        p.audio_file = track;
        p.audio_packets = aac_packets(seconds);
    }
    return p;
}

// Names the temporary files t1, t2, … in `dir`, in the order asked for.
TempNamer namer(const std::string& dir) {
    // The counter is shared because TempNamer may be copied: copies holding their own number would
    // hand out the same names again.
    auto n = std::make_shared<int>(0);
    return [dir, n](const std::string& suffix) { return dir + "/t" + std::to_string(++*n) + suffix; };
}

std::string joined(const Args& a) {
    std::string s;
    for (const auto& x : a) s += (s.empty() ? "" : " ") + x;
    return s;
}

// A file that cannot be opened reads as empty text, which then fails the comparison.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The chain as lines: each step's kind and arguments (the join's as it
// builds them when its turn comes), then the temporary files and the
// result, with the test's folder written as "T".
std::vector<std::string> described(const SmartChain& c, const std::string& dir) {
    // The folder's name changes from run to run, so it has to go before texts are compared. The
    // loop ends because "T" cannot contain the folder's path again.
    auto short_paths = [&](std::string s) {
        for (size_t at; (at = s.find(dir)) != std::string::npos;) s.replace(at, dir.size(), "T");
        return s;
    };
    std::vector<std::string> out;
    for (const auto& step : c.chain.steps) {
        // A copy, since `make` fills in the arguments and the chain itself is const here.
        Args args = step.args;
        // Calling `make` really writes the list files, so the folder must exist. On a refusal the
        // reason takes the place of the arguments and shows up in the mismatch.
        if (step.make) {
            std::string why;
            if (!step.make("", args, why)) args = {"failed: " + why};
        }
        // A side job is named first, so a step with both flags set would read as "side".
        std::string kind = step.side_job ? "side" : step.after_side_jobs ? "after" : "step";
        out.push_back(short_paths(kind + ": " + joined(args)));
    }
    std::string temps;
    for (const auto& f : c.chain.temp_files) temps += (temps.empty() ? "" : " ") + f;
    out.push_back(short_paths("temp: " + temps));
    out.push_back(short_paths("result: " + c.chain.result));
    return out;
}

// Names in place of numbers in a failed comparison. There is no default label, so a compiler can
// warn when a new SoundWay is missing here; "?" is for a value outside the enumeration.
const char* way_name(SoundWay w) {
    switch (w) {
        case SoundWay::none: return "none";
        case SoundWay::bridged: return "bridged";
        case SoundWay::spliced: return "spliced";
        case SoundWay::encoded: return "encoded";
    }
    return "?";
}

// Gives each test a real folder. The chains are never run, but their joins write list files when
// asked for their arguments.
class SmartCutChain : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep test programs running at the same time out
        // of each other's folders.
        dir = (std::filesystem::temp_directory_path() /
               ("kelvora_chain_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

// One edit with the whole decision expected for it: the inputs above, the builder's choices below.
struct Case {
    const char* what;
    std::vector<VideoStretch> stretches;
    // One probe for each different file, not for each stretch: the paste has three stretches and
    // two probes.
    std::vector<SourceProbe> probes;  // in the order the sources are first used
    // A path under /out/ stands for a result that replaces the working copy; the loop below tells
    // the two kinds apart by this prefix.
    std::string result;
    // Whether a direct join may be tried. `joins_direct` is what the builder makes of it: the
    // Matroska, HEVC and VP9 cases allow it and still get separate pieces.
    bool direct;
    // What the builder decides.
    SoundWay sound;
    bool joins_direct;
    SmartRetry retry;
    // In the form `described` gives: one line for each step, then the temporary files, then the
    // result.
    std::vector<std::string> chain;
};

}  // namespace

// Takes every case through the planner and the builder and compares the complete text of the
// chain. A changed argument, job order or file number therefore shows here, and the expected lines
// have to be changed along with the builder.
TEST_F(SmartCutChain, Table) {
    // The sound arguments handed to the builder in every case. The VP9 case shows that they are
    // not binding: its sound is encoded with libopus.
    const Args aac{"-c:a", "aac", "-b:a", "192k"};
    VideoSource hevc = h264_mp4();
    hevc.codec = "hevc";
    hevc.profile = "Main";
    // HEVC counts a level as thirty times its number where H.264 uses ten, so 90 here and 30 above
    // both come out as 3.0.
    hevc.level = 90;
    VideoSource mkv = h264_mp4();
    // This source has no stream id and counts time in milliseconds. Its expected join carries no
    // `-video_track_timescale`.
    mkv.id = -1;
    mkv.time_base = "1/1000";
    VideoSource vp9 = mkv;
    vp9.codec = "vp9";
    vp9.profile = "Profile 0";
    vp9.level = 0;
    vp9.audio_codec = "opus";
    vp9.audio_profile = "";
    vp9.audio_time_base = "1/1000";

    // The first case in numbers: frames last 0.04 s and key frames stand every 2 s. Keeping 0 to
    // 3.3 s means frames 0 to 82: 50 copied, then 33 encoded from the key frame at 2 s. The second
    // stretch starts with frame 143 at 5.72 s; 7 frames are encoded up to the key frame at 6 s and
    // the last 100 copied. The seek to 5.70 aims half a frame before the wanted one, so rounding
    // cannot skip it.
    std::vector<Case> cases{
        {"a delete in the middle of an MP4, the sound copied",
         {{"/in/a.mp4", 0.0, 3.3}, {"/in/a.mp4", 5.7, INF}},
         {probe_of(h264_mp4(), 10, "/tmp/k/track.m4a")},
         "/out/r.mp4", true, SoundWay::bridged, true, SmartRetry::separate_pieces,
         {
          "side: -y -noaccurate_seek -seek_timestamp 1 -ss 3.000000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 33 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -avoid_negative_ts make_zero -video_track_timescale 12800 -f mp4 T/t1.mp4",
          "side: -y -seek_timestamp 1 -ss 5.700000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 7 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -avoid_negative_ts make_zero -video_track_timescale 12800 -f mp4 T/t2.mp4",
          "side: -y -seek_timestamp 1 -ss 3.036000 -i /in/a.mp4 -seek_timestamp 1 -ss 5.609333 -i /in/a.mp4 -filter_complex [0:a:0]atrim=start=0.100000:end=0.284000,asetpts=PTS-STARTPTS[b0_0];[1:a:0]atrim=start=0.100000:end=0.321333,asetpts=PTS-STARTPTS[b0_1];[b0_0][b0_1]concat=n=2:v=0:a=1[o0] -map [o0] -c:a aac -b:a 192k T/t3.m4a",
          "after: -y -f concat -safe 0 -i T/t5.txt -itsoffset -0.021333 -f concat -safe 0 -i T/t4.txt -i /in/a.mp4 -map 0:v:0 -map 1:a:0 -c copy -map_metadata 2 -video_track_timescale 12800 /out/r.mp4",
          "temp: /tmp/k/track.m4a T/t1.mp4 T/t2.mp4 T/t3.m4a T/t4.txt T/t5.txt",
          "result: /out/r.mp4"
         }},
        {"a cut that keeps the start but not the end: the sound copied up to the first cut",
         {{"/in/a.mp4", 0.0, 3.3}, {"/in/a.mp4", 5.7, 8.0}},
         {probe_of(h264_mp4(), 10, "/tmp/k/track.m4a")},
         "/out/r.mp4", true, SoundWay::spliced, true, SmartRetry::separate_pieces,
         {
          "side: -y -noaccurate_seek -seek_timestamp 1 -ss 3.000000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 33 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -avoid_negative_ts make_zero -video_track_timescale 12800 -f mp4 T/t1.mp4",
          "side: -y -seek_timestamp 1 -ss 5.700000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 7 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -avoid_negative_ts make_zero -video_track_timescale 12800 -f mp4 T/t2.mp4",
          "side: -y -i /in/a.mp4 -filter_complex [0:a:0]atrim=start=3.136000:end=3.320000,asetpts=PTS-STARTPTS[a0];[0:a:0]atrim=start=5.720000:end=8.000000,asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1[a] -map [a] -c:a aac -b:a 192k -aac_coder fast -aac_ms 0 T/t3.m4a",
          "after: -y -f concat -safe 0 -i T/t5.txt -itsoffset -0.021333 -f concat -safe 0 -i T/t4.txt -i /in/a.mp4 -map 0:v:0 -map 1:a:0 -c copy -map_metadata 2 -video_track_timescale 12800 /out/r.mp4",
          "temp: /tmp/k/track.m4a T/t1.mp4 T/t2.mp4 T/t3.m4a T/t4.txt T/t5.txt",
          "result: /out/r.mp4"
         }},
        {"a trim of an MP4: the sound encoded whole",
         {{"/in/a.mp4", 2.5, 6.5}},
         {probe_of(h264_mp4(), 10)},
         "/out/r.mp4", true, SoundWay::encoded, true, SmartRetry::separate_pieces,
         {
          "side: -y -seek_timestamp 1 -ss 2.500000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 37 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -avoid_negative_ts make_zero -video_track_timescale 12800 -f mp4 T/t1.mp4",
          "side: -y -noaccurate_seek -seek_timestamp 1 -ss 7.000000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 13 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -avoid_negative_ts make_zero -video_track_timescale 12800 -f mp4 T/t2.mp4",
          "side: -y -i /in/a.mp4 -filter_complex [0:a:0]atrim=start=2.520000:end=6.520000,asetpts=PTS-STARTPTS[a] -map [a] -c:a aac -b:a 192k -aac_coder fast -aac_ms 0 T/t3.m4a",
          "after: -y -f concat -safe 0 -i T/t4.txt -i T/t3.m4a -i /in/a.mp4 -map 0:v:0 -map 1:a:0 -c copy -map_metadata 2 -video_track_timescale 12800 /out/r.mp4",
          "temp: T/t1.mp4 T/t2.mp4 T/t3.m4a T/t4.txt",
          "result: /out/r.mp4"
         }},
        {"Matroska: copied pieces of their own, no direct join",
         {{"/in/a.mkv", 0.0, 3.3}, {"/in/a.mkv", 5.7, INF}},
         {probe_of(mkv, 10)},
         "/out/r.mkv", true, SoundWay::encoded, false, SmartRetry::whole_picture,
         {
          "side: -y -noaccurate_seek -seek_timestamp 1 -ss 3.000000 -i /in/a.mkv -map 0:v:0 -an -sn -dn -frames:v 33 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -f mpegts T/t2.ts",
          "side: -y -seek_timestamp 1 -ss 5.700000 -i /in/a.mkv -map 0:v:0 -an -sn -dn -frames:v 7 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -f mpegts T/t3.ts",
          "side: -y -i /in/a.mkv -filter_complex [0:a:0]atrim=start=0.000000:end=3.320000,asetpts=PTS-STARTPTS[a0];[0:a:0]atrim=start=5.720000,asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1[a] -map [a] -c:a aac -b:a 192k -aac_coder fast -aac_ms 0 T/t5.mka",
          "side: -y -i /in/a.mkv -map 0:v:0 -an -sn -dn -frames:v 50 -c:v copy -f mpegts T/t1.ts",
          "side: -y -seek_timestamp 1 -ss 7.000000 -i /in/a.mkv -map 0:v:0 -an -sn -dn -frames:v 100 -c:v copy -f mpegts T/t4.ts",
          "after: -y -f concat -safe 0 -i T/t6.txt -i T/t5.mka -i /in/a.mkv -map 0:v:0 -map 1:a:0 -c copy -map_metadata 2 /out/r.mkv",
          "temp: T/t1.ts T/t2.ts T/t3.ts T/t4.ts T/t5.mka T/t6.txt",
          "result: /out/r.mkv"
         }},
        {"HEVC in MP4: transport-stream pieces, encoded with x265",
         {{"/in/a.mp4", 0.0, 3.3}, {"/in/a.mp4", 5.7, INF}},
         {probe_of(hevc, 10)},
         "/out/r.mp4", true, SoundWay::encoded, false, SmartRetry::whole_picture,
         {
          "side: -y -noaccurate_seek -seek_timestamp 1 -ss 3.000000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 33 -fps_mode passthrough -pix_fmt yuv420p -c:v libx265 -preset ultrafast -crf 16 -profile:v main -x265-params level-idc=3.0:log-level=error -f mpegts T/t2.ts",
          "side: -y -seek_timestamp 1 -ss 5.700000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 7 -fps_mode passthrough -pix_fmt yuv420p -c:v libx265 -preset ultrafast -crf 16 -profile:v main -x265-params level-idc=3.0:log-level=error -f mpegts T/t3.ts",
          "side: -y -i /in/a.mp4 -filter_complex [0:a:0]atrim=start=0.000000:end=3.320000,asetpts=PTS-STARTPTS[a0];[0:a:0]atrim=start=5.720000,asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1[a] -map [a] -c:a aac -b:a 192k -aac_coder fast -aac_ms 0 T/t5.m4a",
          "side: -y -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 50 -c:v copy -f mpegts T/t1.ts",
          "side: -y -seek_timestamp 1 -ss 7.000000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 100 -c:v copy -f mpegts T/t4.ts",
          "after: -y -f concat -safe 0 -i T/t6.txt -i T/t5.m4a -i /in/a.mp4 -map 0:v:0 -map 1:a:0 -c copy -map_metadata 2 -video_track_timescale 12800 /out/r.mp4",
          "temp: T/t1.ts T/t2.ts T/t3.ts T/t4.ts T/t5.m4a T/t6.txt",
          "result: /out/r.mp4"
         }},
        {"VP9 WebM: Matroska pieces, the Opus sound stays Opus",
         {{"/in/a.webm", 0.0, 3.3}, {"/in/a.webm", 5.7, INF}},
         {probe_of(vp9, 10)},
         "/out/r.webm", true, SoundWay::encoded, false, SmartRetry::whole_picture,
         {
          "side: -y -noaccurate_seek -seek_timestamp 1 -ss 3.000000 -i /in/a.webm -map 0:v:0 -an -sn -dn -frames:v 33 -fps_mode passthrough -enc_time_base -1 -pix_fmt yuv420p -c:v libvpx-vp9 -crf 18 -b:v 0 -row-mt 1 -deadline realtime -cpu-used 8 -auto-alt-ref 0 -f matroska T/t2.mkv",
          "side: -y -seek_timestamp 1 -ss 5.700000 -i /in/a.webm -map 0:v:0 -an -sn -dn -frames:v 7 -fps_mode passthrough -enc_time_base -1 -pix_fmt yuv420p -c:v libvpx-vp9 -crf 18 -b:v 0 -row-mt 1 -deadline realtime -cpu-used 8 -auto-alt-ref 0 -f matroska T/t3.mkv",
          "side: -y -i /in/a.webm -filter_complex [0:a:0]atrim=start=0.000000:end=3.320000,asetpts=PTS-STARTPTS[a0];[0:a:0]atrim=start=5.720000,asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1[a] -map [a] -c:a libopus -b:a 160k T/t5.mka",
          "side: -y -i /in/a.webm -map 0:v:0 -an -sn -dn -frames:v 50 -c:v copy -f matroska T/t1.mkv",
          "side: -y -seek_timestamp 1 -ss 7.000000 -i /in/a.webm -map 0:v:0 -an -sn -dn -frames:v 100 -c:v copy -f matroska T/t4.mkv",
          "after: -y -f concat -safe 0 -i T/t6.txt -i T/t5.mka -i /in/a.webm -map 0:v:0 -map 1:a:0 -c copy -map_metadata 2 /out/r.webm",
          "temp: T/t1.mkv T/t2.mkv T/t3.mkv T/t4.mkv T/t5.mka T/t6.txt",
          "result: /out/r.webm"
         }},
        {"a paste from two sources: one sound encoded from both",
         {{"/in/a.mp4", 0.0, 2.2}, {"/in/b.mp4", 0.0, INF}, {"/in/a.mp4", 2.2, INF}},
         {probe_of(h264_mp4(), 6), probe_of(h264_mp4(), 4)},
         "/tmp/k/piece.mp4", true, SoundWay::encoded, true, SmartRetry::separate_pieces,
         {
          "side: -y -noaccurate_seek -seek_timestamp 1 -ss 3.000000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 5 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -avoid_negative_ts make_zero -video_track_timescale 12800 -f mp4 T/t1.mp4",
          "side: -y -seek_timestamp 1 -ss 2.180000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 45 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -avoid_negative_ts make_zero -video_track_timescale 12800 -f mp4 T/t2.mp4",
          "side: -y -i /in/a.mp4 -i /in/b.mp4 -filter_complex [0:a:0]atrim=start=0.000000:end=2.200000,asetpts=PTS-STARTPTS[a0];[1:a:0]atrim=start=0.000000,asetpts=PTS-STARTPTS[a1];[0:a:0]atrim=start=2.200000,asetpts=PTS-STARTPTS[a2];[a0][a1][a2]concat=n=3:v=0:a=1[a] -map [a] -c:a aac -b:a 192k -aac_coder fast -aac_ms 0 T/t3.m4a",
          "after: -y -f concat -safe 0 -i T/t4.txt -i T/t3.m4a -i /in/a.mp4 -map 0:v:0 -map 1:a:0 -c copy -map_metadata 2 -video_track_timescale 12800 /tmp/k/piece.mp4",
          "temp: T/t1.mp4 T/t2.mp4 T/t3.m4a T/t4.txt",
          "result: "
         }},
        {"the retry of a failed direct join: copied pieces, then the whole picture",
         {{"/in/a.mp4", 0.0, 3.3}, {"/in/a.mp4", 5.7, INF}},
         {probe_of(h264_mp4(), 10, "/tmp/k/track.m4a")},
         "/out/r.mp4", false, SoundWay::bridged, false, SmartRetry::whole_picture,
         {
          "side: -y -noaccurate_seek -seek_timestamp 1 -ss 3.000000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 33 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -f mpegts T/t2.ts",
          "side: -y -seek_timestamp 1 -ss 5.700000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 7 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 -crf 14 -profile:v high -level:v 3.0 -f mpegts T/t3.ts",
          "side: -y -seek_timestamp 1 -ss 3.036000 -i /in/a.mp4 -seek_timestamp 1 -ss 5.609333 -i /in/a.mp4 -filter_complex [0:a:0]atrim=start=0.100000:end=0.284000,asetpts=PTS-STARTPTS[b0_0];[1:a:0]atrim=start=0.100000:end=0.321333,asetpts=PTS-STARTPTS[b0_1];[b0_0][b0_1]concat=n=2:v=0:a=1[o0] -map [o0] -c:a aac -b:a 192k T/t5.m4a",
          "side: -y -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 50 -c:v copy -f mpegts T/t1.ts",
          "side: -y -seek_timestamp 1 -ss 7.000000 -i /in/a.mp4 -map 0:v:0 -an -sn -dn -frames:v 100 -c:v copy -f mpegts T/t4.ts",
          "after: -y -f concat -safe 0 -i T/t7.txt -itsoffset -0.021333 -f concat -safe 0 -i T/t6.txt -i /in/a.mp4 -map 0:v:0 -map 1:a:0 -c copy -map_metadata 2 -video_track_timescale 12800 /out/r.mp4",
          "temp: /tmp/k/track.m4a T/t1.ts T/t2.ts T/t3.ts T/t4.ts T/t5.m4a T/t6.txt T/t7.txt",
          "result: /out/r.mp4"
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled by sources_of: for each stretch, the number of its source in `sources` and in the
        // probes.
        std::vector<int> index;
        const auto sources = sources_of(c.stretches, index);
        // The planner looks probes up by source number, so a case with the wrong count must stop
        // here.
        ASSERT_EQ(sources.size(), c.probes.size());
        const std::string ext = c.result.substr(c.result.rfind('.'));
        SmartPlan plan = plan_stretches(c.stretches, index, c.probes, ext);
        // The reason is read only when the assertion fails, which is when there is one.
        ASSERT_FALSE(plan.refusal) << *plan.refusal;
        // True when the path starts with /out/. The paste's result does not, and its chain is
        // expected to have an empty `result`, although the join still writes the piece.
        const bool replaces = c.result.rfind("/out/", 0) == 0;
        // A new namer for each case starts again at t1. The numbers follow the order in which
        // names are asked for, not the order of the jobs: in the Matroska case the copied pieces
        // are t1 and t4 but come after t2, t3 and t5 among the steps.
        const SmartChain got = smart_cut_chain(sources, c.probes, plan, ext, aac, c.result, replaces, c.direct,
                                               namer(dir));
        EXPECT_STREQ(way_name(got.sound), way_name(c.sound));
        EXPECT_EQ(got.direct, c.joins_direct);
        EXPECT_EQ(got.retry, c.retry);
        // Also runs the join's `make`, so a case leaves its lists in the folder and the next one
        // writes over those of the same name.
        EXPECT_EQ(described(got, dir), c.chain);
    }
}

// The join writes its lists when its turn comes: the copied stretches read
// straight from the source between decode times, the encoded pieces with
// their exact lengths, and the sound as copies of the track with the bridge
// between them. A list that cannot be written stops the chain.
TEST_F(SmartCutChain, TheJoinWritesItsListsWhenItsTurnComes) {
    // The same edit as the first case of the table, whose lines show which file gets which number.
    const std::vector<VideoStretch> stretches{{"/in/a.mp4", 0.0, 3.3}, {"/in/a.mp4", 5.7, INF}};
    const std::vector<SourceProbe> probes{probe_of(h264_mp4(), 10, "/tmp/k/track.m4a")};
    std::vector<int> index;
    const auto sources = sources_of(stretches, index);
    const SmartPlan plan = plan_stretches(stretches, index, probes, ".mp4");
    ASSERT_FALSE(plan.refusal);
    const Args aac{"-c:a", "aac", "-b:a", "192k"};
    const SmartChain c = smart_cut_chain(sources, probes, plan, ".mp4", aac, "/out/r.mp4", true, true, namer(dir));
    // The bridge holds the frame before the cut a little longer.
    EXPECT_NEAR(c.plan.length, plan.length + c.plan.pieces[1].hold, 1e-9);
    EXPECT_GT(c.plan.pieces[1].hold, 0.0);
    // The check has to expect the length with the hold included, not the one first planned.
    EXPECT_EQ(c.check.length, c.plan.length);
    // Copied, encoded, encoded, copied: 190 frames in all.
    EXPECT_EQ(c.check.frames, 50 + 33 + 7 + 100);
    EXPECT_NEAR(c.check.frame, 0.04 + 0.025, 1e-9);
    EXPECT_EQ(c.check.args, smart_check_args("/out/r.mp4", c.plan));

    // The join is the last step, and its arguments do not exist until `make` is called.
    const ChainStep& join = c.chain.steps.back();
    ASSERT_TRUE(join.make);
    Args args;
    std::string why;
    ASSERT_TRUE(join.make("", args, why)) << why;
    // The picture list is t5 and the sound list t4, because the builder asks for the name of the
    // sound list first.
    std::string lists = file_text(dir + "/t5.txt") + "--\n" + file_text(dir + "/t4.txt");
    for (size_t at; (at = lists.find(dir)) != std::string::npos;) lists.replace(at, dir.size(), "T");
    // The first outpoint lies just under 1.92 s, the decode time of the key frame at 2.0 s, so
    // that frame is not copied twice. 1.330667 is 33 × 0.04 plus the hold. The sound stops before
    // packet 155, at 3.306667 s, takes three packets from the bridge (its packets 8 to 10,
    // 0.170667 to 0.234667 s) and goes on with packet 270 of the track, at 5.76 s.
    EXPECT_EQ(lists,
              "stream\nexact_stream_id 1\n"
              "file '/in/a.mp4'\ninpoint 0.0\noutpoint 1.919999\nduration 2.0\n"
              "file 'T/t1.mp4'\nduration 1.3306666666666669\n"
              "file 'T/t2.mp4'\nduration 0.28000000000000025\n"
              "file '/in/a.mp4'\ninpoint 6.0\nduration 4.0\n"
              "--\n"
              "file '/tmp/k/track.m4a'\noutpoint 3.306666\n"
              "file 'T/t3.m4a'\ninpoint 0.170667\noutpoint 0.234666\n"
              "file '/tmp/k/track.m4a'\ninpoint 5.76\n");

    // The folder "gone" is never created, so the lists cannot be opened for writing.
    const SmartChain lost = smart_cut_chain(sources, probes, plan, ".mp4", aac, "/out/r.mp4", true, true,
                                            namer(dir + "/gone"));
    Args none;
    EXPECT_FALSE(lost.chain.steps.back().make("", none, why));
    EXPECT_FALSE(why.empty());
    // After a refusal the arguments stay empty, so there is no half-built command to run.
    EXPECT_TRUE(none.empty());
}

// Whether the probes take the sound track out to copy it, and the plans
// that send the edit to the one-pass recipe instead.
TEST(SmartCutChainInputs, TheTrackCopyAndTheRefusals) {
    struct TrackRow {
        const char* what;
        std::vector<VideoStretch> stretches;
        bool wanted;
    };
    // In these rows a copy of the track is wanted when a single source is kept from its very start
    // in more than one stretch. The trim, the delete at the start and the trim of both ends begin
    // later than 0, and the paste has two sources.
    for (const auto& r : std::vector<TrackRow>{
             {"a delete in the middle", {{"a", 0.0, 3.0}, {"a", 5.0, INF}}, true},
             {"a removal of several marks", {{"a", 0.0, 1.0}, {"a", 2.0, 3.0}, {"a", 4.0, INF}}, true},
             {"a trim", {{"a", 2.0, 6.0}}, false},
             {"a delete at the start", {{"a", 3.0, INF}}, false},
             {"a trim of both ends with a cut between", {{"a", 1.0, 3.0}, {"a", 5.0, 8.0}}, false},
             {"a paste", {{"a", 0.0, 2.0}, {"b", 0.0, INF}, {"a", 2.0, INF}}, false},
         }) {
        std::vector<int> index;
        const auto sources = sources_of(r.stretches, index);
        // The number of sources is passed separately; two of them are what sets the paste apart.
        EXPECT_EQ(sound_copy_wanted(r.stretches, sources.size()), r.wanted) << r.what;
    }

    SourceProbe failed;
    // The planner is expected to hand this text on unchanged as its refusal.
    failed.why = "packet probe";
    // Differs from the other source in width alone, 160 against 320, so nothing else can cause the
    // refusal.
    VideoSource small = h264_mp4();
    small.width = 160;
    struct RefusalRow {
        const char* what;
        std::vector<SourceProbe> probes;
        std::string ext;
        std::string refusal;
    };
    // The second source is pasted into the middle of the first, so the probes in the rows below
    // stand in the order a, b.
    const std::vector<VideoStretch> paste{{"a", 0.0, 2.0}, {"b", 0.0, INF}, {"a", 2.0, INF}};
    for (const auto& r : std::vector<RefusalRow>{
             {"a probe that failed", {probe_of(h264_mp4(), 6), failed}, ".mp4", "packet probe"},
             {"pictures of two sizes", {probe_of(h264_mp4(), 6), probe_of(small, 4)}, ".mp4", "picture sizes"},
             {"a container smart cut does not write", {probe_of(h264_mp4(), 6), probe_of(h264_mp4(), 4)}, ".avi",
              "container .avi"},
         }) {
        std::vector<int> index;
        // Called for `index` alone; the list of sources it returns is not needed here.
        sources_of(paste, index);
        const SmartPlan plan = plan_stretches(paste, index, r.probes, r.ext);
        // Has to stop the test on failure, because the next line reads the refusal.
        ASSERT_TRUE(plan.refusal) << r.what;
        EXPECT_EQ(*plan.refusal, r.refusal) << r.what;
    }
    std::vector<int> index;
    sources_of(paste, index);
    // The third stretch comes from "a" again and gets its number, 0, not a new one.
    EXPECT_EQ(index, (std::vector<int>{0, 1, 0}));
    // The argument tells whether the failed chain joined directly. A direct join is followed by
    // separate pieces and those by the whole picture, so the same way is not tried twice; the
    // `retry` column of the table agrees with this.
    EXPECT_EQ(smart_retry(true), SmartRetry::separate_pieces);
    EXPECT_EQ(smart_retry(false), SmartRetry::whole_picture);
}
