// Deletion, trim, undo and redo on real media through a real MainFrame.
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app/wx_text.hpp"

#include "editing/edit_support.hpp"
#include "support/dialogs.hpp"

using namespace edit_support;

namespace {

// Fixture for edits run through the command handlers: open a file, set markers, call a handler,
// then pump events until its closing status appears. Edits finish in the background, so nothing
// about the result may be checked before that wait.
class EditTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("edit");
    }
    // Also confirms that the frame edits a working copy at another path than the opened file; the
    // byte comparisons in the tests rely on that.
    void open(const fs::path& p) {
        testing_support::load_and_wait(frame, p.string());
        ASSERT_EQ(frame->original_path, p.string());
        ASSERT_NE(frame->filepath, p.string()) << "no working copy";
    }
    // Goes through the real handlers, so positions near the edges snap and two undo entries are
    // added. Tests that need an unsnapped value or an unchanged history assign marker_in and
    // marker_out directly.
    void mark(double in, double out) {
        frame->_play_pos = in;
        frame->on_mark_in(ev);
        frame->_play_pos = out;
        frame->on_mark_out(ev);
    }
    // Pumps the event loop for up to 120 s, since the result of an edit is delivered through it.
    // On a timeout it records both texts and returns false, so that the caller can stop with
    // ASSERT_TRUE.
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    std::string undo_label() { return u8(frame->GetMenuBar()->FindItem(frame->id_undo)->GetItemLabel()); }
    std::string redo_label() { return u8(frame->GetMenuBar()->FindItem(frame->id_redo)->GetItemLabel()); }
    // An unknown duration becomes -1, which fails the length comparisons instead of throwing.
    double dur() { return frame->duration.value_or(-1); }

    fs::path dir;
    wxCommandEvent ev;
};

}  // namespace

