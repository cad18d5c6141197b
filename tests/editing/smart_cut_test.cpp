// The pure parts of smart cut: probe parsers, the plan of pieces and the
// argument lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editing/smart_cut/check.hpp"
#include "editing/smart_cut/join.hpp"
#include "editing/smart_cut/sound.hpp"

using namespace editing;

namespace {

// As the end of a range, infinity means the rest of the stream. The plan keeps it infinite in its
// audio stretches instead of putting the stream's length there.
const double INF = std::numeric_limits<double>::infinity();

// `seconds` of 25 fps frames in closed GOPs of `gop` frames, in decode order
// as an encoder with two B-frames writes them: I, then P before the two B
// frames shown ahead of it.
std::vector<VideoPacket> closed_gops(int seconds, int gop = 50) {
    // Packets are filled as pts, duration and key flag. The dts is left at its default, so a test
    // that needs decode times sets them itself. A GOP of 50 comes out as frames 0, 3, 1, 2, 6, 4,
    // 5 and so on up to 48, 46, 47, 49.
    std::vector<VideoPacket> out;
    const int n = seconds * 25;
    for (int g = 0; g < n; g += gop) {
        // The last GOP is cut short when the frame count is no multiple of `gop`.
        int end = std::min(n, g + gop);
        out.push_back({g * 0.04, 0.04, true});
        int f = g + 1;
        while (f < end) {
            // The clamp keeps each P frame inside its own GOP, which is what makes the GOP closed.
            // In the first GOP the last step has f = 49, so p = 49 and no B frame follows it.
            int p = std::min(f + 2, end - 1);
            out.push_back({p * 0.04, 0.04, false});
            for (int b = f; b < p; ++b) out.push_back({b * 0.04, 0.04, false});
            f = p + 1;
        }
    }
    return out;
}

// One expected piece. Its length is not listed because `expect_pieces` derives it as frames times
// 0.04 s.
struct PieceRow {
    bool copy;
    double first;
    int frames;
};

// ASSERT macros need a function that returns void, and they leave only this helper: the calling
// test goes on after a failure here.
void expect_pieces(const SmartPlan& plan, const std::vector<PieceRow>& rows) {
    // The message is streamed only when the assertion fails, so the refusal is dereferenced only
    // when there is one.
    ASSERT_FALSE(plan.refusal) << *plan.refusal;
    ASSERT_EQ(plan.pieces.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Adds the piece's index to each failure message inside the loop.
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.pieces[i].copy, rows[i].copy);
        EXPECT_NEAR(plan.pieces[i].first_pts, rows[i].first, 1e-9);
        EXPECT_EQ(plan.pieces[i].frames, rows[i].frames);
        EXPECT_NEAR(plan.pieces[i].length, rows[i].frames * 0.04, 1e-9);
    }
}

}  // namespace

TEST(SmartCutPlan, CopiesBetweenKeyframesAndEncodesOnlyToTheCuts) {
    const auto packets = closed_gops(10);
    // Deleting 3.3..5.7 keeps 0..3.3 and 5.7 to the end.
    SmartPlan plan = plan_smart_cut(packets, {{0.0, 3.3}, {5.7, INF}});
    // Frames are 0.04 s apart. 3.3 s falls between frames 82 and 83, so frames 0 to 82 stay: 50
    // copied as a whole GOP and 33 encoded from the keyframe at 2 s. 5.7 s falls between frames
    // 142 and 143, so the second range starts at 5.72 with 7 encoded frames up to the keyframe at
    // 6 s, then copies the last 100.
    expect_pieces(plan, {{true, 0.0, 50}, {false, 2.0, 33}, {false, 5.72, 7}, {true, 6.0, 100}});
    // 50 + 33 + 7 + 100 = 190 frames make 7.6 s, of which 150 frames (6 s) are copied and 40 (1.6
    // s) encoded.
    EXPECT_NEAR(plan.length, 7.6, 1e-9);
    EXPECT_NEAR(plan.copied, 6.0, 1e-9);
    EXPECT_NEAR(plan.encoded, 1.6, 1e-9);
    ASSERT_EQ(plan.audio.size(), 2u);
    EXPECT_NEAR(plan.audio[0].start, 0.0, 1e-9);
    EXPECT_NEAR(plan.audio[0].end, 3.32, 1e-9);  // the first frame no longer kept
    EXPECT_NEAR(plan.audio[1].start, 5.72, 1e-9);
    EXPECT_TRUE(std::isinf(plan.audio[1].end));
    // An encode reads from half a frame early, and one that starts at a
    // keyframe, like a copy, from halfway to the next keyframe.
    EXPECT_TRUE(plan.pieces[1].at_key);
    // The piece starts at the keyframe at 2 s and the next one is at 4 s, so halfway is 3 s.
    EXPECT_NEAR(plan.pieces[1].seek, 3.0, 1e-9);
    EXPECT_FALSE(plan.pieces[2].at_key);
    // Half a frame before the first kept frame: 5.72 - 0.02. The margin keeps rounding of the seek
    // time from losing that frame.
    EXPECT_NEAR(plan.pieces[2].seek, 5.70, 1e-9);
    // Keyframes 0.4 s apart: a seek halfway could land a keyframe early, so
    // the encode seeks exactly.
    const SmartPlan dense = plan_smart_cut(closed_gops(10, 10), {{0.0, 3.3}, {5.7, INF}});
    ASSERT_FALSE(dense.refusal);
    EXPECT_FALSE(dense.pieces[1].at_key);
    // With GOPs of 10 frames the copy reaches 3.2 s, itself a keyframe. The encode of the three
    // frames left still seeks half a frame early, to 3.18, and not to the midpoint 3.4.
    EXPECT_NEAR(dense.pieces[1].seek, 3.18, 1e-9);
    EXPECT_NEAR(plan.pieces[3].seek, 7.0, 1e-9);
    // This range starts with an encode of 3 to 4 s, so piece 1 is the copy from 4 s. The next
    // keyframe is at 6 s, which puts its seek at 5 s.
    EXPECT_NEAR(plan_smart_cut(packets, {{3.0, 7.0}}).pieces[1].seek, 5.0, 1e-9);
    // A piece at the very start of the stream has seek 0, for which the argument lists below leave
    // out the seek options altogether.
    EXPECT_EQ(plan.pieces[0].seek, 0.0);
}

