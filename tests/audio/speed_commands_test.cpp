// Speed change on real media: only the selection gets shorter, its pitch
// stays, and what follows it is the same sound as before.
#include <wx/msgdlg.h>

#include <algorithm>
#include <sstream>

#include "audio/fx_support.hpp"
#include "support/dialogs.hpp"

using namespace fx_support;

namespace {

class SpeedTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("speed");
    }
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    std::string undo_label() { return u8(frame->GetMenuBar()->FindItem(frame->id_undo)->GetItemLabel()); }
    fs::path work() const { return frame->filepath; }

    fs::path dir;
    wxCommandEvent ev;
};

}  // namespace

TEST_F(SpeedTest, OnePointFiveTimesShortensOnlyTheSelection) {
    // 300 Hz to 10 s, 1000 Hz to 20 s, 2500 Hz after.
    for (std::string name : {"t.mp3", "t.wav", "t.flac", "t.m4a", "c.mp4"}) {
        SCOPED_TRACE(name);
        testing_support::load_and_wait(frame, make_tones(dir, name, name == "c.mp4", 30).string());
        const std::string before = bytes_of(work());
        const double len = frame->duration.value_or(0);
        frame->marker_in = 10.0;
        frame->marker_out = 20.0;
        sounds.tones.clear();
        frame->on_speed(ev, 1.5);
        ASSERT_TRUE(wait_status("Ubrzavanje 1.5x završeno. Izmene primenjene."));
        // Within one frame of the picture (10 per second), or 0.25 s of sound.
        const double slack = name == "c.mp4" ? 0.1 : 0.25;
        EXPECT_NEAR(frame->duration.value_or(0), len - 10.0 / 3.0, slack);
        EXPECT_NEAR(probe_duration(work()).value_or(0), len - 10.0 / 3.0, slack);
        if (name == "c.mp4") {
            // Every frame before and after the selection is there, a third of
            // those inside it are gone, and the picture never stands still.
            const auto pts = frame_times(work());
            EXPECT_NEAR(double(pts.size()), 100 + 100 / 1.5 + 100, 2);
            for (size_t i = 1; i < pts.size(); ++i)
                EXPECT_LT(pts[i] - pts[i - 1], 0.15) << "picture stands still after " << pts[i - 1] << " s";
        }
        EXPECT_EQ(label_text(frame->lbl_duration), "Trajanje: " + std::string("00:00:26"));
        EXPECT_EQ(tone_at(work(), 5.0), LOW);
        EXPECT_EQ(tone_at(work(), 13.0), MID) << "the sped-up stretch keeps its pitch";
        EXPECT_EQ(tone_at(work(), 17.5), HIGH) << "what followed the selection follows it still";
        EXPECT_EQ(tone_at(work(), 25.5), HIGH);
        EXPECT_EQ(frame->marker_in, 10.0) << "the markers stay where they were";
        EXPECT_TRUE(frame->modified);
        EXPECT_FALSE(frame->_obrada_u_toku);
        EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
        EXPECT_EQ(undo_label(), "&Poništi: Ubrzavanje 1.5x\tCtrl+Z");
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        frame->on_undo(ev);
        EXPECT_TRUE(bytes_of(work()) == before);
        EXPECT_NEAR(frame->duration.value_or(0), len, 0.01);
    }
}

TEST_F(SpeedTest, WholeFileAndNormalSpeed) {
    testing_support::load_and_wait(frame, make_media(dir, "w.wav", {"sine=f=440:d=4"}).string());
    frame->on_speed(ev, 2.0);
    ASSERT_TRUE(wait_status("Ubrzavanje 2.0x završeno. Izmene primenjene."));
    EXPECT_NEAR(probe_duration(work()).value_or(0), 2.0, 0.05);
    EXPECT_NEAR(frame->duration.value_or(0), 2.0, 0.05);
    EXPECT_EQ(undo_label(), "&Poništi: Ubrzavanje 2.0x\tCtrl+Z");
    EXPECT_EQ(frame->marker_in, 0.0);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});

    frame->marker_in.reset();
    frame->marker_out.reset();
    frame->on_speed(ev, 1.0);
    ASSERT_TRUE(wait_status("Brzina vraćena na normalnu. Izmene primenjene."));
    EXPECT_NEAR(probe_duration(work()).value_or(0), 2.0, 0.05);
    EXPECT_EQ(undo_label(), "&Poništi: Normalna brzina\tCtrl+Z");

    frame->on_speed(ev, 1.25);
    ASSERT_TRUE(wait_status("Ubrzavanje 1.25x završeno. Izmene primenjene."));
    EXPECT_NEAR(probe_duration(work()).value_or(0), 1.6, 0.05);
    EXPECT_EQ(undo_label(), "&Poništi: Ubrzavanje 1.25x\tCtrl+Z");
}

TEST_F(SpeedTest, SoundOnlyMp4AndMkvAreSpedUpAsSound) {
    for (const char* name : {"memo.mp4", "memo.mkv"}) {
        SCOPED_TRACE(name);
        testing_support::load_and_wait(frame, make_tones(dir, name, false, 30).string());
        frame->marker_in = 5.0;
        frame->marker_out = 11.0;
        frame->on_speed(ev, 1.5);
        ASSERT_TRUE(wait_status("Ubrzavanje 1.5x završeno. Izmene primenjene."));
        EXPECT_NEAR(frame->duration.value_or(0), 28.0, 0.1);
        EXPECT_TRUE(frame_times(work()).empty()) << "no picture appears";
        EXPECT_EQ(tone_at(work(), 19.0), HIGH);  // what followed 20 s now follows 18 s
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(SpeedTest, RefusalsAndOneEditAtATime) {
    frame->on_speed(ev, 1.5);
    EXPECT_EQ(status_of(*frame), "Nema otvorene datoteke.");

    testing_support::load_and_wait(frame, make_tones(dir, "r.mp3", false, 20).string());
    frame->marker_in = 5.0;
    frame->marker_out = 4.0;
    const size_t entries = frame->_undo_stek.size();
    frame->on_speed(ev, 1.5);
    EXPECT_EQ(status_of(*frame), "Početni marker mora biti pre završnog.");
    EXPECT_EQ(frame->_undo_stek.size(), entries);

    frame->marker_in = 5.0;
    frame->marker_out = 10.0;
    frame->on_speed(ev, 2.0);
    ASSERT_TRUE(frame->_obrada_u_toku);
    frame->_status("x", false);
    frame->on_speed(ev, 1.5);
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    frame->on_boost(ev);
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    ASSERT_TRUE(wait_status("Ubrzavanje 2.0x završeno. Izmene primenjene."));
    EXPECT_NEAR(frame->duration.value_or(0), 17.5, 0.2);
}