TEST_F(EditTest, DeleteMiddleOfEveryFormatThenUndoAndRedo) {
    for (std::string ext : {".mp3", ".wav", ".flac", ".ogg", ".m4a", ".mp4", ".mkv"}) {
        SCOPED_TRACE(ext);
        const bool video = ext == ".mp4" || ext == ".mkv";
        open(make_tones(dir, "tones" + ext, video));
        const std::string before = bytes_of(frame->filepath);
        const long long samples_before = sample_count(frame->filepath);
        mark(10.0, 20.0);
        // Cleared after marking so that the comparison below sees the tones of this deletion
        // alone.
        sounds.tones.clear();
        frame->on_delete_seg(ev);
        ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
        EXPECT_NEAR(dur(), 20.0, 0.15);
        // The length is checked twice, as the window holds it and as probed from the file, so a
        // stale value in either shows up.
        EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 20.0, 0.15);
        // Ten seconds of sound are gone: to the sample where the format is
        // cut exactly, within one frame where frames are copied.
        const long long frame_samples = ext == ".mp3" ? 1152 : ext == ".m4a" ? 1024 : 0;
        // Ten seconds at 44100 Hz are 441000 samples. The tolerance is 1152 for MP3 and 1024 for
        // M4A, and zero for the other sound formats, which must match to the sample.
        if (!video)
            EXPECT_LE(std::llabs(sample_count(frame->filepath) - (samples_before - 441000)), frame_samples);
        // What followed 20 s now follows 10 s.
        EXPECT_EQ(tone_at(frame->filepath, 5.0), LOW);
        // 11 s in the result was 21 s in the source, past the deleted middle tone.
        EXPECT_EQ(tone_at(frame->filepath, 11.0), HIGH);
        EXPECT_EQ(label_text(frame->lbl_in), "Početni marker: —");
        EXPECT_EQ(label_text(frame->lbl_out), "Završni marker: —");
        EXPECT_TRUE(frame->modified);
        EXPECT_FALSE(frame->_obrada_u_toku);
        // The 880 tone marks the start of the work and the 1000 tone its success; a refused
        // deletion gives just the first.
        EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        const std::string after = bytes_of(frame->filepath);

        frame->on_undo(ev);
        EXPECT_EQ(status_of(*frame), "Poništeno: Brisanje segmenta");
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the whole media file on a
        // mismatch.
        EXPECT_TRUE(bytes_of(frame->filepath) == before) << "undo must restore the very same bytes";
        EXPECT_NEAR(dur(), 30.0, 0.15);
        EXPECT_EQ(frame->marker_in, 10.0);
        // Marking left the cursor at 20, so this shows that the undo moved it.
        EXPECT_EQ(frame->_play_pos, 10.0) << "the cursor goes to the restored start marker";
        EXPECT_EQ(redo_label(), "&Vrati: Brisanje segmenta\tCtrl+Y");

        frame->on_redo(ev);
        EXPECT_EQ(status_of(*frame), "Vraćeno: Brisanje segmenta");
        // Redo must bring back the stored result byte for byte, not merely an equivalent one.
        EXPECT_TRUE(bytes_of(frame->filepath) == after);
        EXPECT_FALSE(frame->marker_in.has_value());
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(EditTest, DeleteKeepsOnlyTheExistingParts) {
    open(make_tones(dir, "t.mp3", false));
    const std::string original = bytes_of(frame->filepath);

    // Only a part after: 0.05 s counts as the start of the file.
    mark(0.05, 10.0);
    EXPECT_EQ(frame->marker_in, 0.0);  // snapped
    // Put back by hand after the snap to 0, so that the deletion's own 0.1 s limit is tested and
    // not the marker's.
    frame->marker_in = 0.05;
    frame->on_delete_seg(ev);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    EXPECT_NEAR(dur(), 20.0, 0.15);
    EXPECT_EQ(tone_at(frame->filepath, 0.5), MID);
    frame->on_undo(ev);
    ASSERT_TRUE(bytes_of(frame->filepath) == original);

    // Only a part before: the end marker within 0.1 s of the end.
    frame->marker_in = 20.0;
    // 0.05 s before the end is too little to keep, so the result is the first 20 s alone.
    frame->marker_out = dur() - 0.05;
    frame->on_delete_seg(ev);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    EXPECT_NEAR(dur(), 20.0, 0.15);
    EXPECT_EQ(tone_at(frame->filepath, 18.5), MID);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});

    // Both markers at the edges: refused after the snapshot and the tone.
    frame->on_undo(ev);
    frame->marker_in = 0.05;
    frame->marker_out = dur() - 0.05;
    const size_t entries = frame->_undo_stek.size();
    sounds.tones.clear();
    frame->on_delete_seg(ev);
    EXPECT_EQ(status_of(*frame), "Selektovan je ceo fajl. Nije moguće obrisati sve.");
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}}));
    // The snapshot is taken before the selection is found to cover the whole file, so this refusal
    // leaves an entry behind, unlike a refused trim.
    EXPECT_EQ(frame->_undo_stek.size(), entries + 1);
    EXPECT_FALSE(frame->_obrada_u_toku);
    // Takes back that extra entry; the file was not touched, so its bytes stay the same.
    frame->on_undo(ev);
    EXPECT_TRUE(bytes_of(frame->filepath) == original);

    // After a deletion the markers are gone: a second Delete asks for them.
    frame->marker_in = 10.0;
    frame->marker_out = 20.0;
    frame->on_delete_seg(ev);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    frame->on_delete_seg(ev);
    EXPECT_EQ(status_of(*frame), "Postavite oba markera (Ctrl+Shift+Q i Ctrl+Shift+E).");
}