TEST(SmartCutPlan, EdgeCases) {
    const auto packets = closed_gops(10);
    struct Row {
        const char* what;
        std::vector<Range> ranges;
        std::vector<PieceRow> pieces;
    };
    // Range ends are exclusive: 2.52 to 3.0 keeps frames 63 to 74, which is 12. A GOP is copied
    // only if all of it is kept. So 3.0 to 5.0 is a single encode of 50 frames straight across the
    // keyframe at 4 s, and 0.0 to 1.0 is encoded even though it starts on a keyframe.
    const std::vector<Row> rows = {
        {"a trim on keyframes copies only", {{4.0, 8.0}}, {{true, 4.0, 100}}},
        {"a range inside one GOP is encoded whole", {{2.52, 3.0}}, {{false, 2.52, 12}}},
        {"a cut between two frames starts at the next one",
         {{2.02, 6.5}},
         {{false, 2.04, 49}, {true, 4.0, 50}, {false, 6.0, 13}}},
        {"a range that ends at the end of the stream", {{8.5, 10.0}}, {{false, 8.52, 37}}},
        {"the error removal's three stretches",
         {{0.0, 1.0}, {3.0, 5.0}, {7.0, INF}},
         {{false, 0.0, 25}, {false, 3.0, 50}, {false, 7.0, 25}, {true, 8.0, 50}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        expect_pieces(plan_smart_cut(packets, r.ranges), r.pieces);
    }
}

TEST(SmartCutPlan, OpenGopsAreNotCutAtAndBadStreamsAreRefused) {
    auto packets = closed_gops(6);
    // The keyframe at 2 s gets a leading frame shown before it: whatever
    // reads from there cannot show that frame, so no copy starts there.
    for (auto& p : packets)
        if (std::abs(p.pts - 2.0) < 1e-9) p.pts = 2.04;
    // The second half of a swap of two display times. The `!p.key` test is needed because the
    // keyframe now sits at 2.04 as well and would otherwise be moved back.
    for (auto& p : packets)
        if (std::abs(p.pts - 2.04) < 1e-9 && !p.key) p.pts = 2.0;
    // The encode runs past the keyframe at 2 s and stops at the next usable one: frames 25 to 99
    // are 75 encoded frames, then the GOP from 4 s is copied.
    SmartPlan plan = plan_smart_cut(packets, {{1.0, INF}});
    expect_pieces(plan, {{false, 1.0, 75}, {true, 4.0, 50}});

    // An empty packet list has nothing to plan from, and is refused with a reason instead of
    // giving an empty plan.
    EXPECT_TRUE(plan_smart_cut({}, {{0.0, 1.0}}).refusal);
    // Two packets shown at the same time leave no clear order of frames, so such a stream is
    // refused.
    EXPECT_TRUE(plan_smart_cut({{0.0, 0.04, true}, {0.0, 0.04, false}}, {{0.0, INF}}).refusal);
    EXPECT_TRUE(plan_smart_cut(closed_gops(2), {{5.0, 6.0}}).refusal) << "nothing kept";
}

TEST(SmartCutProbe, StreamDescriptionAndPackets) {
    // The cover picture comes first and a second sound stream last, so the parser has to skip
    // `attached_pic` video and keep the first sound stream it meets. The id is hexadecimal text
    // and `nb_frames` is a quoted number.
    const std::string json = R"({"streams": [
        {"codec_type": "video", "codec_name": "mjpeg", "disposition": {"attached_pic": 1}},
        {"index": 1, "id": "0x2", "has_b_frames": 2, "codec_type": "video", "codec_name": "h264", "profile": "High", "level": 40, "width": 1920,
         "height": 1080, "pix_fmt": "yuv420p", "field_order": "progressive", "time_base": "1/12800",
         "side_data_list": [{"rotation": -90}], "disposition": {"attached_pic": 0}},
        {"index": 2, "codec_type": "audio", "codec_name": "aac", "profile": "LC", "time_base": "1/44100",
         "start_pts": 0, "nb_frames": "2814"},
        {"index": 3, "codec_type": "audio", "codec_name": "mp3"}]})";
    auto v = parse_video_source(json);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->codec, "h264");
    EXPECT_EQ(v->profile, "High");
    EXPECT_EQ(v->level, 40);
    EXPECT_EQ(v->width, 1920);
    EXPECT_EQ(v->height, 1080);
    EXPECT_EQ(v->time_base, "1/12800");
    // Set by the rotation entry in the stream's side data, here -90 degrees.
    EXPECT_TRUE(v->rotated);
    EXPECT_TRUE(v->has_audio);
    EXPECT_EQ(v->audio_codec, "aac");
    EXPECT_EQ(v->audio_profile, "LC");
    EXPECT_EQ(v->audio_time_base, "1/44100");
    EXPECT_EQ(v->index, 1);
    EXPECT_EQ(v->id, 2);
    EXPECT_EQ(v->reorder, 2);
    EXPECT_EQ(v->audio_index, 2);
    // The sound stream's start_pts and nb_frames joined by a comma, the same form as the text that
    // `track_matches` gets for the extracted track.
    EXPECT_EQ(v->audio_header, "0,2814");
    EXPECT_FALSE(v->alpha);
    // Sound alone gives no result: the description needs a video stream.
    EXPECT_FALSE(parse_video_source(R"({"streams": [{"codec_type": "audio"}]})"));
    // WebM: no level, and a transparency plane named by a tag.
    for (const char* tag : {R"("alpha_mode": "1")", R"("ALPHA_MODE": "1")", R"("alpha_mode": "0")", ""}) {
        SCOPED_TRACE(tag);
        auto w = parse_video_source(std::string(R"({"streams": [{"index": 0, "codec_type": "video", "codec_name": "vp9",
            "profile": "Profile 0", "level": -99, "width": 640, "height": 360, "pix_fmt": "yuv420p",
            "time_base": "1/1000", "tags": {)") + tag + R"(}}, {"index": 1, "codec_type": "audio",
            "codec_name": "opus", "time_base": "1/1000"}]})");
        ASSERT_TRUE(w);
        EXPECT_EQ(w->codec, "vp9");
        EXPECT_EQ(w->level, -99);
        EXPECT_EQ(w->audio_codec, "opus");
        // Only a tag value of 1 counts as transparency, with the tag's name in either case. A
        // value of 0 must leave the flag off.
        EXPECT_EQ(w->alpha, std::string(tag).find("\"1\"") != std::string::npos);
    }
    EXPECT_FALSE(parse_video_source("not json"));

    // The columns are pts, dts, duration and flags. The third row has no pts and is dropped, so
    // four rows give three packets. A trailing comma is accepted.
    auto packets = parse_video_packets(
        "0.000000,-0.080000,0.040000,K_\n0.120000,-0.040000,0.040000,__,\nN/A,0.0,0.04,__\n0.04,N/A,N/A,_D\n");
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_TRUE(packets[0].key);
    EXPECT_DOUBLE_EQ(packets[0].dts, -0.08);
    EXPECT_FALSE(packets[1].key);
    EXPECT_DOUBLE_EQ(packets[1].pts, 0.12);
    // A missing duration becomes 0 while a missing dts becomes NaN, since 0 is a valid decode time
    // and could not stand for "unknown".
    EXPECT_DOUBLE_EQ(packets[2].duration, 0.0);
    EXPECT_TRUE(std::isnan(packets[2].dts));

    // Both streams in one read: the picture's rows and the first sound
    // stream's (with the encoder's delay as side data); the cover picture,
    // the second sound stream and packets without a time are left out.
    std::vector<VideoPacket> video;
    std::vector<AudioPacket> audio;
    // The columns are stream index, pts in ticks, pts and dts in seconds, duration in ticks and in
    // seconds, then flags. The arguments 1 and 2 pick the video and sound streams by index. The
    // last row also ends in a carriage return and is followed by a blank line, neither of which
    // may add or spoil a packet.
    parse_packets("0,0,0.000000,0.000000,512,0.040000,K_\n"
                  "2,-1024,-0.023220,-0.023220,1024,0.023220,K_,\n"
                  "1,1536,0.120000,0.040000,512,0.040000,__\n"
                  "2,0,0.000000,0.000000,1024,0.023220,K_\n"
                  "3,0,0.000000,0.000000,1152,0.026122,K_\n"
                  "1,N/A,N/A,N/A,512,0.040000,__\n"
                  "2,N/A,N/A,N/A,1024,0.023220,K_\n"
                  "1,512,0.040000,0.000000,512,N/A,K_\r\n\n",
                  1, 2, video, audio);
    ASSERT_EQ(video.size(), 2u);
    EXPECT_DOUBLE_EQ(video[0].pts, 0.12);
    EXPECT_DOUBLE_EQ(video[0].dts, 0.04);
    EXPECT_FALSE(video[0].key);
    EXPECT_TRUE(video[1].key);
    EXPECT_DOUBLE_EQ(video[1].duration, 0.0);
    ASSERT_EQ(audio.size(), 2u);
    // Sound times stay in whole ticks of the stream's time base, unlike the picture's seconds, so
    // packet edges can be counted without rounding.
    EXPECT_EQ(audio[0].pts, -1024);
    EXPECT_EQ(audio[1].duration, 1024);

    // The track taken out has the packets read from the source only when
    // it starts on the source's time with as many packets.
    EXPECT_TRUE(track_matches("0,2814\n", *v));
    EXPECT_FALSE(track_matches("1024,2814\n", *v));
    EXPECT_FALSE(track_matches("0,2813\n", *v));
    EXPECT_FALSE(track_matches("N/A,2814\n", *v));
    EXPECT_FALSE(track_matches("", *v));
    VideoSource unknown = *v;
    unknown.audio_header = ",";
    // The two texts are equal here, yet neither gives a start or a count. Equality alone must not
    // pass for a match.
    EXPECT_FALSE(track_matches(",\n", unknown));
    unknown.audio_header = "0,0";
    // Equal again, but a track of zero packets has nothing to copy.
    EXPECT_FALSE(track_matches("0,0\n", unknown));
}

