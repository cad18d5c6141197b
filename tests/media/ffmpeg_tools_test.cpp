#include "media/ffmpeg_tools.hpp"

#include <gtest/gtest.h>

#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "i18n/ini.hpp"
#include "media/media_test_support.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using namespace testing_support;
using media_testing::EnvGuard;
using media_testing::stand_in;

namespace {

class ToolLocationTest : public ProgramDirTest {
protected:
    void SetUp() override {
        // The base set-up runs first; the ini is removed after it, so a path stored there cannot
        // decide the look-ups. Removing an absent file is no error.
        ProgramDirTest::SetUp();
        fs::remove(prog_dir / "kelvora.ini");
        empty_dir = scratch_dir("empty-path");
        env.set_path(empty_dir.string());  // nothing on the search path unless a test puts it there
        env.set_ffmpeg_path(std::nullopt);
    }
    // Returns the raw value, even for a path that no longer exists, unlike
    // media::_ffmpeg_read_ini, which gives no value for such a path.
    std::optional<std::string> stored() {
        auto text = platform::read_file(prog_dir / "kelvora.ini");
        if (!text) return std::nullopt;
        auto ini = parse_ini(*text, config_dialect());
        if (!ini) return std::nullopt;
        return ini->get("FFmpeg", "path");
    }
    // Replaces the whole file, so other sections are lost; tests about keeping them write their
    // own text.
    void store(const std::string& path) {
        platform::write_file_atomic(prog_dir / "kelvora.ini", "[FFmpeg]\npath = " + path + "\n");
    }
    EnvGuard env;
    fs::path empty_dir;
};

}  // namespace

TEST_F(ToolLocationTest, ProgramDirectoryCopyWinsOverSearchPathAndIsStored) {
    fs::path on_path = scratch_dir("on-path");
    stand_in(on_path / "ffmpeg");
    env.set_path(on_path.string());
    fs::path local = stand_in(prog_dir / "ffmpeg" / "bin" / "ffmpeg");
    EXPECT_EQ(ffmpeg_path(), local.string());
    EXPECT_EQ(stored(), local.string());

    // Later look-ups read it back, even when a better place appears.
    stand_in(prog_dir / "ffmpeg" / "ffmpeg");
    // The second place is filled before the stored one vanishes, so the next look-up has to choose
    // again, and prog_dir/ffmpeg/ffmpeg still beats the copy on the search path.
    fs::remove(local);
    EXPECT_EQ(ffmpeg_path(), (prog_dir / "ffmpeg" / "ffmpeg").string()) << "a vanished stored path is replaced";
    EXPECT_EQ(stored(), (prog_dir / "ffmpeg" / "ffmpeg").string());
}

TEST_F(ToolLocationTest, CandidateOrder) {
    fs::path on_path = scratch_dir("on-path");
    fs::path env_dir = scratch_dir("env");
    env.set_path(on_path.string());
    env.set_ffmpeg_path(env_dir.string());
    // Nothing has been planted yet: the places in the program directory and under FFMPEG_PATH are
    // listed whether or not a file is there.
    auto k = media::_ffmpeg_kandidati("ffmpeg");
    ASSERT_EQ(k.size(), 4u);  // no search-path hit; FFMPEG_PATH itself lacks "ffmpeg"
    EXPECT_EQ(k[0], prog_dir / "ffmpeg" / "bin" / "ffmpeg");
    EXPECT_EQ(k[1], prog_dir / "ffmpeg" / "ffmpeg");
    EXPECT_EQ(k[2], prog_dir / "ffmpeg");
    EXPECT_EQ(k[3], env_dir / "ffmpeg");

    stand_in(on_path / "ffmpeg");
    k = media::_ffmpeg_kandidati("ffmpeg");
    ASSERT_EQ(k.size(), 5u);
    // A hit on the search path goes in after the three program-directory places, at index 3, and
    // makes the list one longer.
    EXPECT_EQ(k[3], on_path / "ffmpeg");
}

