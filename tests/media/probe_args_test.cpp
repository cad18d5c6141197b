// The ffprobe command lines the commands run before an edit: exact lists,
// and what the real ffprobe answers to them on generated files.
#include "media/probe_args.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "media/ffmpeg_tools.hpp"
#include "platform/process.hpp"
#include "support/harness.hpp"
#include "video/video_recipes.hpp"

using namespace testing_support;
using media::Args;

namespace {

// Whole argument lists are compared, so a missing flag, an extra one or a changed order fails its
// case. Nothing is started here, which is why the paths need not exist.
TEST(ProbeArgs, ExactCommandLines) {
    struct Case {
        const char* name;
        Args got;
        Args want;
    };
    // The path always comes last. A bare name with a leading dash gains "./", so "-rf.wav" becomes
    // "./-rf.wav" and ffprobe cannot read it as an option. "/w/a b.wav" stays one unquoted
    // element, since each list entry is one argument and no shell splits it.
    const std::vector<Case> cases{
        {"channels of the first sound",
         media::stream_entry_probe_args("/opt/ff/ffprobe", "a:0", "stream=channels", "/w/a b.wav"),
         {"/opt/ff/ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=channels", "-of",
          "default=noprint_wrappers=1:nokey=1", "/w/a b.wav"}},
        {"frame rate of the first picture",
         media::stream_entry_probe_args("ffprobe", "v:0", "stream=r_frame_rate", "clip.mp4"),
         {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=r_frame_rate", "-of",
          "default=noprint_wrappers=1:nokey=1", "clip.mp4"}},
        {"a name that starts with a dash is no option",
         media::stream_entry_probe_args("ffprobe", "a:0", "stream=sample_rate", "-rf.wav"),
         {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate", "-of",
          "default=noprint_wrappers=1:nokey=1", "./-rf.wav"}},
        {"duration", media::duration_probe_args("ffprobe", "/t/x.mkv"),
         {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1",
          "/t/x.mkv"}},
        {"duration of a dashed name", media::duration_probe_args("ffprobe", "-x.mkv"),
         {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1",
          "./-x.mkv"}},
        {"picture format", media::picture_probe_args("ffprobe", "/t/v.mp4"),
         {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
          "stream=width,height,r_frame_rate:stream_side_data=rotation", "-of", "default=noprint_wrappers=1",
          "/t/v.mp4"}},
        {"picture format of a dashed name", media::picture_probe_args("ffprobe", "-v.mp4"),
         {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
          "stream=width,height,r_frame_rate:stream_side_data=rotation", "-of", "default=noprint_wrappers=1",
          "./-v.mp4"}},
        {"a probe's own options", media::probe_command("/usr/bin/ffprobe", {"-v", "error", "-show_streams", "f.mp4"}),
         {"/usr/bin/ffprobe", "-v", "error", "-show_streams", "f.mp4"}},
        {"no options", media::probe_command("ffprobe", {}), {"ffprobe"}},
    };
    // The case name is the only thing that tells which row failed, and EXPECT lets the remaining
    // rows run.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// What ffprobe prints for the lists, on files ffmpeg made.
class ProbeArgsReal : public ProgramDirTest {};

TEST_F(ProbeArgsReal, RealProbeAnswersTheLists) {
    auto probe = ffprobe_path();
    ASSERT_TRUE(probe);
    const auto dir = scratch_dir("probeargs");
    // The sine source gives one channel, so the "2" expected below comes from "-ac 2", while 22050
    // comes from the source's own sample rate.
    const auto stereo = make_media(dir, "-stereo.wav", {"sine=frequency=440:duration=2:sample_rate=22050"},
                                   {"-ac", "2"});
    const auto clip = make_media(dir, "clip.mp4", {"testsrc2=size=160x120:rate=10:duration=2"});
    // The checks use EXPECT because a fatal ASSERT cannot stand in a lambda that returns a value.
    // After a failed probe the output is still returned and the comparison by the caller fails
    // too.
    auto run = [](const Args& a) {
        auto r = platform::run_capture(a, std::chrono::seconds(30));
        EXPECT_TRUE(r.started && !r.timed_out && r.exit_code == 0) << r.err;
        return r.out;
    };
    // A file whose name starts with a dash, given with its folder.
    const std::string dashed = (dir / "-stereo.wav").string();
    // With "noprint_wrappers=1:nokey=1" the answer is the bare value and a newline, so these can
    // be compared as whole strings.
    EXPECT_EQ(run(media::stream_entry_probe_args(*probe, "a:0", "stream=channels", dashed)), "2\n");
    EXPECT_EQ(run(media::stream_entry_probe_args(*probe, "a:0", "stream=sample_rate", dashed)), "22050\n");
    EXPECT_EQ(run(media::stream_entry_probe_args(*probe, "v:0", "stream=r_frame_rate", clip.string())), "10/1\n");
    // The duration goes through the number parser and is compared with a tolerance, as its count
    // of decimals is not the point.
    auto d = parse_probe_number(run(media::duration_probe_args(*probe, stereo.string())));
    ASSERT_TRUE(d);
    EXPECT_NEAR(*d, 2.0, 0.01);
    // This list leaves out "nokey=1", so the answer has key=value lines and the parser can tell
    // width from height.
    auto format = video::parse_picture_format(run(media::picture_probe_args(*probe, clip.string())));
    ASSERT_TRUE(format);
    EXPECT_EQ(format->width, 160);
    EXPECT_EQ(format->height, 120);
    EXPECT_EQ(format->rate, "10/1");
    // The generated clip carries no rotation side data, and a missing entry must read as 0, not as
    // a failed parse.
    EXPECT_EQ(format->rotation, 0);
}

}  // namespace