TEST(SmartCutProbe, WhatSmartCutTakes) {
    // A source that is accepted as it stands. Each refused row changes one thing about it, so the
    // refusal can only come from that change.
    VideoSource ok;
    ok.codec = "h264";
    ok.profile = "High";
    ok.level = 40;
    ok.width = 1920;
    ok.height = 1080;
    ok.pix_fmt = "yuv420p";
    ok.field_order = "progressive";
    for (const char* ext : {".mp4", ".mov", ".mkv"}) EXPECT_FALSE(smart_cut_refusal(ok, ext)) << ext;
    struct Row {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(VideoSource&);
        const char* ext;
    };
    const std::vector<Row> refused = {
        {"another container", [](VideoSource&) {}, ".avi"},
        {"another codec", [](VideoSource& v) { v.codec = "mpeg2video"; }, ".mp4"},
        {"a profile the encoder cannot match", [](VideoSource& v) { v.profile = "High 4:4:4 Predictive"; }, ".mp4"},
        {"interlaced", [](VideoSource& v) { v.field_order = "tt"; }, ".mkv"},
        {"turned", [](VideoSource& v) { v.rotated = true; }, ".mp4"},
        {"10-bit H.264", [](VideoSource& v) { v.pix_fmt = "yuv420p10le"; }, ".mp4"},
    };
    for (const auto& r : refused) {
        // A fresh copy for each row, so that changes do not add up.
        VideoSource v = ok;
        r.change(v);
        EXPECT_TRUE(smart_cut_refusal(v, r.ext)) << r.what;
    }
    VideoSource hevc = ok;
    hevc.codec = "hevc";
    hevc.profile = "Main 10";
    hevc.pix_fmt = "yuv420p10le";
    hevc.level = 120;
    // Ten bits are accepted for HEVC Main 10, while the same pixel format is refused for H.264
    // above.
    EXPECT_FALSE(smart_cut_refusal(hevc, ".mkv"));
    EXPECT_TRUE(smart_cut_refusal(ok, ".webm")) << "WebM holds no H.264";

    VideoSource vp9 = ok;
    vp9.codec = "vp9";
    vp9.profile = "Profile 0";
    // The level reported for the WebM source in the probe test. It must not lead to a refusal.
    vp9.level = -99;
    VideoSource vp8 = vp9;
    vp8.codec = "vp8";
    vp8.profile = "1";
    for (const VideoSource* v : {&vp9, &vp8})
        for (const char* ext : {".webm", ".mkv"}) EXPECT_FALSE(smart_cut_refusal(*v, ext)) << v->codec << ext;
    // These rows start from the VP9 source. The ten-bit and 4:4:4 rows change profile and pixel
    // format together, as real streams of those kinds do.
    const std::vector<Row> vpx_refused = {
        {"Matroska pieces in MP4", [](VideoSource&) {}, ".mp4"},
        {"10-bit VP9", [](VideoSource& v) { v.profile = "Profile 2"; v.pix_fmt = "yuv420p10le"; }, ".webm"},
        {"4:4:4 VP9", [](VideoSource& v) { v.profile = "Profile 1"; v.pix_fmt = "yuv444p"; }, ".webm"},
        {"a transparency plane", [](VideoSource& v) { v.alpha = true; }, ".webm"},
        {"no size", [](VideoSource& v) { v.width = 0; }, ".webm"},
        {"turned", [](VideoSource& v) { v.rotated = true; }, ".mkv"},
    };
    for (const auto& r : vpx_refused) {
        VideoSource v = vp9;
        r.change(v);
        EXPECT_TRUE(smart_cut_refusal(v, r.ext)) << r.what;
    }
    // The profile stays that of the accepted VP8 source, so the pixel format alone has to bring
    // the refusal.
    VideoSource vp8_444 = vp8;
    vp8_444.pix_fmt = "yuv444p";
    EXPECT_TRUE(smart_cut_refusal(vp8_444, ".webm"));
}

