// The picture corrections on real media through a real MainFrame; every
// result is measured with ffprobe and raw frames.
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/wx_text.hpp"

#include "support/dialogs.hpp"
#include "video/video_support.hpp"

using namespace video_support;

namespace {

// The ultrafast preset keeps each encode short. Its loss is why the picture checks below compare
// with a margin and not for equal bytes.
const std::vector<std::string> kH264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"};

class VideoEffectsTest : public FrameTest {
protected:
    // The base setup comes first; the tests then build their media in dir before they open it.
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("vfx");
    }
    // Loading is waited for here, so a command called on the next line finds the file in the
    // frame.
    void open(const fs::path& p) { testing_support::load_and_wait(frame, p.string()); }
    // Runs a command and waits until its job has ended and it has reported.
    void run(const std::function<void()>& cmd) {
        // Empty the label first: the wait below needs a text, and one left from an earlier command
        // would let it end before this command has reported.
        frame->lbl_status->SetLabel("");
        cmd();
        // Both conditions are needed, as the job flag alone is also false before a job starts. A
        // failed ASSERT leaves only this helper, so the calling test still runs its own checks.
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku && !status_of(*frame).empty(); },
                               std::chrono::seconds(120)));
    }
    // 2 s of a black picture with a white block in its top-left corner, and a tone.
    fs::path corner_clip(const std::string& name) {
        // The 40x30 block lies in one corner of 160x120, so a quarter turn and a half turn each
        // put it in a different place, and a wrong direction shows.
        return make_media(dir, name,
                          {"color=black:s=160x120:r=10:d=2,drawbox=x=0:y=0:w=40:h=30:color=white:t=fill",
                           "sine=frequency=440:duration=2"},
                          kH264);
    }
    fs::path dir;
    // Handlers are called directly with this blank event; no menu or key takes part.
    wxCommandEvent ev;
};

}  // namespace

TEST_F(VideoEffectsTest, SoundFilesAreRefusedBeforeAnythingHappens) {
    open(make_media(dir, "a.mp3", {"sine=frequency=440:duration=2"}));
    const std::string before = bytes_of(frame->filepath);
    // Loading may sound too, so the lists are emptied to count just the five commands below.
    sounds.tones.clear();
    sounds.alerts.clear();
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { frame->on_rotate(ev, 90); }, "Rotacija radi samo na video datotekama."},
        {[&] { frame->on_brightness(ev); }, "Ovaj efekat radi samo na video datotekama."},
        {[&] { frame->on_crop_auto(ev); }, "Ovaj efekat radi samo na video datotekama."},
        {[&] { frame->on_stabilize(ev); }, "Stabilizacija radi samo na video datotekama."},
        {[&] { frame->on_auto_orient(ev); }, "Ovaj efekat radi samo na video datotekama."},
    };
    // Nothing is pumped between the call and the checks: the refusal must be complete when the
    // handler returns, with no job left running.
    for (const auto& [cmd, text] : cases) {
        cmd();
        EXPECT_EQ(status_of(*frame), text);
        EXPECT_FALSE(frame->_obrada_u_toku);
    }
    // One alert for each of the five cases, each recorded as true.
    EXPECT_EQ(sounds.alerts, std::vector<bool>(5, true));
    EXPECT_TRUE(sounds.tones.empty());
    EXPECT_TRUE(frame->_undo_stek.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print the whole file, as EXPECT_EQ
    // would.
    EXPECT_TRUE(bytes_of(frame->filepath) == before);
}