TEST_F(ToolLocationTest, StoredPathNamedFfmpegIsUsedWithoutSearch) {
    fs::path other = scratch_dir("other");
    // The name test ignores case and allows other text around "ffmpeg".
    fs::path mine = stand_in(other / "MY-FFMPEG-6");
    // This copy would win a search, so getting the other path back shows that no search decided
    // the result.
    stand_in(prog_dir / "ffmpeg" / "bin" / "ffmpeg");
    store(mine.string());
    EXPECT_EQ(ffmpeg_path(), mine.string());
    EXPECT_EQ(stored(), mine.string());

    // A stored file whose name lacks "ffmpeg" is passed over and replaced.
    fs::path odd = stand_in(other / "encoder");
    store(odd.string());
    EXPECT_EQ(ffmpeg_path(), (prog_dir / "ffmpeg" / "bin" / "ffmpeg").string());
    EXPECT_EQ(stored(), (prog_dir / "ffmpeg" / "bin" / "ffmpeg").string());
}

TEST_F(ToolLocationTest, FfmpegPathVariableComesLast) {
    fs::path env_dir = scratch_dir("env");
    fs::path from_env = stand_in(env_dir / "ffmpeg");
    // Here the variable names a directory, and the tool's file name is added to it.
    env.set_ffmpeg_path(env_dir.string());
    EXPECT_EQ(ffmpeg_path(), from_env.string());

    // The look-up above stored its find. Left in place, that path would be used at once and the
    // search path would never get its turn.
    fs::remove(prog_dir / "kelvora.ini");
    fs::path on_path = scratch_dir("on-path");
    fs::path from_path = stand_in(on_path / "ffmpeg");
    env.set_path(on_path.string());
    EXPECT_EQ(ffmpeg_path(), from_path.string());

    // FFMPEG_PATH naming ffmpeg itself: good for ffmpeg, never for ffprobe.
    fs::remove(prog_dir / "kelvora.ini");
    env.set_path(empty_dir.string());
    fs::path own = stand_in(scratch_dir("own") / "ffmpeg");
    env.set_ffmpeg_path(own.string());
    EXPECT_EQ(ffmpeg_path(), own.string());
    // The variable's value ends in "ffmpeg", and no ffprobe lies next to that file either.
    EXPECT_FALSE(ffprobe_path());
}

TEST_F(ToolLocationTest, NothingFoundGivesNoValueAndStoresNothing) {
    EXPECT_FALSE(ffmpeg_path());
    EXPECT_FALSE(ffprobe_path());
    EXPECT_FALSE(ffplay_path());
    EXPECT_FALSE(fs::exists(prog_dir / "kelvora.ini"));
    // Without ffprobe the duration is simply missing; the caller gets an empty optional.
    EXPECT_FALSE(ffprobe_duration("/nonexistent.wav"));
}

TEST_F(ToolLocationTest, FfprobeBesideFfmpegElseCandidates) {
    fs::path other = scratch_dir("other");
    fs::path ff = stand_in(other / "ffmpeg");
    store(ff.string());
    fs::path local_probe = stand_in(prog_dir / "ffmpeg" / "bin" / "ffprobe");
    // Nothing lies beside the stored ffmpeg yet, so the program directory's copy is taken; once a
    // neighbour is planted below, it goes first.
    EXPECT_EQ(ffprobe_path(), local_probe.string());
    fs::path beside = stand_in(other / "ffprobe");
    EXPECT_EQ(ffprobe_path(), beside.string());
    EXPECT_EQ(stored(), ff.string()) << "ffprobe is never stored";
}

TEST_F(ToolLocationTest, FfplayRule) {
    fs::path on_path = scratch_dir("on-path");
    stand_in(on_path / "ffplay");
    env.set_path(on_path.string());
    // A hit on the search path gives the bare name, not the full path that ffmpeg_path returns.
    EXPECT_EQ(ffplay_path(), "ffplay");

    // Beside a stored ffmpeg outside the program directory does not count.
    env.set_path(empty_dir.string());
    fs::path other = scratch_dir("other");
    store(stand_in(other / "ffmpeg").string());
    stand_in(other / "ffplay");
    EXPECT_FALSE(ffplay_path());

    // The program directory does count, and gives the full path.
    fs::path local = stand_in(prog_dir / "ffmpeg" / "bin" / "ffplay");
    EXPECT_EQ(ffplay_path(), local.string());
}

