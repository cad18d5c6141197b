// Copy, cut and paste of segments on real media through a real MainFrame.
#include "editing/edit_support.hpp"
#include "platform/clipboard.hpp"

using namespace edit_support;

namespace {

class ClipboardTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("clip");
    }
    void open(const fs::path& p) { testing_support::load_and_wait(frame, p.string()); }
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    void copy(double in, double out) {
        frame->marker_in = in;
        frame->marker_out = out;
        frame->lbl_status->SetLabel("");
        frame->on_kopiraj_seg(ev);
        ASSERT_TRUE(wait_status("Segment kopiran u clipboard. Možete ga zalepiti u Kelvora ili Explorer."));
    }
    void paste_at(double pos) {
        frame->_play_pos = pos;
        frame->on_zalepi_seg(ev);
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
    }
    double dur() { return frame->duration.value_or(-1); }

    fs::path dir;
    wxCommandEvent ev;
    const std::string kCopied = "Segment kopiran u clipboard. Možete ga zalepiti u Kelvora ili Explorer.";
};

}  // namespace

TEST_F(ClipboardTest, CopyPutsTheSegmentOnBothClipboards) {
    open(make_tones(dir, "a.mp3", false, 24));
    const std::string before = bytes_of(frame->filepath);
    sounds.tones.clear();
    copy(10.0, 15.0);
    const std::string clip = frame->_clipboard_tmp;
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(fs::path(clip).extension(), ".mp3");
    EXPECT_NEAR(probe_duration(clip).value_or(0), 5.0, 0.1);
    EXPECT_EQ(tone_at(clip, 2.0), MID);
    EXPECT_EQ(platform::files_on_clipboard(), std::vector<std::string>{clip});
    EXPECT_EQ(frame->_undo_stek.back().opis, "Kopiranje segmenta");
    EXPECT_FALSE(frame->_undo_stek.back().fajl.empty());
    EXPECT_TRUE(bytes_of(frame->filepath) == before);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));

    // A new copy replaces the clipboard file.
    copy(1.0, 3.0);
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_NEAR(probe_duration(frame->_clipboard_tmp).value_or(0), 2.0, 0.1);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(ClipboardTest, CutThenPasteMovesTheSegment) {
    open(make_tones(dir, "a.wav", false, 30));
    const std::string original = bytes_of(frame->filepath);
    frame->marker_in = 10.0;
    frame->marker_out = 20.0;
    sounds.tones.clear();
    frame->on_iseci_seg(ev);
    EXPECT_TRUE(frame->_obrada_u_toku);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}, {1000, 200}}));
    EXPECT_NEAR(dur(), 20.0, 0.05);
    EXPECT_EQ(tone_at(frame->filepath, 12.0), HIGH);
    EXPECT_NEAR(probe_duration(frame->_clipboard_tmp).value_or(0), 10.0, 0.05);
    const std::string cut = bytes_of(frame->filepath);

    // One undo brings back the whole file; the clipboard keeps the segment.
    frame->on_undo(ev);
    EXPECT_EQ(status_of(*frame), "Poništeno: Isecanje segmenta");
    EXPECT_TRUE(bytes_of(frame->filepath) == original);
    EXPECT_NEAR(probe_duration(frame->_clipboard_tmp).value_or(0), 10.0, 0.05);
    frame->on_redo(ev);
    EXPECT_TRUE(bytes_of(frame->filepath) == cut);

    // Paste at 0.05 s: no part before; the first 0.05 s are dropped.
    paste_at(0.05);
    EXPECT_EQ(status_of(*frame), "Segment zalepljen na 00:00:00. Novo trajanje: 00:00:29");
    EXPECT_NEAR(dur(), 29.95, 0.05);
    EXPECT_EQ(tone_at(frame->filepath, 5.0), MID);
    EXPECT_EQ(tone_at(frame->filepath, 12.0), LOW);
    EXPECT_EQ(tone_at(frame->filepath, 25.0), HIGH);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});

    // Paste at the very end: no part after.
    frame->on_undo(ev);
    paste_at(dur());
    EXPECT_NEAR(dur(), 30.0, 0.05);
    EXPECT_EQ(tone_at(frame->filepath, 12.0), HIGH);
    EXPECT_EQ(tone_at(frame->filepath, 25.0), MID);

    // Paste in the middle: before, segment, after.
    frame->on_undo(ev);
    paste_at(5.0);
    EXPECT_NEAR(dur(), 30.0, 0.05);
    EXPECT_EQ(tone_at(frame->filepath, 3.0), LOW);
    EXPECT_EQ(tone_at(frame->filepath, 10.0), MID);
    EXPECT_EQ(tone_at(frame->filepath, 16.0), LOW);
    EXPECT_EQ(tone_at(frame->filepath, 22.0), HIGH);
    EXPECT_EQ(frame->marker_in, std::nullopt);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(ClipboardTest, PasteIntoAnotherDocumentAndKindCheck) {
    open(make_tones(dir, "a.mp3", false, 24));
    copy(10.0, 15.0);
    const std::string clip = frame->_clipboard_tmp;

    // The clipboard survives opening another file.
    fs::path b = make_media(dir, "b.mp3", {"sine=frequency=2500:duration=8"});
    open(b);
    EXPECT_EQ(frame->_clipboard_tmp, clip);
    paste_at(4.0);
    EXPECT_EQ(status_of(*frame), "Segment zalepljen na 00:00:04. Novo trajanje: 00:00:13");
    EXPECT_NEAR(dur(), 13.0, 0.1);
    EXPECT_EQ(tone_at(frame->filepath, 6.0), MID);
    EXPECT_EQ(tone_at(frame->filepath, 10.0), HIGH);
    EXPECT_TRUE(frame->modified);

    // A segment of a video does not go into an audio document.
    open(make_tones(dir, "v.mp4", true, 20));
    copy(2.0, 4.0);
    EXPECT_EQ(fs::path(frame->_clipboard_tmp).extension(), ".mp4");
    open(b);
    const size_t entries = frame->_undo_stek.size();
    frame->on_zalepi_seg(ev);
    EXPECT_EQ(status_of(*frame), "Ne mogu zalepiti video na audio.");
    EXPECT_EQ(frame->_undo_stek.size(), entries);
    EXPECT_EQ(sounds.alerts.back(), true);

    // Nothing to paste.
    fs::remove(frame->_clipboard_tmp);
    frame->on_zalepi_seg(ev);
    EXPECT_EQ(status_of(*frame),
              "Nema ničega u privremenoj memoriji. Kopirajte ili isecite segment pre lepljenja.");
}