TEST_F(VideoEffectsTest, RotationTurnsThePictureAndKeepsTheSound) {
    const fs::path src = corner_clip("c.mp4");
    open(src);
    const std::string original = bytes_of(frame->filepath);
    sounds.tones.clear();
    run([&] { frame->on_rotate(ev, 90); });
    EXPECT_EQ(status_of(*frame), "Rotacija 90° završena. Izmene primenjene.");
    // The whole list is compared, so a missing, extra or reordered tone fails.
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
    EXPECT_EQ(frame->_undo_stek.back().opis, "Rotacija");
    EXPECT_TRUE(frame->modified);
    // The sizes swap from 160x120 to 120x160, and the 40x30 block becomes 30 wide and 40 high. It
    // then covers x 90 to 119 and y 0 to 39, so the sample at (110, 10) lies well inside it.
    Grey g = grey_frame(frame->filepath, 1.0);
    ASSERT_EQ(g.w, 120);
    ASSERT_EQ(g.h, 160);
    // Turned clockwise: the block moves from the top-left to the top-right.
    EXPECT_GT(g.at(g.w - 10, 10), 200);
    EXPECT_LT(g.at(10, 10), 40);
    // Equal sums mean the audio came through unchanged; a fresh encode of it would not give the
    // same sum.
    EXPECT_EQ(audio_md5(frame->filepath), audio_md5(src));

    // Undo is checked without pumping, so it must have put the file back by the time it returns.
    // It also makes the next turn start from the original and not from the picture already turned
    // by 90.
    frame->on_undo(ev);
    EXPECT_TRUE(bytes_of(frame->filepath) == original);

    run([&] { frame->on_rotate(ev, 180); });
    EXPECT_EQ(status_of(*frame), "Rotacija 180° završena. Izmene primenjene.");
    g = grey_frame(frame->filepath, 1.0);
    ASSERT_EQ(g.w, 160);
    ASSERT_EQ(g.h, 120);
    // After a half turn the block covers x 120 to 159 and y 90 to 119, and the sample is (150,
    // 110). The two dark corners rule out an unturned picture and one that was only mirrored top
    // to bottom or side to side.
    EXPECT_GT(g.at(g.w - 10, g.h - 10), 200);
    EXPECT_LT(g.at(10, 10), 40);
    EXPECT_LT(g.at(g.w - 10, 10), 40);
    // Two edits and an undo have run by now, and none may leave a temporary file behind.
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(VideoEffectsTest, BrightnessRaisesTheMeanLuma) {
    const fs::path src = make_media(
        dir, "b.mp4", {"testsrc2=size=160x120:rate=10:duration=2", "sine=frequency=440:duration=2"}, kH264);
    open(src);
    const double before = grey_frame(src, 1.0).mean();
    run([&] { frame->on_brightness(ev); });
    EXPECT_EQ(status_of(*frame), "Auto osvetljenje završeno. Izmene primenjene.");
    // Both means come from second 1.0 of the same moving picture. The margin of 5 grey levels
    // keeps small coding differences from passing as a brighter picture.
    EXPECT_GT(grey_frame(frame->filepath, 1.0).mean(), before + 5);
    EXPECT_EQ(audio_md5(frame->filepath), audio_md5(src));
    // A missing duration becomes 0 and fails, since it is far from 2.0.
    EXPECT_NEAR(frame->duration.value_or(0), 2.0, 0.1);
}

TEST_F(VideoEffectsTest, BorderRemovalTakesTheBarsAndNothingElse) {
    // A second of black, then a letterboxed picture that fades in: the first
    // value cropdetect prints would cut the picture's sides.
    const fs::path src = dir / "lb.mp4";
    // The pad filter puts the 80-row picture at row 20 of 120, leaving bars in rows 0 to 19 and
    // 100 to 119. After concat the clip lasts 3 s: black until 1.0, fading in until 2.0, then at
    // full brightness.
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=black:s=160x120:r=10:d=1", "-f",
                           "lavfi", "-i",
                           "testsrc2=size=160x80:rate=10:duration=2,fade=in:st=0:d=1,pad=160:120:0:20:black",
                           "-filter_complex", "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-preset", "ultrafast",
                           "-pix_fmt", "yuv420p", src.string()}),
              0);
    open(src);
    run([&] { frame->on_crop_auto(ev); });
    EXPECT_EQ(status_of(*frame), "Crne pruge uklonjene. Izmene primenjene.");
    // The value reads width:height:x:y, so the full 160 columns stay and 80 rows are kept from row
    // 20 on.
    EXPECT_NE(u8(frame->txt_log->GetValue()).find("Crop: 160:80:0:20"), std::string::npos);
    EXPECT_EQ(frame->gauge->GetValue(), 0);
    // Second 2.5 is past the fade, which ends at 2.0, so the compared frames have full contrast.
    const Grey out = grey_frame(frame->filepath, 2.5);
    ASSERT_EQ(out.w, 160);
    ASSERT_EQ(out.h, 80);
    // Row by row the picture equals the source's rows 20 to 99.
    const Grey in = grey_frame(src, 2.5);
    // Mean difference per pixel, in grey levels. A crop that starts at the wrong row would compare
    // different parts of the pattern and raise it.
    double diff = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) diff += std::abs(out.at(x, y) - in.at(x, y + 20));
    EXPECT_LT(diff / (160 * 80), 6.0);
}

