// Saving over the opened file, saving under another name and the export of
// the selection, on real media through a real MainFrame.
#include "app/config.hpp"
#include "app/wx_text.hpp"
#include "editing/edit_support.hpp"
#include "support/dialogs.hpp"
#include "support/gate.hpp"

#include <sys/stat.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <cerrno>

using namespace edit_support;

namespace {

// The tests start a command, then pump events until the status line shows its outcome, since a
// save may finish on another thread. Each test works in its own window and scratch folder.
class SaveTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("save");
    }
    // The gate opens first, so that a copy still parked at it can run on before the window goes.
    // The hook is static and may hold a lambda that captures this fixture, so it must be cleared
    // or a later save would call into a dead object.
    void TearDown() override {
        gate.release();
        MainFrame::_cuvanje_korak_za_test = nullptr;
        FrameTest::TearDown();
    }
    // The status is emptied first, so any text seen afterwards is the answer to this key. A
    // command that says nothing therefore fails here after 20 seconds.
    void press(int key, int mods = wxMOD_NONE) {
        frame->lbl_status->SetLabel("");
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        ASSERT_TRUE(pump_until([&] { return !status_of(*frame).empty(); }, std::chrono::seconds(20)));
    }
    // The names in the test's folder.
    std::vector<std::string> names_in_dir() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    Gate gate;
    // The match is exact, and text left by an earlier step would satisfy it too. On a timeout the
    // failure shows the actual status, which a bare false would hide.
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    // Returns once the dialog has been answered; the writing may still be going on, so callers
    // wait for the status before they look at the file.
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
    // The markers go to the ini with a real save; a refused one must not create the section.
    EXPECT_FALSE(ucitaj_config().has_section("Markeri"));
    EXPECT_TRUE(bytes_of(a) == opened);

    frame->marker_in = 10.0;
    frame->marker_out = 20.0;
    frame->on_delete_seg(ev);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    EXPECT_TRUE(bytes_of(a) == opened) << "an edit never writes the opened file";
    // Set again after the edit so that the ini shows both cases: a set marker is stored as "10.0"
    // and the cleared end marker as an empty string.
    frame->marker_in = 10.0;
    sounds.tones.clear();
    frame->on_save(ev);
    ASSERT_TRUE(wait_status("Izmene sačuvane u originalni fajl: a.mp3"));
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
    // The upper-case extension still counts as the same format. Taken as another format, the lone
    // start marker would bring the refusal for missing markers that the export test checks.
    save_as(dir / "b.MP3");
    ASSERT_TRUE(wait_status("Sačuvano kao: b.MP3"));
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
    // Set by hand, so the later check can tell that the export left the flag alone. Clearing it
    // would let the unsaved edit pass for saved.
    frame->modified = true;  // an earlier edit not saved yet
    save_as(dir / "x.wav");
    // From 10.0 to 25.5 is 15.5 seconds; the status shows whole seconds, while the probe below
    // checks the fraction.
    ASSERT_TRUE(wait_status("Izmene sačuvane. Trajanje: 00:00:15"));
    EXPECT_NEAR(probe_duration(dir / "x.wav").value_or(0), 15.5, 0.05);
    // Second t of the export is second 10 + t of the source, so these two probes hear source
    // seconds 15 and 22. A cut from the wrong place would give other tones.
    EXPECT_EQ(tone_at(dir / "x.wav", 5.0), MID);
    EXPECT_EQ(tone_at(dir / "x.wav", 12.0), HIGH);
    // The temporary output is the target name plus ".tmp" and the extension again: x.wav becomes
    // x.wav.tmp.wav.
    EXPECT_FALSE(fs::exists(dir / "x.wav.tmp.wav"));
    EXPECT_FALSE(frame->marker_in.has_value());
    EXPECT_EQ(label_text(frame->lbl_in), "Početni marker: —");
    EXPECT_TRUE(frame->modified) << "the opened file still lacks the earlier edit";
    EXPECT_TRUE(bytes_of(frame->filepath) == working);
    EXPECT_TRUE(bytes_of(a) == opened) << "an export never writes the opened file";
    pump_for(20);
    EXPECT_EQ(u8(frame->GetMenuBar()->FindItem(frame->id_undo)->GetItemLabel()), "&Poništi: Sečenje\tCtrl+Z");
    // The export left the working copy alone but cleared the markers, so its undo step has just
    // the markers to bring back.
    frame->on_undo(ev);
    EXPECT_EQ(frame->marker_in, 10.0);
    EXPECT_EQ(frame->marker_out, 25.5);
    EXPECT_TRUE(bytes_of(frame->filepath) == working);

    // A file of the same name as the temporary output is not ours: kept.
    ASSERT_TRUE(platform::write_file_atomic(dir / "y.flac.tmp.flac", "mine"));
    // The undo restored both markers, so this exports the same 15.5 seconds.
    save_as(dir / "y.flac");
    ASSERT_TRUE(wait_status("Izmene sačuvane. Trajanje: 00:00:15"));
    EXPECT_EQ(bytes_of(dir / "y.flac.tmp.flac"), "mine");
    EXPECT_NEAR(probe_duration(dir / "y.flac").value_or(0), 15.5, 0.05);

    // No extension: the tool finds no format; nothing is left behind.
    frame->on_undo(ev);
    {
        // The error box appears only after the job has failed, so the pumping has to happen inside
        // the macro, while its list of expected dialogs is still in force.
        wxTEST_DIALOG(frame->on_save_as(ev);
                      pump_until([&] { return status_of(*frame) == "Greška pri obradi."; }),
                      ExpectFileDialog(wxs((dir / "noext").string())), wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    EXPECT_EQ(status_of(*frame), "Greška pri obradi.");
    EXPECT_FALSE(fs::exists(dir / "noext"));
    EXPECT_FALSE(fs::exists(dir / "noext.tmp"));
}

TEST_F(SaveTest, TheWindowAnswersWhileASaveCopiesAndOtherWorkWaits) {
    fs::path a = make_tones(dir, "a.wav", false, 20);
    const std::string opened = bytes_of(a);
    testing_support::load_and_wait(frame, a.string());
    // A real edit comes first, because an unchanged document would be answered with "Nema izmena
    // za čuvanje." and no copy would start.
    frame->marker_in = 2.0;
    frame->marker_out = 5.0;
    frame->on_delete_seg(ev);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    const std::string edited = bytes_of(frame->filepath);
    const size_t undo_entries = frame->_undo_stek.size();

    // The hook's result is an error number, with 0 meaning go on. It parks the copy before the
    // first byte, and was_reached() keeps later calls from waiting again.
    MainFrame::_cuvanje_korak_za_test = [this](std::uint64_t copied, std::uint64_t) {
        return copied == 0 && !gate.was_reached() ? gate.wait() : 0;
    };
    focus_frame(frame);
    wxUIActionSimulator().Char('S', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return gate.was_reached(); }, std::chrono::seconds(20)));
    // The copy is held: the window still runs posted calls and shows the save.
    bool answered = false;
    wxTheApp->CallAfter([&] { answered = true; });
    EXPECT_TRUE(pump_until([&] { return answered; }, std::chrono::seconds(10)));
    EXPECT_TRUE(frame->cuvanje_u_toku());
    EXPECT_EQ(label_text(frame->lbl_progress), "Čuvanje datoteke…");
    EXPECT_TRUE(bytes_of(a) == opened);

    // An edit, an undo, a second save and the exit wait for it.
    frame->marker_in = 1.0;
    // A valid selection makes sure that Delete is refused for being busy and not for lack of
    // markers.
    frame->marker_out = 3.0;
    // The casts give the three pairs one type, which a braced list in a range-for needs.
    for (auto [key, mods] : {std::pair{int(WXK_DELETE), int(wxMOD_NONE)}, std::pair{int('Z'), int(wxMOD_CONTROL)},
                             std::pair{int('S'), int(wxMOD_CONTROL)}}) {
        SCOPED_TRACE(key);
        press(key, mods);
        EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    }
    frame->lbl_status->SetLabel("");
    // Close() without force can be vetoed, and false means that the window stays.
    EXPECT_FALSE(frame->Close());
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    EXPECT_EQ(frame->_undo_stek.size(), undo_entries);
    EXPECT_TRUE(bytes_of(frame->filepath) == edited);
    EXPECT_TRUE(frame->modified);

    sounds.tones.clear();
    gate.release();
    ASSERT_TRUE(wait_status("Izmene sačuvane u originalni fajl: a.wav"));
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{1000, 200}}));
    // Equal to the bytes taken before the save, so none of the refused commands reached the file.
    EXPECT_TRUE(bytes_of(a) == edited);
    EXPECT_FALSE(frame->modified);
    EXPECT_FALSE(frame->cuvanje_u_toku());
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_EQ(label_text(frame->lbl_progress), "");
    EXPECT_EQ(ucitaj_config().get("Markeri", "filepath"), a.string());
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"a.wav"});
}