TEST(SmartCutArgs, VpxPiecesAreMatroskaEncodedWithLibvpx) {
    VideoSource v;
    v.codec = "vp9";
    v.profile = "Profile 0";
    v.level = -99;
    v.pix_fmt = "yuv420p";
    v.time_base = "1/1000";
    v.has_audio = true;
    v.audio_codec = "opus";
    // The fields are copy, first pts, frames, length and seek. The seek lies a second after the
    // first frame: with stream copy ffmpeg goes back to the keyframe at or before that time, so a
    // rounded time cannot fall short of the keyframe.
    SmartPiece copy{true, 4.007, 100, 4.0, 5.007};
    SmartPiece enc{false, 3.327, 17, 0.68, 3.307};
    // `-seek_timestamp 1` makes `-ss` a time in the file's own timestamps, whatever the file's
    // start time. The frame count, not a duration, ends the piece.
    EXPECT_EQ(smart_piece_args("in.webm", v, copy, "p.mkv"),
              (Args{"-y", "-seek_timestamp", "1", "-ss", "5.007000", "-i", "in.webm", "-map", "0:v:0", "-an", "-sn",
                    "-dn", "-frames:v", "100", "-c:v", "copy", "-f", "matroska", "p.mkv"}));
    // Passthrough keeps every frame with its own timestamp, and `-enc_time_base -1` takes the time
    // base from the input. For libvpx-vp9, `-b:v 0` next to `-crf` asks for constant quality.
    EXPECT_EQ(smart_piece_args("in.webm", v, enc, "p.mkv"),
              (Args{"-y", "-seek_timestamp", "1", "-ss", "3.307000", "-i", "in.webm", "-map", "0:v:0", "-an", "-sn",
                    "-dn", "-frames:v", "17", "-fps_mode", "passthrough", "-enc_time_base", "-1", "-pix_fmt",
                    "yuv420p", "-c:v", "libvpx-vp9", "-crf", "18", "-b:v", "0", "-row-mt", "1", "-deadline",
                    "realtime", "-cpu-used", "8", "-auto-alt-ref", "0", "-f", "matroska", "p.mkv"}));
    VideoSource v8 = v;
    v8.codec = "vp8";
    // A seek of 0 removes the whole group of seek options, as the next list shows.
    enc.seek = 0;
    // libvpx for VP8 treats the bitrate given with `-crf` as a ceiling, hence the very high 100M
    // in place of VP9's 0.
    EXPECT_EQ(smart_piece_args("in.mkv", v8, enc, "p.mkv"),
              (Args{"-y", "-i", "in.mkv", "-map", "0:v:0", "-an", "-sn", "-dn", "-frames:v", "17", "-fps_mode",
                    "passthrough", "-enc_time_base", "-1", "-pix_fmt", "yuv420p", "-c:v", "libvpx", "-crf", "6",
                    "-b:v", "100M", "-qmin", "0", "-deadline", "good", "-cpu-used", "5", "-threads", "1",
                    "-auto-alt-ref", "0", "-f", "matroska", "p.mkv"}));

    VideoSource h264 = v;
    h264.codec = "h264";
    h264.audio_codec = "aac";
    // The second argument asks for a piece that the direct join can read. That makes an H.264
    // piece MP4 instead of MPEG-TS.
    EXPECT_EQ(piece_ext(v, false), ".mkv");
    EXPECT_EQ(piece_ext(v8, false), ".mkv");
    EXPECT_EQ(piece_ext(h264, false), ".ts");
    EXPECT_EQ(piece_ext(h264, true), ".mp4");

    // The sound is encoded in the container's codec; Opus stays Opus where
    // the container holds it.
    const Args vorbis{"-c:a", "libvorbis"}, aac{"-c:a", "aac", "-b:a", "192k"};
    const Args opus{"-c:a", "libopus", "-b:a", "160k"};
    VideoSource vorbis_source = v;
    vorbis_source.audio_codec = "vorbis";
    // The last argument is the container's usual codec. It gives way only when the source is Opus
    // and the container is WebM or Matroska; in MP4 an Opus source still becomes AAC.
    EXPECT_EQ(smart_sound_codec(v, ".webm", vorbis), opus);
    EXPECT_EQ(smart_sound_codec(v, ".mkv", aac), opus);
    EXPECT_EQ(smart_sound_codec(vorbis_source, ".webm", vorbis), vorbis);
    EXPECT_EQ(smart_sound_codec(h264, ".mkv", aac), aac);
    EXPECT_EQ(smart_sound_codec(v, ".mp4", aac), aac);
    EXPECT_EQ(sound_temp_ext(".mp4"), ".m4a");
    EXPECT_EQ(sound_temp_ext(".mov"), ".m4a");
    EXPECT_EQ(sound_temp_ext(".webm"), ".mka");
    EXPECT_EQ(sound_temp_ext(".mkv"), ".mka");
}