TEST_F(VideoEffectsTest, OrientationPlaysUprightWithTheTagCleared) {
    const fs::path flat = corner_clip("flat.mp4");
    const fs::path phone = dir / "phone.mp4";
    // Stream copy adds only the tag: the stored frames stay 160x120, and turning them is left to
    // whoever plays the file.
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-y", "-i", flat.string(), "-c", "copy", "-metadata:s:v:0",
                           "rotate=90", phone.string()}),
              0);
    // If the tag were not there, the later check that it is gone would pass without proving
    // anything, so the test stops here.
    ASSERT_NE(rotation_of(phone), "");  // the probe sees the tag
    const Grey upright = grey_frame(phone, 1.0);
    open(phone);
    run([&] { frame->on_auto_orient(ev); });
    EXPECT_EQ(status_of(*frame), "Orijentacija ispravljena. Izmene primenjene.");
    EXPECT_EQ(rotation_of(frame->filepath), "");
    const Grey out = grey_frame(frame->filepath, 1.0);
    ASSERT_EQ(out.w, upright.w);
    ASSERT_EQ(out.h, upright.h);
    // Pins the turn itself. Had the frame reader ignored the tag, both pictures could be 160 wide
    // and still agree with each other.
    EXPECT_EQ(out.w, 120);
    // Pixel by pixel what a player shows for the tagged file.
    double diff = 0;
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) diff += std::abs(out.at(x, y) - upright.at(x, y));
    EXPECT_LT(diff / (out.w * out.h), 4.0);
}

TEST_F(VideoEffectsTest, StabilisationKeepsTheDuration) {
    const fs::path src = make_media(
        dir, "s.mp4", {"testsrc2=size=160x120:rate=10:duration=2", "sine=frequency=440:duration=2"}, kH264);
    open(src);
    run([&] { frame->on_stabilize(ev); });
    EXPECT_EQ(status_of(*frame), "Stabilizacija završena. Izmene primenjene.");
    // The fallbacks 0 and -1 lie further apart than 0.1, so two failed probes cannot count as
    // equal durations.
    EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), probe_duration(src).value_or(-1), 0.1);
    EXPECT_EQ(picture_size(frame->filepath).w, 160);
}

TEST_F(VideoEffectsTest, NoBordersChangeNothingAndOneEditRunsAtATime) {
    fs::path bad = dir / "bad.mp4";
    // 4096 letters are no media, so border detection has no crop value to find in them.
    ASSERT_TRUE(platform::write_file_atomic(bad, std::string(4096, 'x')));
    open(bad);
    const std::string before = bytes_of(frame->filepath);
    // An analysis that finds nothing is no failure dialog.
    run([&] { frame->on_crop_auto(ev); });
    EXPECT_EQ(status_of(*frame), "Nisu pronađene crne pruge.");
    EXPECT_TRUE(bytes_of(frame->filepath) == before);
    EXPECT_FALSE(frame->modified);

    open(corner_clip("c.mp4"));
    // Called directly and not through run(), which would wait for the end: the job must still be
    // going when the rotation is tried.
    frame->on_brightness(ev);
    EXPECT_TRUE(frame->_obrada_u_toku);
    // Counted after the first edit has started, so whatever that edit adds is included and only
    // the refused rotation could change the number.
    const size_t undo = frame->_undo_stek.size();
    frame->on_rotate(ev, 90);
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    EXPECT_EQ(frame->_undo_stek.size(), undo);
    ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
    // The first edit still ends normally and its report replaces the refusal.
    EXPECT_EQ(status_of(*frame), "Auto osvetljenje završeno. Izmene primenjene.");
    // A rotation that had slipped through would have made the width 120.
    EXPECT_EQ(picture_size(frame->filepath).w, 160);
}
