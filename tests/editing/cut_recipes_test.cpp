/*
 * Pins down the arithmetic and the ffmpeg command lines behind cutting, joining, pasting and
 * exporting, without starting ffmpeg. Plans decide which pieces around a cut are worth keeping;
 * recipes then turn times into arguments, either as time ranges and list entries or as sample
 * positions in a filter graph. Argument lists are compared whole, so a change of order or number
 * format fails a test. The last test also writes a real list file to the temporary directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"

using namespace editing;
namespace fs = std::filesystem;

TEST(MarkerSnap, EdgesIncludeEqualityAndUseDoubleDifference) {
    struct Case {
        double pos;
        std::optional<double> dur;
        double in, out;
    };
    // The start marker snaps to 0 up to and including 0.2 s, and the end marker snaps to the
    // duration within the same distance. Neither snaps to the other's edge: 0.15 stays 0.15 as an
    // end. A duration of 0 counts as unknown.
    const Case cases[] = {
        {0.15, 60.0, 0.0, 0.15},  {0.2, 60.0, 0.0, 0.2},   {0.21, 60.0, 0.21, 0.21},
        {59.9, 60.0, 59.9, 60.0}, {59.7, 60.0, 59.7, 59.7}, {59.8, 60.0, 59.8, 59.8},  // 60-59.8 > 0.2
        {59.95, std::nullopt, 59.95, 59.95},                                            // no duration: no snap
        {59.95, 0.0, 59.95, 59.95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(snap_mark_in(c.pos), c.in);
        EXPECT_EQ(snap_mark_out(c.pos, c.dur), c.out);
    }
}

TEST(TrimRecipe, ThresholdAndArguments) {
    EXPECT_TRUE(trim_too_short(10.0, 10.09));
    EXPECT_TRUE(trim_too_short(10.0, 10.1));  // 0.09999999999999964
    // The limit itself is allowed: 0.1 - 0.0 is exactly the double 0.1, while 10.1 - 10.0 falls
    // just below it and is refused.
    EXPECT_FALSE(trim_too_short(0.0, 0.1));
    // -t takes a length and not an end time, hence 25.5 - 10.0 = 15.5.
    EXPECT_EQ(trim_args("/w.mp3", 10.0, 25.5, {"-vn", "-c:a", "copy"}, "/r.mp3"),
              (Args{"-y", "-i", "/w.mp3", "-ss", "10.0", "-t", "15.5", "-avoid_negative_ts", "make_zero", "-vn",
                    "-c:a", "copy", "/r.mp3"}));
}

TEST(DeleteRecipe, PlanThresholds) {
    struct Case {
        double in, out, dur;
        bool before, after;
    };
    // A piece of 0.1 s or less is not kept. The 59.9 row fixes the form of the comparison: 60.0 -
    // 59.9 is 0.10000000000000142 in doubles, so testing dur - out > 0.1 would keep a piece here,
    // while out < dur - 0.1 does not.
    const Case cases[] = {
        {10.0, 20.0, 60.0, true, true},   {0.05, 10.0, 60.0, false, true}, {0.1, 10.0, 60.0, false, true},
        {10.0, 59.95, 60.0, true, false}, {10.0, 59.85, 60.0, true, true}, {10.0, 59.9, 60.0, true, false},  {0.05, 59.95, 60.0, false, false},
        {10.0, 20.0, 0.0, true, false},  // no duration: nothing after is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << ".." << c.out << " of " << c.dur);
        auto p = delete_plan(c.in, c.out, c.dur);
        EXPECT_EQ(p.before, c.before);
        EXPECT_EQ(p.after, c.after);
        EXPECT_EQ(p.whole_file(), !c.before && !c.after);
    }
}

TEST(DeleteRecipe, AudioPiecesAndJoin) {
    EXPECT_EQ(audio_copy_args(".mp3"), (Args{"-vn", "-c:a", "copy"}));
    // MP3 packets are copied, but FLAC is encoded again.
    EXPECT_EQ(audio_copy_args(".flac"), (Args{"-vn", "-c:a", "flac"}));
    const Args c{"-vn", "-c:a", "copy"};
    EXPECT_EQ(part_after_args("/w.mp3", 10.0, c, "/r.mp3"),
              (Args{"-y", "-accurate_seek", "-i", "/w.mp3", "-ss", "10.0", "-vn", "-c:a", "copy", "/r.mp3"}));
    EXPECT_EQ(part_before_args("/w.wav", 10.0, c, "/p1.wav"),
              (Args{"-y", "-i", "/w.wav", "-t", "10.0", "-vn", "-c:a", "copy", "/p1.wav"}));
    EXPECT_EQ(concat_args("/l.txt", c, "/r.wav"),
              (Args{"-y", "-f", "concat", "-safe", "0", "-i", "/l.txt", "-vn", "-c:a", "copy", "/r.wav"}));
}

TEST(DeleteRecipe, AudioKeepsRangesAsListEntries) {
    // A range from the start has no inpoint; one that reaches the end no outpoint.
    auto e = keep_ranges_entries("/w.mp3", {{0.0, 10.0}, {20.0, 30.0}, {40.0, 60.0}}, 60.0);
    // ASSERT stops the test here on a wrong count, because the lines below index three entries.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_FALSE(e[0].inpoint);
    EXPECT_EQ(e[0].outpoint, 10.0);
    EXPECT_EQ(e[1].inpoint, 20.0);
    EXPECT_EQ(e[1].outpoint, 30.0);
    EXPECT_EQ(e[2].inpoint, 40.0);
    EXPECT_FALSE(e[2].outpoint);
    EXPECT_EQ(e[2].path, "/w.mp3");
    // Unknown length: every end is written.
    EXPECT_EQ(keep_ranges_entries("/w.mp3", {{5.0, 60.0}}, 0.0)[0].outpoint, 60.0);
}

TEST(DeleteRecipe, VideoKeepsRangesInOnePass) {
    auto ranges = kept_ranges(10.0, 20.0, 60.0, delete_plan(10.0, 20.0, 60.0));
    EXPECT_EQ(between_expr(ranges), "between(t,0.0,10.0)+between(t,20.0,60.0)");
    // Deleting 10 to 20 from 60 s keeps 10 s before and 40 s after.
    EXPECT_EQ(ranges_length(ranges), 50.0);
    // The 0.05 s in front is under the plan's limit, so the kept ranges start with the part after
    // the cut.
    EXPECT_EQ(between_expr(kept_ranges(0.05, 20.25, 61.0, delete_plan(0.05, 20.25, 61.0))),
              "between(t,20.25,61.0)");
    EXPECT_EQ(between_expr({{0.0, 12.5}, {20.25, 61.0}}), "between(t,0.0,12.5)+between(t,20.25,61.0)");
    const Args h264{"-c:v", "libx264"};
    // The select filters leave gaps in the timestamps where frames were dropped; setpts and
    // asetpts number the remaining frames and samples anew so that the kept ranges play on without
    // a pause. The quotes keep the commas inside between() from ending the filter.
    EXPECT_EQ(keep_ranges_args("/w.mp4", {{0.0, 12.5}}, h264, "/r.mp4"),
              (Args{"-y", "-i", "/w.mp4", "-vf", "select='between(t,0.0,12.5)',setpts=N/FRAME_RATE/TB", "-af",
                    "aselect='between(t,0.0,12.5)',asetpts=N/SR/TB", "-map_metadata", "0", "-c:v", "libx264",
                    "/r.mp4"}));
}

TEST(ClipboardRecipe, CopyAndPastePieces) {
    EXPECT_EQ(segment_args("/w.mp3", 10.0, 15.0, {"-vn", "-c:a", "copy"}, "/c.mp3"),
              (Args{"-y", "-i", "/w.mp3", "-ss", "10.0", "-t", "5.0", "-vn", "-c:a", "copy", "/c.mp3"}));
    // The export of a selection uses the same cut: MP3 to WAV.
    EXPECT_EQ(segment_args("/w.mp3", 10.0, 25.5, {"-vn", "-c:a", "pcm_s16le"}, "/x.wav.tmp.wav"),
              (Args{"-y", "-i", "/w.mp3", "-ss", "10.0", "-t", "15.5", "-vn", "-c:a", "pcm_s16le",
                    "/x.wav.tmp.wav"}));
    EXPECT_EQ(guest_copy_args("/c.mp3", "/g.mp3"), (Args{"-y", "-i", "/c.mp3", "-c", "copy", "/g.mp3"}));
    EXPECT_EQ(paste_before_args("/w.mp3", 12.5, "/a.mp3"),
              (Args{"-y", "-i", "/w.mp3", "-t", "12.5", "-c", "copy", "/a.mp3"}));

    struct Case {
        double pos, dur;
        bool before, after;
    };
    // Same 0.1 s limits as for a deletion: a paste at 0.1 has nothing before it and one at 59.95
    // of 60 has nothing after. With a duration of 0 the file is treated as ending at the paste
    // position.
    const Case cases[] = {{0.05, 60.0, false, true}, {0.1, 60.0, false, true}, {30.0, 60.0, true, true},
                          {60.0, 60.0, true, false}, {59.95, 60.0, true, false}, {5.0, 0.0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        auto p = paste_plan(c.pos, c.dur);
        EXPECT_EQ(p.before, c.before);
        EXPECT_EQ(p.after, c.after);
    }
    EXPECT_FALSE(piece_usable(std::nullopt));
    // The limit is exclusive: 100 is still refused and 101 is the first value accepted, while a
    // missing value counts as unusable.
    EXPECT_FALSE(piece_usable(100));
    EXPECT_TRUE(piece_usable(101));
}

TEST(ExportRecipe, TemporaryOutputBesideDestination) {
    // The extension is repeated in lower case after .tmp because ffmpeg picks the output container
    // by the last extension. A name without one gets a bare .tmp.
    EXPECT_EQ(export_temp_path("/d/talk.wav"), "/d/talk.wav.tmp.wav");
    EXPECT_EQ(export_temp_path("/d/Talk.WAV"), "/d/Talk.WAV.tmp.wav");
    EXPECT_EQ(export_temp_path("/d/talk"), "/d/talk.tmp");
    // The case is kept, and a dot in a directory name such as a.b is not taken for an extension.
    EXPECT_EQ(platform::path_ext("/d/a.b/Song.MP3"), ".MP3");
    EXPECT_EQ(platform::path_ext("/d/a.b/song"), "");
}

TEST(SampleCut, SamplesGraphAndArguments) {
    EXPECT_EQ(sample_at(10.0, 11025), 110250);
    // 1.00002 * 48000 is 48000.96, which truncation would turn into 48000.
    EXPECT_EQ(sample_at(1.00002, 48000), 48001);  // rounded, not cut
    // Negative times clamp to the first sample, and an unknown rate of 0 gives 0.
    EXPECT_EQ(sample_at(-0.5, 48000), 0);
    EXPECT_EQ(sample_at(3.0, 0), 0);

    struct Case {
        std::vector<SampleStretch> stretches;
        std::string graph;
    };
    // A stretch is the input's index, its first sample and an end sample that is absent when it
    // runs to the end. Bounds that cut nothing are left out, and a whole input passes through
    // anull. Each trimmed piece restarts its timestamps at zero for concat; a single stretch is
    // written straight to [aout] with no concat.
    const Case cases[] = {
        {{{0, 0, 110250}, {0, 220500, std::nullopt}},
         "[0:a]atrim=end_sample=110250,asetpts=PTS-STARTPTS[s0];"
         "[0:a]atrim=start_sample=220500,asetpts=PTS-STARTPTS[s1];[s0][s1]concat=n=2:v=0:a=1[aout]"},
        {{{0, 48000, 96000}}, "[0:a]atrim=start_sample=48000:end_sample=96000,asetpts=PTS-STARTPTS[aout]"},
        {{{1, 0, std::nullopt}}, "[1:a]anull[aout]"},
        {{{0, 0, 10}, {1, 0, std::nullopt}, {0, 10, std::nullopt}},
         "[0:a]atrim=end_sample=10,asetpts=PTS-STARTPTS[s0];[1:a]anull[s1];"
         "[0:a]atrim=start_sample=10,asetpts=PTS-STARTPTS[s2];[s0][s1][s2]concat=n=3:v=0:a=1[aout]"},
    };
    for (const auto& c : cases) EXPECT_EQ(sample_stretches_graph(c.stretches), c.graph);

    // The sound comes from input 1, yet the cover and tags are taken from input 0, so the file
    // being edited must come first. The question mark in 0:v? lets the command run when there is
    // no cover.
    EXPECT_EQ(sample_stretches_args({"/w.flac", "/clip.flac"}, {{1, 0, std::nullopt}},
                                    {"-c:a", "flac", "-sample_fmt", "s16"}, "/r.flac"),
              (Args{"-y", "-i", "/w.flac", "-i", "/clip.flac", "-filter_complex", "[1:a]anull[aout]", "-map",
                    "[aout]", "-map", "0:v?", "-c:v", "copy", "-disposition:v:0", "attached_pic", "-map_metadata",
                    "0", "-map_metadata:s:a", "0:s:a", "-c:a", "flac", "-sample_fmt", "s16", "/r.flac"}));
    // A WAV holds no picture.
    EXPECT_EQ(sample_stretches_args({"/w.wav"}, {{0, 5, 9}}, {"-c:a", "pcm_s24le"}, "/r.WAV"),
              (Args{"-y", "-i", "/w.wav", "-filter_complex",
                    "[0:a]atrim=start_sample=5:end_sample=9,asetpts=PTS-STARTPTS[aout]", "-map", "[aout]",
                    "-map_metadata", "0", "-map_metadata:s:a", "0:s:a", "-c:a", "pcm_s24le", "/r.WAV"}));
    // Here the list is input 0 and supplies the sound, so the cover and tags are mapped from input
    // 1, the file itself.
    EXPECT_EQ(sound_copy_join_args("/l.txt", "/w.mp3", "/r.mp3"),
              (Args{"-y", "-f", "concat", "-safe", "0", "-i", "/l.txt", "-i", "/w.mp3", "-map", "0:a", "-c:a", "copy",
                    "-map", "1:v?", "-c:v", "copy", "-disposition:v:0", "attached_pic", "-map_metadata", "1",
                    "-map_metadata:s:a", "1:s:a", "/r.mp3"}));
    // The extension is compared without regard to case.
    EXPECT_EQ(keep_cover_args(2, ".M4A"),
              (Args{"-map", "2:v?", "-c:v", "copy", "-disposition:v:0", "attached_pic"}));
    for (const char* e : {".wav", ".ogg", ".opus", ".aac"}) EXPECT_EQ(keep_cover_args(0, e), Args{}) << e;
}

TEST(SampleCut, CopiedPacketsAreCutOnTheNearestEdge) {
    // MP3 at 22 050 Hz: packets of 576 samples.
    const double frame = 576.0 / 22050, half = 0.5 / 22050;
    // The last argument is false for a start, which lands half a sample after the packet edge, and
    // true for an end, which lands half a sample before it. 1.9012 * 22050 / 576 is 72.78, so the
    // start moves to edge 73.
    EXPECT_DOUBLE_EQ(frame_edge(1.9012, 576, 22050, false), 73 * frame + half);  // 72.8 packets: the next edge
    EXPECT_DOUBLE_EQ(frame_edge(0.7734, 576, 22050, true), 30 * frame - half);   // 29.6 packets
    EXPECT_DOUBLE_EQ(frame_edge(0.7, 576, 22050, true), 27 * frame - half);      // 26.8
    // A start at zero stays at zero, without the half sample.
    EXPECT_DOUBLE_EQ(frame_edge(0.0, 1024, 44100, false), 0.0);
    // Without a packet size or a sample rate no edge can be worked out, and the time comes back
    // unchanged.
    EXPECT_DOUBLE_EQ(frame_edge(1.2345, 0, 44100, false), 1.2345);  // no packet size known
    EXPECT_DOUBLE_EQ(frame_edge(1.2345, 1024, 0, true), 1.2345);
}

TEST(SampleCut, TheSoundChainCutsExactlyOrCopiesOnPacketEdges) {
    // Exact: one run over the inputs, the working copy first for its tags.
    const std::vector<SoundStretch> paste{
        {"/w.wav", 0.0, 1.5, 48000}, {"/clip.wav", 0.0, std::nullopt, 0}, {"/w.wav", 1.5, std::nullopt, 48000}};
    // The two stretches of /w.wav share one -i, and 1.5 s at 48000 Hz becomes sample 72000. The
    // clip is used whole, so its rate of 0 is never needed.
    auto c = sound_stretches_chain(paste, "/w.wav", {"-c:a", "pcm_s24le"}, {}, "/l.txt", "/r.wav", 4.0);
    ASSERT_EQ(c.steps.size(), 1u);
    EXPECT_EQ(c.result, "/r.wav");
    EXPECT_EQ(c.steps[0].args,
              (Args{"-y", "-i", "/w.wav", "-i", "/clip.wav", "-filter_complex",
                    "[0:a]atrim=end_sample=72000,asetpts=PTS-STARTPTS[s0];[1:a]anull[s1];"
                    "[0:a]atrim=start_sample=72000,asetpts=PTS-STARTPTS[s2];[s0][s1][s2]concat=n=3:v=0:a=1[aout]",
                    "-map", "[aout]", "-map_metadata", "0", "-map_metadata:s:a", "0:s:a", "-c:a", "pcm_s24le",
                    "/r.wav"}));

    // Copied AAC: the list cuts on the nearest packet edges and leaves the
    // priming packet out.
    const fs::path dir = fs::temp_directory_path() / ("sound_chain_" + std::to_string(::getpid()));
    // The process id in the name keeps test runs going on at the same time out of each other's
    // list file.
    fs::create_directories(dir);
    const std::string list = (dir / "l.txt").string();
    // Empty encoder arguments select copying. The second range ends at the full length of 3.0 s,
    // so its entry gets no outpoint.
    c = sound_stretches_chain(source_stretches("/w.m4a", {{0.0, 0.7734}, {1.9012, 3.0}}, 3.0, 44100), "/w.m4a", {},
                              {1024, true}, list, "/r.m4a", std::nullopt);
    ASSERT_EQ(c.steps.size(), 1u);
    Args args;
    std::string why;
    // A copied step has its arguments built by calling make, and the list is read back after that
    // call.
    ASSERT_TRUE(c.steps[0].make("", args, why)) << why;
    EXPECT_EQ(args, sound_copy_join_args(list, "/w.m4a", "/r.m4a"));
    const double half = 0.5 / 44100, frame = 1024.0 / 44100;
    // 0.7734 s is 33.3 packets of 1024 and 1.9012 s is 81.9, giving edges 33 and 82. The first
    // inpoint is half a sample, 0.5 / 44100, and not absent, although the stretch begins at 0:
    // that is what shuts out the priming packet.
    EXPECT_EQ(platform::read_file(list).value_or(""), "file '/w.m4a'\ninpoint 0.000011338\noutpoint " +
                                   num_text(33 * frame - half) + "\nfile '/w.m4a'\ninpoint " +
                                   num_text(82 * frame + half) + "\n");
    EXPECT_EQ(c.temp_files, std::vector<std::string>{list});
    fs::remove_all(dir);
}
