// A still image as the picture: a sound file becomes an MP4 video of the
// sound's length; a video keeps its sound stream. Undo brings back the
// document as it was, name and kind included.
#include <wx/filedlg.h>

#include "app/wx_text.hpp"
#include "support/dialogs.hpp"
#include "video/video_support.hpp"

using namespace video_support;

namespace {

class BackgroundTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("bg");
        // A white portrait image: centred, it leaves black bars left and right.
        image = make_media(dir, "p.png", {"color=white:s=100x200:d=1"}, {"-frames:v", "1"});
    }
    void add(int id = wxID_OK) {
        frame->lbl_status->SetLabel("");
        wxTEST_DIALOG(frame->on_dodaj_sliku(ev), ExpectFileDialog(wxs(image.string()), id));
        if (id == wxID_OK)
            ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
    }
    fs::path dir, image;
    wxCommandEvent ev;
};

}  // namespace

TEST_F(BackgroundTest, SoundBecomesAnMp4VideoOfItsOwnLength) {
    const fs::path src = make_media(dir, "song.mp3", {"sine=frequency=440:duration=3"});
    testing_support::load_and_wait(frame, src.string());
    const std::string work = frame->filepath;
    const std::string original = bytes_of(work);
    const auto dur = frame->duration;
    sounds.alerts.clear();
    add();
    EXPECT_EQ(status_of(*frame), "Slika dodana kao pozadina. Trajanje: 00:00:03");
    // The notice that the sound becomes a video came first, with the error sound.
    ASSERT_FALSE(sounds.alerts.empty());
    EXPECT_TRUE(sounds.alerts.front());
    const fs::path out = frame->filepath;
    EXPECT_EQ(out.extension(), ".mp4");
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(frame->original_path, src.string());
    EXPECT_EQ(picture_size(out).w, 1920);
    EXPECT_EQ(picture_size(out).h, 1080);
    // Ends with the sound, not seconds later.
    EXPECT_NEAR(probe_duration(out).value_or(0), dur.value_or(-1), 0.15);
    const Grey g = grey_frame(out, 1.0);
    ASSERT_EQ(g.w, 1920);
    EXPECT_GT(g.at(960, 540), 200);       // the image, scaled to 540 x 1080 ...
    EXPECT_GT(g.at(960 - 260, 540), 200);
    EXPECT_LT(g.at(960 - 285, 540), 30);  // ... centred between black bars
    EXPECT_LT(g.at(100, 540), 30);
    EXPECT_LT(g.at(1820, 540), 30);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});

    // Undo: the sound document again, under its own name and kind.
    frame->on_undo(ev);
    EXPECT_EQ(frame->filepath, work);
    EXPECT_TRUE(bytes_of(frame->filepath) == original);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NEAR(frame->duration.value_or(0), dur.value_or(-1), 0.01);
    frame->on_redo(ev);
    EXPECT_EQ(fs::path(frame->filepath).extension(), ".mp4");
    EXPECT_EQ(picture_size(frame->filepath).w, 1920);
    EXPECT_FALSE(fs::exists(work));
}

TEST_F(BackgroundTest, VideoGetsThePictureAndKeepsItsSoundStream) {
    const fs::path src = make_media(
        dir, "v.mp4", {"testsrc2=size=160x120:rate=10:duration=2", "sine=frequency=440:duration=2"},
        {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    testing_support::load_and_wait(frame, src.string());
    const std::string work = frame->filepath;
    sounds.alerts.clear();
    add();
    EXPECT_EQ(status_of(*frame), "Slika dodana kao pozadina. Trajanje: 00:00:02");
    EXPECT_EQ(sounds.alerts, std::vector<bool>{false});
    EXPECT_EQ(frame->filepath, work);
    EXPECT_EQ(audio_md5(work), audio_md5(src));
    const Grey g = grey_frame(work, 1.0);
    EXPECT_EQ(g.w, 1920);
    EXPECT_GT(g.at(960, 540), 200);
    EXPECT_LT(g.at(100, 540), 30);
}

TEST_F(BackgroundTest, CancelLeavesOnlyTheNotice) {
    testing_support::load_and_wait(frame, make_media(dir, "song.mp3", {"sine=frequency=440:duration=2"}).string());
    const std::string before = bytes_of(frame->filepath);
    sounds.tones.clear();
    add(wxID_CANCEL);
    EXPECT_EQ(status_of(*frame), "Otvorena datoteka je audio — slika se dodaje kao video pozadina.");
    EXPECT_TRUE(frame->_undo_stek.empty());
    EXPECT_TRUE(sounds.tones.empty());
    EXPECT_TRUE(bytes_of(frame->filepath) == before);
}

TEST_F(BackgroundTest, SavingNeverPutsMp4DataUnderTheSoundFilesName) {
    const fs::path src = make_media(dir, "song.mp3", {"sine=frequency=440:duration=2"});
    const std::string original = bytes_of(src);
    testing_support::load_and_wait(frame, src.string());
    add();
    ASSERT_EQ(fs::path(frame->filepath).extension(), ".mp4");
    const fs::path dest = dir / "song.mp4";
    wxTEST_DIALOG(frame->on_save(ev), ExpectFileDialog(wxs(dest.string())));
    ASSERT_TRUE(pump_until([&] { return !frame->cuvanje_u_toku(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(bytes_of(src) == original);
    EXPECT_TRUE(bytes_of(dest) == bytes_of(frame->filepath));
    // The result is spoken once the window is active again after the dialog.
    EXPECT_TRUE(pump_until([&] { return status_of(*frame) == "Sačuvano kao: song.mp4"; }, std::chrono::seconds(5)))
        << status_of(*frame);
}