TEST_F(EditTest, TrimKeepsTheSelectionAndRefusesTooShortOnes) {
    open(make_tones(dir, "t.wav", false));
    const std::string original = bytes_of(frame->filepath);
    // 0.09 s is under the 0.1 s limit, and both positions are far enough from the edges not to
    // snap.
    mark(10.0, 10.09);
    const size_t entries = frame->_undo_stek.size();
    frame->on_trim(ev);
    EXPECT_EQ(status_of(*frame), "Označeni segment je prekratak.");
    EXPECT_EQ(frame->_undo_stek.size(), entries) << "no snapshot for a refused trim";
    frame->marker_out = 10.1;  // a difference of 0.09999999999999964
    frame->on_trim(ev);
    EXPECT_EQ(status_of(*frame), "Označeni segment je prekratak.");

    frame->marker_in = 10.5;
    frame->marker_out = 19.5;
    frame->_play_pos = 15.0;
    frame->on_trim(ev);
    ASSERT_TRUE(wait_status("Trim završen. Izmene primenjene."));
    EXPECT_NEAR(dur(), 9.0, 0.05);
    // 4 s into the result is 14.5 s in the source, inside the middle tone.
    EXPECT_EQ(tone_at(frame->filepath, 4.0), MID);
    // The cursor stood at 15 s, beyond the new length of 9 s, and goes to the start.
    EXPECT_EQ(frame->_play_pos, 0.0);
    EXPECT_FALSE(frame->marker_in.has_value());
    EXPECT_EQ(undo_label(), "&Poništi: Trim\tCtrl+Z");

    frame->on_undo(ev);
    EXPECT_TRUE(bytes_of(frame->filepath) == original);
    EXPECT_EQ(frame->marker_in, 10.5);
    EXPECT_EQ(frame->marker_out, 19.5);
    // The label drops the fraction: 10.5 s is shown as 10.
    EXPECT_EQ(label_text(frame->lbl_in), "Početni marker: 00:00:10");
    EXPECT_EQ(frame->_play_pos, 10.5);
    EXPECT_EQ(redo_label(), "&Vrati: Trim\tCtrl+Y");
    // The markers assigned directly above made no entries, so the next step to undo is the end
    // marker set by mark().
    EXPECT_EQ(undo_label(), "&Poništi: Završni marker\tCtrl+Z");
}

TEST_F(EditTest, OneEditAtATime) {
    open(make_tones(dir, "t.mp4", true));
    mark(10.0, 20.0);
    frame->on_delete_seg(ev);
    // The handler returns with the work still running. No events are pumped until the wait further
    // down, so the loop below meets the busy state on every pass.
    ASSERT_TRUE(frame->_obrada_u_toku);
    const size_t entries = frame->_undo_stek.size();
    for (auto cmd : {&MainFrame::on_delete_seg, &MainFrame::on_trim, &MainFrame::on_undo, &MainFrame::on_redo,
                     &MainFrame::on_iseci_seg, &MainFrame::on_zalepi_seg}) {
        // Overwrites the last message, so that each command has to write the refusal itself.
        frame->_status("x", false);
        (frame->*cmd)(ev);
        EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    }
    EXPECT_EQ(frame->_undo_stek.size(), entries);
    // Markers stay available while the edit runs.
    frame->_play_pos = 3.0;
    frame->on_mark_in(ev);
    EXPECT_EQ(status_of(*frame), "Početni marker postavljen na 00:00:03");
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    // The marker moved to 3 s during the run does not change the job: it still removes 10 to 20.
    EXPECT_NEAR(dur(), 20.0, 0.15);
}

TEST_F(EditTest, AnUnwritableTemporaryFolderLeavesTheWorkingCopyAndTheHistoryAlone) {
    // Nothing can be written in the temporary folder any more (as with a
    // full disk): the temporary folder is made to lie below a plain file.
    // (An MP3: its stretches are joined through a list.)
    open(make_tones(dir, "t.mp3", false, 20));
    const std::string good = bytes_of(frame->filepath);
    // Assigned directly, so that the history holds no marker entries when the deletion is tried.
    frame->marker_in = 5.0;
    frame->marker_out = 8.0;
    const size_t entries = frame->_undo_stek.size();
    // A path below a plain file cannot be created by anyone, whereas a folder without write
    // permission would not stop a run as root.
    ASSERT_TRUE(platform::write_file_atomic(dir / "not-a-dir", "x"));
    platform::set_temp_parent(dir / "not-a-dir");
    // The job's list cannot be written: the failure is said before any job runs.
    frame->on_delete_seg(ev);
    ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(60)))
        << status_of(*frame) << "\n" << u8(frame->txt_log->GetValue());
    // Set back to a usable folder before the checks, so that whatever runs next does not inherit
    // the broken one.
    platform::set_temp_parent(scratch_dir("tmp2"));
    EXPECT_TRUE(status_of(*frame).starts_with("Greška")) << status_of(*frame);
    EXPECT_TRUE(bytes_of(frame->filepath) == good);
    EXPECT_EQ(frame->marker_in, 5.0) << "a failed edit keeps the selection";
    EXPECT_EQ(frame->_undo_stek.size(), entries) << "a failed edit leaves no undo step";
    EXPECT_FALSE(frame->modified);
}