TEST(SmartCutArgs, PiecesJoinAndCheck) {
    VideoSource v;
    v.codec = "h264";
    v.profile = "High";
    v.level = 41;
    v.pix_fmt = "yuv420p";
    v.time_base = "1/12800";
    v.has_audio = true;
    v.reorder = 3;  // x264 holds back two at most
    SmartPiece copy{true, 6.0, 100, 4.0, 6.001};
    SmartPiece enc{false, 5.72, 7, 0.28, 5.7};
    EXPECT_EQ(smart_piece_args("in.mp4", v, copy, "p.ts"),
              (Args{"-y", "-seek_timestamp", "1", "-ss", "6.001000", "-i", "in.mp4", "-map", "0:v:0", "-an", "-sn", "-dn", "-frames:v", "100",
                    "-c:v", "copy", "-f", "mpegts", "p.ts"}));
    // The level 41 is written as 4.1, and the source's reorder depth of 3 is held to 2 in `-bf`.
    // The seek is 5.72 less half a frame.
    EXPECT_EQ(smart_piece_args("in.mp4", v, enc, "p.ts"),
              (Args{"-y", "-seek_timestamp", "1", "-ss", "5.700000", "-i", "in.mp4", "-map", "0:v:0", "-an", "-sn", "-dn", "-frames:v", "7",
                    "-fps_mode", "passthrough", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast",
                    "-bf", "2", "-crf", "14", "-profile:v", "high", "-level:v", "4.1", "-f", "mpegts", "p.ts"}));
    // An encode from a keyframe seeks as a copy does and decodes from there.
    SmartPiece from_key{false, 6.0, 25, 1.0, 7.0};
    from_key.at_key = true;
    const Args keyed = smart_piece_args("in.mp4", v, from_key, "p.ts");
    // `-noaccurate_seek` keeps the frames between the keyframe at 6 s and the seek time of 7 s.
    // Without it ffmpeg would decode and drop them, and the piece would start a second late. Only
    // the options up to the input are compared.
    EXPECT_EQ(Args(keyed.begin(), keyed.begin() + 7),
              (Args{"-y", "-noaccurate_seek", "-seek_timestamp", "1", "-ss", "7.000000", "-i"}));
    VideoSource h = v;
    h.codec = "hevc";
    h.profile = "Main";
    h.level = 93;
    enc.seek = 0;
    // HEVC levels are stored as thirty times their number, so 93 becomes 3.1, where H.264's 41 is
    // ten times 4.1. The level goes through the x265 parameters.
    EXPECT_EQ(smart_piece_args("in.mkv", h, enc, "p.ts"),
              (Args{"-y", "-i", "in.mkv", "-map", "0:v:0", "-an", "-sn", "-dn", "-frames:v", "7", "-fps_mode",
                    "passthrough", "-pix_fmt", "yuv420p", "-c:v", "libx265", "-preset", "ultrafast", "-crf", "16",
                    "-profile:v", "main", "-x265-params", "level-idc=3.1:log-level=error", "-f", "mpegts", "p.ts"}));

    const Args aac{"-c:a", "aac", "-b:a", "192k"};
    // Everything before `-c:a` is dropped, leaving the sound options of a full encoder list.
    EXPECT_EQ(audio_part({"-c:v", "libx264", "-crf", "22", "-c:a", "aac", "-b:a", "192k"}), aac);
    // A stretch holds the input's number, a start and an end. An infinite end leaves `end=` out of
    // the filter. `asetpts` restarts every stretch at 0, which concat needs to put them end to
    // end. The two `-aac_` options are added for the AAC encoder.
    EXPECT_EQ(smart_audio_args({"in.mp4"}, {{0, 0.0, 3.32}, {0, 5.72, INF}}, aac, "a.m4a"),
              (Args{"-y", "-i", "in.mp4", "-filter_complex",
                    "[0:a:0]atrim=start=0.000000:end=3.320000,asetpts=PTS-STARTPTS[a0];"
                    "[0:a:0]atrim=start=5.720000,asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1[a]",
                    "-map", "[a]", "-c:a", "aac", "-b:a", "192k", "-aac_coder", "fast", "-aac_ms", "0", "a.m4a"}));
    // A paste: the clip between two stretches of the working copy.
    EXPECT_EQ(smart_audio_args({"in.mkv", "clip.mkv"}, {{0, 0.0, 2.0}, {1, 0.0, INF}, {0, 2.0, INF}}, aac, "a.m4a"),
              (Args{"-y", "-i", "in.mkv", "-i", "clip.mkv", "-filter_complex",
                    "[0:a:0]atrim=start=0.000000:end=2.000000,asetpts=PTS-STARTPTS[a0];"
                    "[1:a:0]atrim=start=0.000000,asetpts=PTS-STARTPTS[a1];"
                    "[0:a:0]atrim=start=2.000000,asetpts=PTS-STARTPTS[a2];[a0][a1][a2]concat=n=3:v=0:a=1[a]",
                    "-map", "[a]", "-c:a", "aac", "-b:a", "192k", "-aac_coder", "fast", "-aac_ms", "0", "a.m4a"}));
    // The list of pieces is input 0 and the sound is input 1. The track time scale is the
    // denominator of the source's time base, and is set for MP4 but not for Matroska below.
    EXPECT_EQ(smart_join_args("l.txt", {"-i", "a.m4a"}, v, ".mp4", "out.mp4"),
              (Args{"-y", "-f", "concat", "-safe", "0", "-i", "l.txt", "-i", "a.m4a", "-map", "0:v:0", "-map",
                    "1:a:0", "-c", "copy", "-video_track_timescale", "12800", "out.mp4"}));
    EXPECT_EQ(smart_join_args("l.txt", {}, v, ".mkv", "out.mkv"),
              (Args{"-y", "-f", "concat", "-safe", "0", "-i", "l.txt", "-map", "0:v:0", "-c:v", "copy", "out.mkv"}));
    // The source's tags come from an input of their own, after the sound's.
    EXPECT_EQ(smart_join_args("l.txt", {"-itsoffset", "0.5", "-i", "a.m4a"}, v, ".mkv", "out.mkv", "in.mkv"),
              (Args{"-y", "-f", "concat", "-safe", "0", "-i", "l.txt", "-itsoffset", "0.5", "-i", "a.m4a", "-i",
                    "in.mkv", "-map", "0:v:0", "-map", "1:a:0", "-c", "copy", "-map_metadata", "2", "out.mkv"}));
    // Without sound the source moves up from input 2 to input 1, and the index after
    // `-map_metadata` has to follow.
    EXPECT_EQ(smart_join_args("l.txt", {}, v, ".mkv", "out.mkv", "in.mkv"),
              (Args{"-y", "-f", "concat", "-safe", "0", "-i", "l.txt", "-i", "in.mkv", "-map", "0:v:0", "-c:v",
                    "copy", "-map_metadata", "1", "out.mkv"}));

    SmartPlan plan;
    // Of these pieces only the middle one is encoded, so it is the only one the check decodes; the
    // whole file is otherwise just read through as a copy.
    plan.pieces = {{true, 0, 50, 2.0, 0}, {false, 2.0, 33, 1.32, 1.98}, {true, 6.0, 100, 4.0, 6.001}};
    plan.length = 7.32;
    // A long encoded piece is read from its own keyframe (a seek that lands
    // there), a short one with an exact seek from a little before it.
    EXPECT_EQ(smart_check_args("r.mp4", plan),
              (Args{"-v", "error", "-stats", "-nostdin", "-i", "r.mp4", "-noaccurate_seek", "-ss", "2.150000", "-t",
                    "1.670000", "-i", "r.mp4", "-map", "0", "-c", "copy", "-f", "null", "-", "-map", "1:v:0", "-f",
                    "null", "-"}));
    SmartPlan brief = plan;
    brief.pieces[1].length = 0.2;
    brief.pieces[1].hold = 0.01;
    // Here the read starts 0.1 s early, at 1.9, and ends at 2.0 + 0.2 + 0.01 + 0.5 = 2.71. The
    // hold counts as part of the piece's time.
    EXPECT_EQ(smart_check_args("r.mp4", brief),
              (Args{"-v", "error", "-stats", "-nostdin", "-i", "r.mp4", "-ss", "1.900000", "-t", "0.810000", "-i", "r.mp4",
                    "-map", "0", "-c", "copy", "-f", "null", "-", "-map", "1:v:0", "-f", "null", "-"}));
    auto entries = smart_piece_entries({"a.ts", "b.ts", "c.ts"}, plan);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(concat_entries_text(entries),
              "file 'a.ts'\nduration 2.0\nfile 'b.ts'\nduration 1.32\nfile 'c.ts'\nduration 4.0\n");
}