TEST_F(SaveTest, AFailedSaveKeepsTheOpenedFileAndLeavesNoTemporaryFile) {
    fs::path a = make_media(dir, "a.wav", {"sine=frequency=440:duration=1"});
    const std::string opened = bytes_of(a);
    testing_support::load_and_wait(frame, a.string());
    // A same-format save copies bytes without decoding them, so plain text will do as an edit that
    // is easy to recognise.
    ASSERT_TRUE(platform::write_file_atomic(frame->filepath, "edited bytes"));
    frame->modified = true;

    // A write-protected opened file, then a read error half-way through the copy.
    ASSERT_EQ(::chmod(a.c_str(), 0444), 0);
    // The folder is still writable, so putting a new file in place by rename alone would succeed.
    // Expecting EACCES pins down that the opened file's own mode counts.
    frame->on_save(ev);
    ASSERT_TRUE(pump_until([&] { return !frame->cuvanje_u_toku(); }, std::chrono::seconds(20)));
    EXPECT_EQ(status_of(*frame), "Greška pri čuvanju: " + platform::errno_text(EACCES));
    ASSERT_EQ(::chmod(a.c_str(), 0644), 0);
    // Fails at the last moment, with the data written but the save not finished: for the 12 bytes
    // of "edited bytes" it returns 0 at 0 of 12 and EIO at 12 of 12.
    MainFrame::_cuvanje_korak_za_test = [](std::uint64_t copied, std::uint64_t total) {
        return copied > 0 && copied == total ? EIO : 0;
    };
    frame->on_save(ev);
    ASSERT_TRUE(pump_until([&] { return !frame->cuvanje_u_toku(); }, std::chrono::seconds(20)));
    EXPECT_EQ(status_of(*frame), "Greška pri čuvanju: " + platform::errno_text(EIO));

    EXPECT_TRUE(bytes_of(a) == opened);
    // The document stays modified so that the save can be tried again, and the busy flag must drop
    // after a failure too, or later commands would be refused.
    EXPECT_TRUE(frame->modified);
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(bytes_of(frame->filepath), "edited bytes");
}
