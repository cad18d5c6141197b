// Saving over the opened file, saving under another name and the export of
// the selection, on real media through a real MainFrame.
#include "app/config.hpp"
#include "app/wx_text.hpp"
#include "editing/edit_support.hpp"
#include "support/dialogs.hpp"

#include <wx/msgdlg.h>

using namespace edit_support;

namespace {

class SaveTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("save");
    }
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    void save_as(const fs::path& dest) {
        wxTEST_DIALOG(frame->on_save_as(ev), ExpectFileDialog(wxs(dest.string())));
    }
    fs::path dir;
    wxCommandEvent ev;
};

}  // namespace

TEST_F(SaveTest, SaveWritesTheOpenedFileOnlyWhenChanged) {
    frame->on_save(ev);
    EXPECT_EQ(status_of(*frame), "Nema otvorene datoteke.");

    fs::path a = make_tones(dir, "a.mp3", false, 24);
    const std::string opened = bytes_of(a);
    testing_support::load_and_wait(frame, a.string());
    frame->on_save(ev);
    EXPECT_EQ(status_of(*frame), "Nema izmena za čuvanje.");
    EXPECT_FALSE(ucitaj_config().has_section("Markeri"));
    EXPECT_TRUE(bytes_of(a) == opened);

    frame->marker_in = 10.0;
    frame->marker_out = 20.0;
    frame->on_delete_seg(ev);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    EXPECT_TRUE(bytes_of(a) == opened) << "an edit never writes the opened file";
    frame->marker_in = 10.0;
    sounds.tones.clear();
    frame->on_save(ev);
    EXPECT_EQ(status_of(*frame), "Izmene sačuvane u originalni fajl: a.mp3");
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{1000, 200}}));
    EXPECT_FALSE(frame->modified);
    EXPECT_TRUE(bytes_of(a) == bytes_of(frame->filepath));
    IniFile cfg = ucitaj_config();
    EXPECT_EQ(cfg.get("Markeri", "marker_in"), "10.0");
    EXPECT_EQ(cfg.get("Markeri", "marker_out"), "");
    EXPECT_EQ(cfg.get("Markeri", "filepath"), a.string());
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(SaveTest, SaveAsSameFormatCopiesTheWholeWorkingFile) {
    fs::path a = make_tones(dir, "a.mp3", false, 24);
    testing_support::load_and_wait(frame, a.string());
    frame->marker_in = 1.0;  // not used by a same-format save
    save_as(dir / "b.MP3");
    EXPECT_EQ(status_of(*frame), "Sačuvano kao: b.MP3");
    EXPECT_TRUE(bytes_of(dir / "b.MP3") == bytes_of(frame->filepath));
    EXPECT_FALSE(frame->modified);
    EXPECT_EQ(frame->marker_in, 1.0);
}

TEST_F(SaveTest, ExportOfTheSelectionToAnotherFormat) {
    fs::path a = make_tones(dir, "a.mp3", false, 30);
    const std::string opened = bytes_of(a);
    testing_support::load_and_wait(frame, a.string());
    const std::string working = bytes_of(frame->filepath);

    // Only a start marker: refused, nothing written.
    frame->marker_in = 10.0;
    save_as(dir / "x.wav");
    EXPECT_EQ(status_of(*frame), "Postavite oba markera (Ctrl+Shift+Q i Ctrl+Shift+E).");
    EXPECT_FALSE(fs::exists(dir / "x.wav"));

    frame->marker_out = 25.5;
    frame->modified = true;  // an earlier edit not saved yet
    save_as(dir / "x.wav");
    ASSERT_TRUE(wait_status("Izmene sačuvane. Trajanje: 00:00:15"));
    EXPECT_NEAR(probe_duration(dir / "x.wav").value_or(0), 15.5, 0.05);
    EXPECT_EQ(tone_at(dir / "x.wav", 5.0), MID);
    EXPECT_EQ(tone_at(dir / "x.wav", 12.0), HIGH);
    EXPECT_FALSE(fs::exists(dir / "x.wav.tmp.wav"));
    EXPECT_FALSE(frame->marker_in.has_value());
    EXPECT_EQ(label_text(frame->lbl_in), "Početni marker: —");
    EXPECT_TRUE(frame->modified) << "the opened file still lacks the earlier edit";
    EXPECT_TRUE(bytes_of(frame->filepath) == working);
    EXPECT_TRUE(bytes_of(a) == opened) << "an export never writes the opened file";
    pump_for(20);
    EXPECT_EQ(u8(frame->GetMenuBar()->FindItem(frame->id_undo)->GetItemLabel()), "&Poništi: Sečenje\tCtrl+Z");
    frame->on_undo(ev);
    EXPECT_EQ(frame->marker_in, 10.0);
    EXPECT_EQ(frame->marker_out, 25.5);
    EXPECT_TRUE(bytes_of(frame->filepath) == working);

    // A file of the same name as the temporary output is not ours: kept.
    ASSERT_TRUE(platform::write_file_atomic(dir / "y.flac.tmp.flac", "mine"));
    save_as(dir / "y.flac");
    ASSERT_TRUE(wait_status("Izmene sačuvane. Trajanje: 00:00:15"));
    EXPECT_EQ(bytes_of(dir / "y.flac.tmp.flac"), "mine");
    EXPECT_NEAR(probe_duration(dir / "y.flac").value_or(0), 15.5, 0.05);

    // No extension: the tool finds no format; nothing is left behind.
    frame->on_undo(ev);
    {
        wxTEST_DIALOG(frame->on_save_as(ev);
                      pump_until([&] { return status_of(*frame) == "Greška pri obradi."; }),
                      ExpectFileDialog(wxs((dir / "noext").string())), wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    EXPECT_EQ(status_of(*frame), "Greška pri obradi.");
    EXPECT_FALSE(fs::exists(dir / "noext"));
    EXPECT_FALSE(fs::exists(dir / "noext.tmp"));
}