TEST(SmartCutSound, CopiedUpToTheFirstCutAndEncodedFromThere) {
    // AAC at 48 kHz: packets of 1024 samples (21.333 ms), the encoder's
    // delay as one packet before 0.
    std::vector<AudioPacket> packets{{-1024, 1024}};
    // Packet i starts at i * 1024 samples, so the track ends at 409600 samples, about 8.533 s.
    for (int i = 0; i < 400; ++i) packets.push_back({i * 1024LL, 1024});

    SmartPlan plan;
    plan.start = 0.0;
    // Frames kept from 0 to 3.32 s and from 5.70 s to the end.
    plan.audio = {{0, 0.0, 3.32}, {0, 5.70, INF}};
    auto s = sound_splice(packets, "1/48000", plan);
    ASSERT_TRUE(s);
    // The last packet edge before 3.32 s is 3.306667 (packet 155); the
    // encoder reads from 8 packets earlier, and those are dropped again.
    EXPECT_NEAR(s->copy_until, 155 * 1024 / 48000.0, 1e-9);
    // 3.32 s is sample 159360, or 155.6 packets, so the copy ends at packet 155. Going back 8
    // packets gives 147, at 3.136 s.
    EXPECT_NEAR(s->encode_from, 147 * 1024 / 48000.0, 1e-9);
    // The outpoint is exclusive and is written just below the edge, so packet 155 is not copied as
    // well. The inpoint is 8 packets into the encoded file, which skips the lead-in.
    EXPECT_EQ(concat_entries_text(sound_splice_entries(*s, "a.m4a", "e.m4a")),
              "file 'a.m4a'\noutpoint 3.306666\nfile 'e.m4a'\ninpoint 0.170667\n");
    // The copied track's delay packet keeps its place before 0.
    EXPECT_EQ(sound_splice_input(*s, "s.txt"),
              (Args{"-itsoffset", "-0.021333", "-f", "concat", "-safe", "0", "-i", "s.txt"}));
    auto rest = encoded_sound(*s, plan.audio);
    ASSERT_EQ(rest.size(), 2u);
    // Only the first stretch changes: it now starts where the encoder begins to read. The later
    // ones are encoded whole.
    EXPECT_NEAR(rest[0].start, 3.136, 1e-9);
    EXPECT_DOUBLE_EQ(rest[0].end, 3.32);
    EXPECT_DOUBLE_EQ(rest[1].start, 5.70);

    // A file whose times start at 1.478 s (sound) and 1.5 s (picture).
    std::vector<AudioPacket> late;
    // 70944 / 48000 = 1.478 s, so the first packet starts 22 ms before the picture at 1.5 s. That
    // difference becomes the offset below.
    for (int i = 0; i < 400; ++i) late.push_back({70944 + i * 1024LL, 1024});
    SmartPlan later = plan;
    later.start = 1.5;
    later.audio = {{0, 1.5, 4.0}, {0, 5.0, INF}};
    s = sound_splice(late, "1/48000", later);
    ASSERT_TRUE(s);
    EXPECT_EQ(sound_splice_input(*s, "s.txt"),
              (Args{"-itsoffset", "-0.022000", "-f", "concat", "-safe", "0", "-i", "s.txt"}));

    // Where the sound is encoded whole.
    struct Row {
        const char* what;
        std::vector<AudioPacket> packets;
        std::string time_base;
        std::vector<AudioStretch> audio;
    };
    std::vector<AudioPacket> long_frames;
    for (int i = 0; i < 200; ++i) long_frames.push_back({i * 2048LL, 2048});
    // Each row breaks one condition of the splice. In the second, the cut at 0.15 s comes before
    // the 8 packets of lead-in (0.171 s) fit.
    for (const Row& r : {Row{"a trim: the sound does not start with the picture", packets, "1/48000", {{0, 2.0, 5.0}, {0, 6.0, INF}}},
                         Row{"the first cut within the encoder's lead-in", packets, "1/48000", {{0, 0.0, 0.15}, {0, 1.0, INF}}},
                         Row{"nothing cut", packets, "1/48000", {{0, 0.0, INF}}},
                         Row{"frames of another size", long_frames, "1/48000", {{0, 0.0, 3.32}, {0, 5.7, INF}}},
                         Row{"no time base", packets, "", {{0, 0.0, 3.32}, {0, 5.7, INF}}},
                         Row{"no packets", {}, "1/48000", {{0, 0.0, 3.32}, {0, 5.7, INF}}}}) {
        SmartPlan p;
        p.audio = r.audio;
        EXPECT_FALSE(sound_splice(r.packets, r.time_base, p)) << r.what;
    }

    // Only AAC-LC in MP4 or MOV.
    VideoSource v;
    v.has_audio = true;
    v.audio_codec = "aac";
    v.audio_profile = "LC";
    v.audio_time_base = "1/48000";
    // An empty track or a time base that cannot be used is a matter for `sound_splice`; this looks
    // at codec, profile and container.
    EXPECT_TRUE(audio_copy_possible(v, ".mp4"));
    EXPECT_TRUE(audio_copy_possible(v, ".mov"));
    EXPECT_FALSE(audio_copy_possible(v, ".mkv"));
    v.audio_profile = "HE-AAC";
    EXPECT_FALSE(audio_copy_possible(v, ".mp4"));
    v.audio_profile = "LC";
    v.audio_codec = "opus";
    EXPECT_FALSE(audio_copy_possible(v, ".mp4"));
    // `-copyts` keeps the source's timestamps, so packet times read from the source also hold in
    // the extracted track.
    EXPECT_EQ(audio_extract_args("in.mp4", "a.m4a"),
              (Args{"-y", "-copyts", "-i", "in.mp4", "-map", "0:a:0", "-c", "copy", "-f", "mp4", "a.m4a"}));
}