TEST_F(ToolLocationTest, IniReadAndWriteKeepOtherSections) {
    const std::string original =
        "; my settings\n[Tema]\ntema = svetla\n\n[Podela]\nfolder = /home/x/Muzika\n\n[FFmpeg]\npath = /gone/ffmpeg\n";
    // The stored path is dead on purpose: reading must refuse it, and writing must replace it
    // without touching the neighbouring sections.
    platform::write_file_atomic(prog_dir / "kelvora.ini", original);
    EXPECT_FALSE(media::_ffmpeg_read_ini()) << "a path that does not exist";
    fs::path ff = stand_in(scratch_dir("other") / "ffmpeg");
    media::_ffmpeg_write_ini(ff.string());
    EXPECT_EQ(media::_ffmpeg_read_ini(), ff.string());
    auto ini = parse_ini(*platform::read_file(prog_dir / "kelvora.ini"), config_dialect());
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->get("Tema", "tema"), "svetla");
    EXPECT_EQ(ini->get("Podela", "folder"), "/home/x/Muzika");

    // No [FFmpeg] section this time, so writing has to create it.
    platform::write_file_atomic(prog_dir / "kelvora.ini", "[Tema]\ntema = tamna\n");
    EXPECT_FALSE(media::_ffmpeg_read_ini());
    media::_ffmpeg_write_ini(ff.string());
    ini = parse_ini(*platform::read_file(prog_dir / "kelvora.ini"), config_dialect());
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->get("Tema", "tema"), "tamna");
    EXPECT_EQ(ini->get("FFmpeg", "path"), ff.string());

    // An empty value and a text that is no ini at all both read as no stored path.
    platform::write_file_atomic(prog_dir / "kelvora.ini", "[FFmpeg]\npath =\n");
    EXPECT_FALSE(media::_ffmpeg_read_ini());
    platform::write_file_atomic(prog_dir / "kelvora.ini", "not an ini file\n");
    EXPECT_FALSE(media::_ffmpeg_read_ini());
}

TEST(ProbeNumber, ParsesOnlyPlainNumbers) {
    EXPECT_EQ(parse_probe_number(" 5.000000\n"), 5.0);
    EXPECT_EQ(parse_probe_number("12"), 12.0);
    // Blanks around the number and an exponent are accepted. "nan" and "inf" are refused below
    // although the C library's number parsing takes them, as are a unit after the number and a
    // decimal comma.
    EXPECT_EQ(parse_probe_number("1e3"), 1000.0);
    for (const char* bad : {"", "N/A", "nan", "inf", "5.0 s", "abc", "5,0", "\n"})
        EXPECT_FALSE(parse_probe_number(bad)) << bad;
}

TEST_F(ProgramDirTest, FfprobeDurationOfRealFiles) {
    fs::path dir = scratch_dir("media");
    auto wav = make_media(dir, "tone.wav", {"sine=frequency=440:duration=3"});
    auto d = ffprobe_duration(wav.string());
    ASSERT_TRUE(d);
    EXPECT_NEAR(*d, 3.0, 0.05);

    // One still frame, so ffprobe has no duration to report.
    auto png = make_media(dir, "still.png", {"testsrc2=size=32x32"}, {"-frames:v", "1"});
    EXPECT_FALSE(ffprobe_duration(png.string())) << "ffprobe says N/A";

    platform::write_file_atomic(dir / "notes.txt", "not media\n");
    EXPECT_FALSE(ffprobe_duration((dir / "notes.txt").string()));
    EXPECT_FALSE(ffprobe_duration((dir / "missing.wav").string()));

    // A name that starts with "-" is a file, not an option.
    fs::create_directories(dir / "sub");
    fs::copy_file(wav, dir / "sub" / "-i.wav");
    fs::path cwd = fs::current_path();
    // The name begins with "-" only when it is given relative to its own folder, hence the change
    // of directory.
    fs::current_path(dir / "sub");
    auto dash = ffprobe_duration("-i.wav");
    // The working directory belongs to the whole process. It is restored before the assertion,
    // which would leave the test on failure.
    fs::current_path(cwd);
    ASSERT_TRUE(dash);
    EXPECT_NEAR(*dash, 3.0, 0.05);
}

TEST_F(FrameTest, FfplayPathMember) {
    EnvGuard env;
    fs::path on_path = scratch_dir("on-path");
    stand_in(on_path / "ffplay");
    env.set_path(on_path.string());
    // The frame's member must follow the same rule as ffplay_path and return the bare name.
    EXPECT_EQ(frame->_ffplay_path(), "ffplay");
}