TEST_F(EditTest, UndoHistoryOfMarkers) {
    open(make_tones(dir, "t.mp3", false, 20));
    wxCommandEvent e;
    frame->on_undo(e);
    EXPECT_EQ(status_of(*frame), "Nema čega da se poništi.");
    EXPECT_EQ(undo_label(), "&Poništi\tCtrl+Z");

    // Three placements, three entries, each restoring the markers before it.
    frame->_play_pos = 0.15;
    frame->on_mark_in(e);
    EXPECT_EQ(frame->marker_in, 0.0);
    frame->_play_pos = 5.0;
    frame->on_mark_in(e);
    frame->_play_pos = 19.9;
    frame->on_mark_out(e);
    // 19.9 is within 0.2 s of the end and snaps to the exact duration.
    EXPECT_EQ(frame->marker_out, frame->duration);
    ASSERT_EQ(frame->_undo_stek.size(), 3u);
    // Marker steps store no copy of the media, so fajl is empty; undoing them must leave the file
    // as it is.
    for (const auto& entry : frame->_undo_stek) EXPECT_TRUE(entry.fajl.empty());
    pump_for(20);
    EXPECT_EQ(undo_label(), "&Poništi: Završni marker\tCtrl+Z");

    const std::string file = bytes_of(frame->filepath);
    frame->_play_pos = 7.0;
    frame->on_undo(e);
    EXPECT_FALSE(frame->marker_out.has_value());
    EXPECT_EQ(frame->marker_in, 5.0);
    // The cursor was put at 7 and is pulled to the restored start marker.
    EXPECT_EQ(frame->_play_pos, 5.0);
    frame->on_undo(e);
    EXPECT_EQ(frame->marker_in, 0.0);
    frame->_play_pos = 7.0;
    frame->on_undo(e);
    EXPECT_FALSE(frame->marker_in.has_value());
    EXPECT_EQ(frame->_play_pos, 7.0) << "no marker, cue or error: the cursor stays";
    EXPECT_TRUE(bytes_of(frame->filepath) == file);
    EXPECT_TRUE(frame->modified);
    EXPECT_EQ(frame->_redo_stek.size(), 3u);

    // A new snapshot discards the redo history.
    frame->on_select_all(e);
    EXPECT_EQ(frame->marker_in, 0.0);
    EXPECT_EQ(frame->marker_out, frame->duration);
    EXPECT_EQ(status_of(*frame), "Selektovana cela datoteka. Početni marker na početku, završni na kraju.");
    frame->on_redo(e);
    EXPECT_EQ(status_of(*frame), "Nema čega da se vrati.");

    // The lenient check selects the whole file without an undo entry.
    frame->marker_in.reset();
    const size_t entries = frame->_undo_stek.size();
    // One missing marker is enough: the selection becomes the whole file, replacing the end marker
    // that was still set.
    EXPECT_TRUE(frame->_check_markers_ili_sve());
    EXPECT_EQ(frame->marker_in, 0.0);
    EXPECT_EQ(frame->_undo_stek.size(), entries);
    frame->marker_in = 3.0;
    frame->marker_out = 3.0;
    // Equal markers make an empty selection and are refused. The lenient check refuses them too,
    // since it fills in missing markers but does not correct existing ones.
    EXPECT_FALSE(frame->_check_markers());
    EXPECT_EQ(status_of(*frame), "Početni marker mora biti pre završnog.");
    EXPECT_FALSE(frame->_check_markers_ili_sve());
}

// A step whose length was never known has it read off the window's thread:
// the undo answers at once and the length follows.
TEST_F(EditTest, UndoOfAStepWithoutALengthReadsItInTheBackground) {
    open(make_tones(dir, "t.mp3", false));
    mark(10.0, 20.0);
    frame->on_delete_seg(ev);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    ASSERT_FALSE(frame->_undo_stek.empty());
    // Removes the stored length from the newest entry, forcing the undo to read it from the file.
    frame->_undo_stek.back().duration.reset();
    frame->on_undo(ev);
    EXPECT_EQ(status_of(*frame), "Poništeno: Brisanje segmenta");
    // The busy flag stays up after the undo has reported success, until the length arrives through
    // the event loop.
    EXPECT_TRUE(frame->_obrada_u_toku) << "the length is still being read";
    ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(30)));
    EXPECT_NEAR(dur(), 30.0, 0.15);
}