TEST(SmartCutSound, CopiedWholeWithBridgesAtTheCuts) {
    // AAC at 48 kHz with the encoder's delay as one packet before 0; 25 fps.
    std::vector<AudioPacket> packets{{-1024, 1024}};
    for (int i = 0; i < 400; ++i) packets.push_back({i * 1024LL, 1024});
    SmartPlan plan;
    plan.start = 0.0;
    plan.audio = {{0, 0.0, 3.32}, {0, 5.70, INF}};
    plan.pieces = {{true, 0.0, 75, 3.0, 0}, {false, 3.0, 8, 0.32, 2.98}, {false, 5.70, 8, 0.30, 5.68},
                   {true, 6.0, 50, 2.0, 6.02}};
    // Marks the last piece of each kept range. Piece 1 is the one before the cut, which is where
    // the hold has to go.
    plan.pieces[1].ends_range = plan.pieces[3].ends_range = true;
    plan.length = 5.62;
    // The last argument is the length of a picture frame, against which the holds are measured.
    auto s = sound_copy(packets, "1/48000", plan, 0.04);
    ASSERT_TRUE(s);
    // The copy ends at the edge at or before 3.32 s (packet 155, 3.306667 s)
    // and starts again at the first edge a packet after 5.70 s (packet 269,
    // 5.738667 s). Between them 640 + 1856 samples of the kept sound, which
    // the bridge rounds up to 3 packets: it reads 576 samples (12 ms) more
    // before 5.70 s, and the frame before the cut stays 12 ms longer.
    ASSERT_EQ(s->bridges.size(), 1u);
    const auto& b = s->bridges[0];
    ASSERT_EQ(b.parts.size(), 2u);
    EXPECT_NEAR(b.parts[0].first, 147 * 1024 / 48000.0, 1e-9);  // 8 packets of lead-in
    EXPECT_NEAR(b.parts[0].second, 3.32, 1e-9);
    // The 640 + 1856 = 2496 samples are rounded up to 3072. The missing 576 samples are taken from
    // just before the cut's far side: 5.70 - 0.012 = 5.688.
    EXPECT_NEAR(b.parts[1].first, 5.688, 1e-9);
    EXPECT_NEAR(b.parts[1].second, (269 + 8) * 1024 / 48000.0, 1e-9);  // 8 packets of lead-out
    EXPECT_NEAR(b.keep_from, 8 * 1024 / 48000.0, 1e-9);
    // 8 packets of lead-in plus the 3 that are kept. The lead-out after them is encoded but not
    // used.
    EXPECT_NEAR(b.keep_to, 11 * 1024 / 48000.0, 1e-9);
    ASSERT_EQ(s->holds.size(), 1u);
    // 576 / 48000 s. Without this the sound after the cut would run 12 ms behind the picture.
    EXPECT_NEAR(s->holds[0], 0.012, 1e-9);
    EXPECT_NEAR(s->offset, -1024 / 48000.0, 1e-9);
    // The same extracted track is listed twice, up to packet 155 and again from packet 269, with
    // the bridge's 3 packets between.
    EXPECT_EQ(concat_entries_text(sound_copy_entries(*s, "a.m4a", {"b.m4a"})),
              "file 'a.m4a'\noutpoint 3.306666\nfile 'b.m4a'\ninpoint 0.170667\noutpoint 0.234666\n"
              "file 'a.m4a'\ninpoint 5.738667\n");
    // Each part has an input of its own, opened 0.1 s before the part starts. Filter times count
    // from that seek: the first part ends at 3.32 - 3.036 = 0.284, the second at 5.909333 - 5.588
    // = 0.321333.
    EXPECT_EQ(sound_bridges_args("in.mp4", s->bridges, {"-c:a", "aac", "-b:a", "192k"}, {"b.m4a"}),
              (Args{"-y", "-seek_timestamp", "1", "-ss", "3.036000", "-i", "in.mp4", "-seek_timestamp", "1", "-ss",
                    "5.588000", "-i", "in.mp4", "-filter_complex",
                    "[0:a:0]atrim=start=0.100000:end=0.284000,asetpts=PTS-STARTPTS[b0_0];"
                    "[1:a:0]atrim=start=0.100000:end=0.321333,asetpts=PTS-STARTPTS[b0_1];"
                    "[b0_0][b0_1]concat=n=2:v=0:a=1[o0]",
                    "-map", "[o0]", "-c:a", "aac", "-b:a", "192k", "b.m4a"}));
    // The hold goes on the last piece before the cut, and into the length.
    apply_holds(plan, s->holds);
    // 5.62 + 0.012. Piece 1 grows from 0.32 to 0.332 in the list below, and the others keep their
    // lengths.
    EXPECT_NEAR(plan.length, 5.632, 1e-9);
    EXPECT_EQ(concat_entries_text(smart_piece_entries({"p0", "p1", "p2", "p3"}, plan)),
              "file 'p0'\nduration 3.0\nfile 'p1'\nduration 0.332\nfile 'p2'\nduration 0.3\nfile 'p3'\n"
              "duration 2.0\n");

    // Where the sound is not copied this way.
    struct Row {
        const char* what;
        std::vector<AudioPacket> packets;
        std::string time_base;
        std::vector<AudioStretch> audio;
        double frame;
    };
    std::vector<AudioPacket> long_frames, slow;
    for (int i = 0; i < 200; ++i) long_frames.push_back({i * 2048LL, 2048});
    // At 8 kHz a packet lasts 128 ms, so rounding up to whole packets can cost far more than it
    // does at 48 kHz.
    for (int i = 0; i < 100; ++i) slow.push_back({i * 1024LL, 1024});
    // Each row breaks one condition. The 8.4 s cut leaves too little of the 8.533 s track for the
    // lead-out. Counted as above, the 8 kHz row would hold 608 samples, 76 ms against a 40 ms
    // frame. The three cuts of the adding-up row hold 17.3, 16 and 10.7 ms: each is under a frame,
    // but together they make 44 ms.
    for (const Row& r :
         {Row{"a trim: the sound does not start with the picture", packets, "1/48000", {{0, 2.0, 5.0}, {0, 6.0, INF}}, 0.04},
          Row{"the last stretch ends before the track", packets, "1/48000", {{0, 0.0, 3.32}, {0, 5.7, 7.0}}, 0.04},
          Row{"a stretch between cuts too short for the bridges", packets, "1/48000",
              {{0, 0.0, 3.32}, {0, 5.7, 5.8}, {0, 7.0, INF}}, 0.04},
          Row{"a cut too near the end", packets, "1/48000", {{0, 0.0, 3.32}, {0, 8.4, INF}}, 0.04},
          Row{"the first cut within the lead-in", packets, "1/48000", {{0, 0.0, 0.1}, {0, 1.0, INF}}, 0.04},
          Row{"frames of another size", long_frames, "1/48000", {{0, 0.0, 3.32}, {0, 5.7, INF}}, 0.04},
          Row{"a hold of most of a frame (8 kHz)", slow, "1/8000", {{0, 0.0, 3.32}, {0, 5.7, INF}}, 0.04},
          Row{"holds adding up to a frame", packets, "1/48000",
              {{0, 0.0, 1.32}, {0, 1.7, 2.6}, {0, 3.0, 4.52}, {0, 5.0, INF}}, 0.04},
          Row{"no frame length", packets, "1/48000", {{0, 0.0, 3.32}, {0, 5.7, INF}}, 0.0},
          Row{"two files", packets, "1/48000", {{0, 0.0, 3.32}, {1, 0.0, INF}}, 0.04}}) {
        SmartPlan p;
        p.audio = r.audio;
        EXPECT_FALSE(sound_copy(r.packets, r.time_base, p, r.frame)) << r.what;
    }
    // The frame is the most common packet duration.
    EXPECT_DOUBLE_EQ(nominal_frame({{0.0, 0.04, true}, {0.08, 0.04, false}, {0.04, 0.056, false}, {0.12, 0.04, false}}),
                     0.04);
    // With no packets the length is 0, the value `sound_copy` turns down in the "no frame length"
    // row.
    EXPECT_DOUBLE_EQ(nominal_frame({}), 0.0);
}

TEST(SmartCutArgs, CopiesReadStraightFromTheirSources) {
    // Decode times two frames behind the shown ones (two B-frames).
    auto packets = closed_gops(10);
    // Packets are in decode order, so the index gives the decode time. The keyframe at 2 s is
    // packet 50 and gets 2.0 - 0.08 = 1.92.
    for (size_t i = 0; i < packets.size(); ++i) packets[i].dts = static_cast<double>(i) * 0.04 - 0.08;
    SmartPlan plan = plan_smart_cut(packets, {{0.0, 3.3}, {5.7, INF}});
    ASSERT_EQ(plan.pieces.size(), 4u);
    EXPECT_NEAR(plan.pieces[0].next_dts, 1.92, 1e-9);  // the keyframe at 2 s
    // The last copy runs to the end of the stream, with no keyframe after it to stop at.
    EXPECT_TRUE(std::isinf(plan.pieces[3].next_dts));
    plan.pieces[0].hold = 0.01;

    VideoSource v;
    v.codec = "h264";
    v.index = 0;
    v.id = 1;
    v.time_base = "1/12800";
    // The extension is compared without regard to case, and the dot in the folder name must not be
    // taken for its start.
    EXPECT_FALSE(direct_refusal({v}, {"/a/b.c/in.MP4"}, ".mp4", plan));
    // Several sources are fine as long as they share codec and time scale, and MOV and M4V count
    // along with MP4.
    EXPECT_FALSE(direct_refusal({v, v}, {"in.mov", "clip.m4v"}, ".mov", plan));
    struct Row {
        const char* what;
        std::vector<VideoSource> sources;
        std::vector<std::string> names;
        const char* ext;
    };
    VideoSource second = v;
    second.index = 1;
    VideoSource track2 = v;
    // The joined list selects the stream with id 1 in every file, so a picture with another id
    // would not be found.
    track2.id = 2;
    VideoSource hevc = v;
    hevc.codec = "hevc";
    VideoSource coarse = v;
    coarse.time_base = "1/1000";
    VideoSource none = v;
    none.time_base = "";
    for (const Row& r : {Row{"a Matroska result", {v}, {"in.mp4"}, ".mkv"},
                         Row{"a Matroska source", {v}, {"in.mkv"}, ".mp4"},
                         Row{"a name without an extension", {v}, {"/a.mp4/in"}, ".mp4"},
                         Row{"the picture not first", {second}, {"in.mp4"}, ".mp4"},
                         Row{"the picture not the first track", {track2}, {"in.mp4"}, ".mp4"},
                         Row{"HEVC", {hevc}, {"in.mp4"}, ".mp4"},
                         Row{"two time scales", {v, coarse}, {"in.mp4", "clip.mp4"}, ".mp4"},
                         Row{"no time scale", {none}, {"in.mp4"}, ".mp4"}})
        EXPECT_TRUE(direct_refusal(r.sources, r.names, r.ext, plan)) << r.what;
    // `closed_gops` sets no decode times, and without them a copy has no outpoint before the next
    // keyframe.
    EXPECT_TRUE(direct_refusal({v}, {"in.mp4"}, ".mp4", plan_smart_cut(closed_gops(10), {{0.0, 3.3}, {5.7, INF}})))
        << "decode times unknown";

    // Each copy from its first frame to just below the next keyframe's
    // decode time, with its length in the joined timeline; the encoded
    // pieces as their files.
    auto e = direct_piece_entries({"in.mp4"}, {"unused", "b.mp4", "c.mp4", "unused"}, plan);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].path, "in.mp4");
    EXPECT_NEAR(*e[0].inpoint, 0.0, 1e-12);
    // A microsecond under 1.92. The concat reader stops by decode time, so the next keyframe stays
    // out while the B frames shown just before it are still read.
    EXPECT_NEAR(*e[0].outpoint, 1.919999, 1e-9);
    // The piece's 2.0 s plus the 0.01 hold set above.
    EXPECT_NEAR(*e[0].duration, 2.01, 1e-9);
    EXPECT_EQ(e[1].path, "b.mp4");
    EXPECT_FALSE(e[1].inpoint || e[1].outpoint);
    EXPECT_NEAR(*e[1].duration, 1.32, 1e-9);
    EXPECT_EQ(e[3].path, "in.mp4");
    EXPECT_NEAR(*e[3].inpoint, 6.0, 1e-12);
    EXPECT_FALSE(e[3].outpoint);
    EXPECT_NEAR(*e[3].duration, 4.0, 1e-9);
    // The list takes the picture alone from every file.
    EXPECT_EQ(concat_entries_text({{"b.mp4", std::nullopt, std::nullopt, 1.5}}, DIRECT_STREAM_ID),
              "stream\nexact_stream_id 1\nfile 'b.mp4'\nduration 1.5\n");

    // Their encoded pieces are MP4 on the source's time scale.
    const Args a = smart_piece_args("in.mp4", v, plan.pieces[2], "c.mp4", true);
    // Only the tail of the list is compared. Starting at zero and sharing the source's time scale
    // lets these files sit next to the stretches read from the source.
    EXPECT_EQ(Args(a.end() - 7, a.end()),
              (Args{"-avoid_negative_ts", "make_zero", "-video_track_timescale", "12800", "-f", "mp4", "c.mp4"}));
}

TEST(SmartCutArgs, CheckVerdicts) {
    // ffmpeg rewrites its progress line after a carriage return, so one line of text holds several
    // counts. The last one, 190, is the one that matters.
    const std::string progress = "frame=  120 fps=0.0 q=-1.0 size=N/A time=00:00:04.80 bitrate=N/A speed= 400x    \r"
                                 "frame=  190 fps=0.0 q=-1.0 Lsize=N/A time=00:00:07.56 bitrate=N/A speed= 410x    \n";
    EXPECT_FALSE(smart_check_problem(progress, 7.6, 7.6, 0.04, 190));
    // An empty result means the check passed. The length may differ by less than a frame: 0.03 s
    // is accepted here, and 0.1 s is not below.
    EXPECT_FALSE(smart_check_problem(progress + "\n", 7.63, 7.6, 0.04, 190));
    // Any line besides the progress is a decoding problem, even with the right length and count.
    // Only the first such line is reported.
    EXPECT_EQ(smart_check_problem(progress + "[h264 @ 0x1] error while decoding MB 3 4\nmore\n", 7.6, 7.6, 0.04, 190),
              "decoding: [h264 @ 0x1] error while decoding MB 3 4");
    EXPECT_TRUE(smart_check_problem(progress, 7.7, 7.6, 0.04, 190));
    // A length that could not be read counts as a failure.
    EXPECT_TRUE(smart_check_problem(progress, std::nullopt, 7.6, 0.04, 190));
    // A join that came out a frame short (or long) is no result, whatever
    // its length says; so is a read that did not count.
    EXPECT_EQ(smart_check_problem(progress, 7.6, 7.6, 0.04, 191), "190 frames instead of 191");
    EXPECT_EQ(smart_check_problem("", 7.6, 7.6, 0.04, 190), "no frame count");
}
