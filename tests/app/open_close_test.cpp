/*
 * Drives the main window through opening, closing and leaving a document, and checks what happens
 * to the user's file, the working copy and the labels. Edits go to the working copy, and the
 * opened file changes only when a save is chosen. Opening, saving and removing old copies finish
 * in the background, so the tests pump events until a condition holds before they look at the
 * disk. Modal dialogs are answered by expectation classes, listed in the order in which the
 * dialogs must appear. Tests that close the window set the fixture's frame to nullptr afterwards.
 */
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <filesystem>
#include <map>
#include <fstream>

#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "app/unsaved_dialog.hpp"
#include "app/wx_text.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The question about unsaved changes, checked and answered with `answer`.
class ExpectDiscard : public wxExpectModalBase<UnsavedDialog> {
public:
    explicit ExpectDiscard(int answer) : m_answer(answer) {}

protected:
    // The checks run on the live dialog before it is answered. The returned id is what ShowModal
    // gives the caller, so wxID_YES, wxID_NO and wxID_CANCEL stand for the three buttons.
    int OnInvoked(UnsavedDialog* dlg) const override {
        EXPECT_EQ(u8(dlg->GetTitle()), "Nesačuvane izmene");
        EXPECT_EQ(label_text(dlg->pitanje), "Datoteka ima nesačuvane izmene.");
        return m_answer;
    }

private:
    int m_answer;
};

// The open dialog: its title, and which names its two filters show.
class ExpectOpenDialog : public wxExpectModalBase<wxFileDialog> {
public:
    explicit ExpectOpenDialog(std::map<std::string, bool> media_filter) : m_names(std::move(media_filter)) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        EXPECT_EQ(u8(dlg->GetMessage()), "Otvori fajl");
        EXPECT_TRUE(dlg->GetWindowStyle() & wxFD_FILE_MUST_EXIST);
        EXPECT_EQ(dlg->GetFilterIndex(), 0);
        // The filters are read from the GTK widget behind the wx dialog, so the test asks the very
        // objects that decide which names are listed.
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg->GetHandle());
        // The caller owns the list but not the filters in it, so it is released with g_slist_free
        // and its elements are left alone.
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        EXPECT_EQ(g_slist_length(filters), 2u);
        // A failed EXPECT does not stop the function, so the size is tested again before the
        // second element is read.
        if (g_slist_length(filters) == 2) {
            auto* media = GTK_FILE_FILTER(filters->data);
            auto* all = GTK_FILE_FILTER(filters->next->data);
            for (const auto& [name, shown] : m_names) {
                GtkFileFilterInfo info{};
                // Tells GTK which fields of info are filled in. With only the display name given,
                // the filter has to decide by the name and not by a MIME type.
                info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
                info.display_name = name.c_str();
                EXPECT_EQ(gtk_file_filter_filter(media, &info) != 0, shown) << name;
                EXPECT_TRUE(gtk_file_filter_filter(all, &info)) << name;
            }
        }
        g_slist_free(filters);
        // Cancelling lets the test look at the dialog without opening anything.
        return wxID_CANCEL;
    }

private:
    std::map<std::string, bool> m_names;
};

// An unreadable file yields a marker text instead of an exception, so a comparison with expected
// content fails with a readable message.
std::string slurp(const fs::path& p) { return platform::read_file(p).value_or("<missing>"); }

// Compares the address only, so it may be called after the window has been deleted.
bool frame_alive(MainFrame* f) { return wxTopLevelWindows.Find(f) != nullptr; }

class OpenCloseTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("open");
    }
    // A short sound file, opened and then "edited": the working copy gets
    // other bytes and the document counts as modified.
    fs::path open_modified(const std::string& name = "song.mp3") {
        fs::path p = make_media(dir, name, {"sine=frequency=440:duration=2"});
        testing_support::load_and_wait(frame, p.string());
        // Guards the next step: if the frame worked on the opened file itself, the write below
        // would change the user's file.
        EXPECT_NE(frame->filepath, p.string());
        // The written text is not valid audio, which does not matter here. It lets a test tell
        // from the bytes alone whether the opened file was saved over.
        EXPECT_TRUE(platform::write_file_atomic(frame->filepath, "edited bytes"));
        frame->modified = true;
        return p;
    }
    // A save chosen in the question copies in the background.
    void wait_save() {
        // Call this inside wxTEST_DIALOG, after the command. A dialog that follows the save
        // appears only while events are pumped here, and it must still meet its expectation.
        EXPECT_TRUE(pump_until([&] { return !frame->cuvanje_u_toku(); }, std::chrono::seconds(20)));
    }
    fs::path dir;
};

}  // namespace

TEST_F(OpenCloseTest, WorkingCopyKeepsExtensionCaseAndTimes) {
    fs::path p = make_media(dir, "clip.MOV", {"sine=frequency=440:duration=2"}, {"-c:a", "aac"});
    // An old time stamp shows that the copy keeps it.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Sets both access and modification time, and does so before loading, so that the copy has the
    // old stamp to take over.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    // Read before loading, as the reference both for the working copy and for the untouched
    // original.
    std::string before = slurp(p);
    testing_support::load_and_wait(frame, p.string());

    fs::path work(frame->filepath);
    EXPECT_EQ(frame->original_path, p.string());
    EXPECT_EQ(work.parent_path(), platform::temp_dir());
    EXPECT_TRUE(work.filename().string().ends_with(".work.MOV")) << work;
    EXPECT_EQ(slurp(work), before);
    struct stat st{};
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(slurp(p), before);  // nothing of the user's changes

    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0 – clip.MOV [radna kopija]");
    EXPECT_EQ(label_text(frame->lbl_file), "Datoteka: clip.MOV");
    EXPECT_EQ(label_text(frame->lbl_duration), "Trajanje: 00:00:02");
    EXPECT_EQ(label_text(frame->lbl_pos), "Pozicija: 00:00:00");
    EXPECT_EQ(label_text(frame->lbl_status), "Datoteka učitana: clip.MOV. Trajanje 00:00:02.");
    ASSERT_TRUE(frame->duration.has_value());
    // The encoded length may differ slightly from the requested 2 s, while the labels show whole
    // seconds.
    EXPECT_NEAR(*frame->duration, 2.0, 0.1);
    // The suffix keeps the extension with its letter case. In the second path the dot belongs to a
    // folder, so the file has no extension and only ".work" remains.
    EXPECT_EQ(MainFrame::_radna_kopija_sufiks("/a/talk.MP3"), ".work.MP3");
    EXPECT_EQ(MainFrame::_radna_kopija_sufiks("/a/b.c/noext"), ".work");

    // Opening another file deletes the first working copy.
    fs::path second = make_media(dir, "b.wav", {"sine=frequency=440:duration=1"});
    // Nothing was modified, so the first document can be replaced without a question.
    testing_support::load_and_wait(frame, second.string());
    // The old working copy goes on a thread of its own.
    EXPECT_TRUE(pump_until([&] { return !fs::exists(work); }, std::chrono::seconds(10)));
    EXPECT_TRUE(frame->filepath.ends_with(".work.wav"));
}

TEST_F(OpenCloseTest, RememberedMarkersOnlyForTheExactPath) {
    fs::path p = make_media(dir, "Talk.wav", {"sine=frequency=440:duration=20"});
    // Each row holds the remembered texts and what loading must make of them. Labels drop the
    // fraction, so 12.5 shows as 00:00:12. In the "abc" row the end marker stays unset although
    // "3.0" is valid, because reading stops at the first bad value.
    struct Case {
        std::string remembered_path, in, out;
        std::optional<double> want_in, want_out;
        std::string label_in, label_out;
    } cases[] = {
        {p.string(), "12.5", "", 12.5, std::nullopt, "Početni marker: 00:00:12", "Završni marker: —"},
        {p.string(), "1.5", "7.25", 1.5, 7.25, "Početni marker: 00:00:01", "Završni marker: 00:00:07"},
        // Letter case differs: nothing comes back.
        {(dir / "talk.wav").string(), "12.5", "14.0", std::nullopt, std::nullopt, "Početni marker: —",
         "Završni marker: —"},
        // A value that is not a number ends the step; what was set stays.
        {p.string(), "abc", "3.0", std::nullopt, std::nullopt, "Početni marker: —", "Završni marker: —"},
        {p.string(), "2.0", "x", 2.0, std::nullopt, "Početni marker: 00:00:02", "Završni marker: —"},
        // Markers are not compared with the duration.
        {p.string(), "", "99.0", std::nullopt, 99.0, "Početni marker: —", "Završni marker: 00:01:39"},
    };
    for (const auto& c : cases) {
        // The settings go in before the load, which is when they are read.
        frame->_cfg.set("Markeri", "filepath", c.remembered_path);
        frame->_cfg.set("Markeri", "marker_in", c.in);
        frame->_cfg.set("Markeri", "marker_out", c.out);
        // The same file is loaded again for each row, so markers must not leak from one load to
        // the next: the row with 1.5 and 7.25 is followed by one that expects none.
        testing_support::load_and_wait(frame, p.string());
        SCOPED_TRACE(c.remembered_path + " in=" + c.in + " out=" + c.out);
        EXPECT_EQ(frame->marker_in, c.want_in);
        EXPECT_EQ(frame->marker_out, c.want_out);
        EXPECT_EQ(label_text(frame->lbl_in), c.label_in);
        EXPECT_EQ(label_text(frame->lbl_out), c.label_out);
    }
}

// Line breaks, "#" and ";" could be taken for new lines or comments in a settings file. The path
// must come back byte for byte, since markers return only for an exact match.
TEST_F(OpenCloseTest, RememberedMarkersSurviveAnyFileNameThroughTheConfigFile) {
    for (const char* name : {"a\n# b.wav", "c\r\n  d.wav", "e\n;f\r.wav"}) {
        fs::path p = make_media(dir, name, {"sine=frequency=440:duration=4"});
        frame->_cfg.set("Markeri", "marker_in", "1.5");
        frame->_cfg.set("Markeri", "marker_out", "2.5");
        frame->_cfg.set("Markeri", "filepath", p.string());
        ASSERT_TRUE(sacuvaj_config(frame->_cfg));
        // Replaces the settings in memory with those read back from disk. Without this the test
        // would pass even if saving damaged the path.
        frame->_cfg = ucitaj_config();
        testing_support::load_and_wait(frame, p.string());
        // PrintToString shows the control characters as escapes, so a failing name is readable in
        // the report.
        SCOPED_TRACE(testing::PrintToString(p.string()));
        EXPECT_EQ(frame->marker_in, 1.5);
        EXPECT_EQ(frame->marker_out, 2.5);
    }
}

TEST_F(OpenCloseTest, WithoutAPrivateTemporaryFolderNothingIsOpened) {
    fs::path p = make_media(dir, "song.mp3", {"sine=frequency=440:duration=2"});
    ASSERT_TRUE(platform::write_file_atomic(dir / "plain", "x"));
    // A folder cannot be created beneath a plain file, so making the temporary folder must fail
    // whatever the permissions are.
    platform::set_temp_parent(dir / "plain");
    // Called directly and checked without pumping events, so the refusal has to happen before any
    // background work begins.
    frame->_load(p.string());
    // A usable parent is restored before the checks, so that whatever runs afterwards has one
    // again.
    platform::set_temp_parent(scratch_dir("tmp-again"));
    EXPECT_EQ(label_text(frame->lbl_status), "Datoteka nije otvorena: privremena fascikla ne može da se napravi.");
    EXPECT_TRUE(frame->filepath.empty());
    EXPECT_FALSE(frame->_obrada_u_toku);
}

// Goes through the answers on one document. Until the last step the file dialog is cancelled or
// never reached, so each step starts with the same modified document still open.
TEST_F(OpenCloseTest, OpenAsksAboutUnsavedChanges) {
    fs::path first = open_modified();
    std::string work = frame->filepath;
    std::string original = slurp(first);
    wxCommandEvent ev;

    // "Otkaži": no file dialog, nothing changes.
    wxTEST_DIALOG(frame->on_open(ev), ExpectDiscard(wxID_CANCEL));
    // Only the question was expected above, so a file dialog after "cancel" would also fail the
    // test.
    EXPECT_EQ(frame->filepath, work);
    EXPECT_TRUE(frame->modified);
    EXPECT_EQ(slurp(first), original);

    // "Nemoj sačuvati izmene", then the file dialog is cancelled: still open and modified.
    wxTEST_DIALOG(frame->on_open(ev), ExpectDiscard(wxID_NO), ExpectFileDialog("", wxID_CANCEL));
    EXPECT_EQ(frame->filepath, work);
    EXPECT_TRUE(frame->modified);
    EXPECT_EQ(slurp(first), original);

    // "Sačuvaj izmene", then cancel: the opened file is written, the document still modified.
    wxTEST_DIALOG(frame->on_open(ev); wait_save(), ExpectDiscard(wxID_YES), ExpectFileDialog("", wxID_CANCEL));
    // The save copied the working copy over the opened file, although the open that prompted it
    // was then cancelled.
    EXPECT_EQ(slurp(first), "edited bytes");
    EXPECT_TRUE(frame->modified);
    EXPECT_EQ(label_text(frame->lbl_status), "Izmene sačuvane.");

    // "Nemoj sačuvati izmene" and a chosen file: the other file opens.
    fs::path second = make_media(dir, "other.wav", {"sine=frequency=440:duration=1"});
    wxTEST_DIALOG(frame->on_open(ev), ExpectDiscard(wxID_NO), ExpectFileDialog(wxs(second.string())));
    // Choosing a file only starts the loading, so the new path and the cleared flag are checked
    // after it has finished.
    pump_until([&] { return !frame->otvaranje_u_toku(); });
    EXPECT_EQ(frame->original_path, second.string());
    EXPECT_FALSE(frame->modified);
    // The old working copy goes on a thread of its own.
    EXPECT_TRUE(pump_until([&] { return !fs::exists(work); }, std::chrono::seconds(10)));
}

TEST_F(OpenCloseTest, CloseAsksAboutUnsavedChanges) {
    wxCommandEvent ev;
    fs::path p = open_modified();
    wxTEST_DIALOG(frame->on_close_file(ev), ExpectDiscard(wxID_CANCEL));
    EXPECT_EQ(frame->original_path, p.string());

    wxTEST_DIALOG(frame->on_close_file(ev); wait_save(), ExpectDiscard(wxID_YES));
    EXPECT_EQ(slurp(p), "edited bytes");
    // After a successful save the close goes on by itself, with no second call to on_close_file.
    EXPECT_TRUE(frame->filepath.empty());

    fs::path q = open_modified("q.wav");
    std::string work = frame->filepath;
    // The working copy already differs from the file at this point, so equality after the close
    // shows that the edit was discarded.
    std::string before = slurp(q);
    wxTEST_DIALOG(frame->on_close_file(ev), ExpectDiscard(wxID_NO));
    EXPECT_EQ(slurp(q), before);
    // The old working copy goes on a thread of its own.
    EXPECT_TRUE(pump_until([&] { return !fs::exists(work); }, std::chrono::seconds(10)));
    EXPECT_TRUE(frame->original_path.empty());
    EXPECT_FALSE(frame->duration.has_value());
    EXPECT_EQ(label_text(frame->lbl_file), "Nije otvorena nijedna datoteka.");
    EXPECT_EQ(label_text(frame->lbl_duration), "Trajanje: —");
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0");
}

TEST_F(OpenCloseTest, CloseWithoutChangesAsksNothingAndIsSilent) {
    fs::path p = make_media(dir, "a.wav", {"sine=frequency=440:duration=1"});
    testing_support::load_and_wait(frame, p.string());
    // Position and marker get values other than their defaults, so that the resets checked below
    // can be seen.
    frame->_play_pos = 0.7;
    frame->marker_in = 0.2;
    // Loading may have made sounds of its own. Clearing here leaves only those caused by the
    // close.
    sounds.tones.clear();
    sounds.alerts.clear();
    unsigned long gen = frame->_generacija;
    wxCommandEvent ev;
    frame->on_close_file(ev);  // an unexpected dialog would fail the test
    EXPECT_TRUE(sounds.tones.empty());
    EXPECT_TRUE(sounds.alerts.empty());
    EXPECT_EQ(label_text(frame->lbl_status), "");
    EXPECT_EQ(label_text(frame->lbl_pos), "Pozicija: 00:00:00");
    EXPECT_EQ(label_text(frame->lbl_in), "Početni marker: —");
    EXPECT_FALSE(frame->marker_in.has_value());
    EXPECT_EQ(frame->_play_pos, 0.0);
    EXPECT_GT(frame->_generacija, gen);
}

TEST_F(OpenCloseTest, ExitAsksAndKeepsTheWindowOnCancelOrFailedSave) {
    fs::path p = open_modified();
    std::string work = frame->filepath;
    // Close() returns false when the window vetoes it, and a cancelled question must do that.
    wxTEST_DIALOG(EXPECT_FALSE(frame->Close()), ExpectDiscard(wxID_CANCEL));
    // Deletion of a window is delayed, so events are pumped before concluding that it stayed.
    pump_for(50);
    EXPECT_TRUE(frame_alive(frame));
    EXPECT_FALSE(frame->_zatvaranje);

    // A write-protected opened file: the save fails, the window and the working copy stay.
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
    std::string before = slurp(p);
    sounds.alerts.clear();
    // Choosing to save also returns false, since the save runs in the background and its result is
    // not known yet. The window may go only after a save that succeeds.
    wxTEST_DIALOG(EXPECT_FALSE(frame->Close()), ExpectDiscard(wxID_YES));
    wait_save();
    pump_for(50);
    EXPECT_TRUE(frame_alive(frame));
    EXPECT_TRUE(label_text(frame->lbl_status).starts_with("Greška pri čuvanju: ")) << label_text(frame->lbl_status);
    // Must be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(sounds.alerts.empty());
    EXPECT_TRUE(sounds.alerts.back());
    EXPECT_EQ(slurp(p), before);
    // The edit still exists in the working copy after the failed save, so the user can try again.
    EXPECT_EQ(slurp(work), "edited bytes");
    EXPECT_TRUE(frame->modified);
    ::chmod(p.c_str(), 0644);

    // The same failure cancels an open and a close.
    ::chmod(p.c_str(), 0444);
    wxCommandEvent ev;
    wxTEST_DIALOG(frame->on_close_file(ev); wait_save(), ExpectDiscard(wxID_YES));
    // A failed save leaves the document open: closing would have emptied this path, and opening
    // would have gone on to a file dialog that is not expected.
    EXPECT_EQ(frame->filepath, work);
    wxTEST_DIALOG(frame->on_open(ev); wait_save(), ExpectDiscard(wxID_YES));
    EXPECT_EQ(frame->filepath, work);
    ::chmod(p.c_str(), 0644);
}

TEST_F(OpenCloseTest, ExitSavesOnRequestAndCleansUp) {
    fs::path p = open_modified();
    std::string work = frame->filepath;
    // One error mark, from 0.5 s to 1.0 s, gives the exit something to write to the text file
    // checked below.
    frame->greske = {{0.5, 1.0}};
    wxTEST_DIALOG(frame->Close(), ExpectDiscard(wxID_YES));
    // The close completes only after the background save, so the window disappears while events
    // are pumped.
    EXPECT_TRUE(pump_until([&] { return !frame_alive(frame); }, std::chrono::seconds(5)));
    frame = nullptr;
    EXPECT_EQ(slurp(p), "edited bytes");
    // The error marks went beside the file; the working copy goes on a background thread.
    EXPECT_TRUE(fs::exists(dir / "song.Greske.txt"));
    EXPECT_TRUE(pump_until([&] { return !fs::exists(work); }, std::chrono::seconds(5)));
}

TEST_F(OpenCloseTest, ExitKillsOnlyTheEditorsOwnProcesses) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::path p = make_media(dir, "long.wav", {"sine=frequency=440:duration=30"});
    // Somebody else's ffmpeg, running for a while.
    BackgroundProgram other({"ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                             "sine=frequency=300:duration=60", "-f", "null", "-"});
    // With -re ffmpeg reads its source in real time, so the 60 s tone keeps this process alive
    // well past the end of the test. It must be running now for the last check to mean anything.
    ASSERT_TRUE(other.running());
    testing_support::load_and_wait(frame, p.string());
    // An error ahead: the decoder feeds the player, so both must go.
    frame->greske = {{20.0, 25.0}};
    wxCommandEvent ev;
    frame->on_play_pause(ev);
    ASSERT_TRUE(frame->_playing);
    // Both process handles are taken while the window exists, because the frame can no longer be
    // read once it has closed.
    auto decoder = frame->_ffmpeg_pipe_proc;
    auto player = frame->_ffplay_proc;
    ASSERT_TRUE(decoder && player);
    std::string work = frame->filepath;

    EXPECT_TRUE(frame->Close());  // not modified: no question
    EXPECT_TRUE(pump_until([&] { return !frame_alive(frame); }, std::chrono::seconds(5)));
    frame = nullptr;
    EXPECT_TRUE(pump_until([&] { return !decoder->running() && !player->running(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(pump_until([&] { return !fs::exists(work); }, std::chrono::seconds(5)));
    // Rules out stopping processes by program name, which would have ended this ffmpeg too.
    EXPECT_TRUE(other.running());
}

TEST_F(OpenCloseTest, BadFilesNeverCrash) {
    // Not media: it opens with an unknown duration.
    fs::path text = dir / "notes.mp3";
    { std::ofstream(text) << "just some text\n"; }
    testing_support::load_and_wait(frame, text.string());
    EXPECT_EQ(frame->original_path, text.string());
    // An unknown duration is stored as no value, not as 0, and the label shows question marks for
    // it.
    EXPECT_FALSE(frame->duration.has_value());
    EXPECT_EQ(label_text(frame->lbl_duration), "Trajanje: ??:??:??");
    EXPECT_EQ(slurp(text), "just some text\n");

    // A file that cannot be read is reported and the open document stays.
    sounds.alerts.clear();
    testing_support::load_and_wait(frame, (dir / "missing.mp3").string());
    EXPECT_TRUE(label_text(frame->lbl_status).starts_with("Greška pri otvaranju: ")) << label_text(frame->lbl_status);
    ASSERT_FALSE(sounds.alerts.empty());
    EXPECT_TRUE(sounds.alerts.back());
    // The earlier document survives because the failed open replaced nothing.
    EXPECT_EQ(frame->original_path, text.string());
    testing_support::load_and_wait(frame, dir.string());  // a folder is no file either
    EXPECT_TRUE(label_text(frame->lbl_status).starts_with("Greška pri otvaranju: ")) << label_text(frame->lbl_status);
    EXPECT_EQ(frame->original_path, text.string());

    // Spaces, quotes and letters beyond ASCII.
    fs::path odd = make_media(dir, "It's a \"Čudan\" snimak ž.wav", {"sine=frequency=440:duration=1"});
    testing_support::load_and_wait(frame, odd.string());
    EXPECT_EQ(frame->original_path, odd.string());
    EXPECT_TRUE(frame->duration.has_value());
    EXPECT_EQ(label_text(frame->lbl_file), "Datoteka: It's a \"Čudan\" snimak ž.wav");
}

TEST_F(OpenCloseTest, OpenDialogShowsMediaInAnyLetterCase) {
    wxCommandEvent ev;
    // The names cover upper, lower and mixed case. "mp3.txt" must stay hidden, which shows that
    // the ending counts and not the letters anywhere in the name.
    wxTEST_DIALOG(frame->on_open(ev), ExpectOpenDialog({{"song.mp3", true},
                                                        {"CLIP.MOV", true},
                                                        {"Talk.Mp3", true},
                                                        {"a.webm", true},
                                                        {"b.TS", true},
                                                        {"notes.txt", false},
                                                        {"mp3.txt", false}}));
    EXPECT_TRUE(frame->filepath.empty());
}

TEST_F(OpenCloseTest, OpenAndCloseWaitForARunningEdit) {
    fs::path p = make_media(dir, "busy.wav", {"sine=frequency=440:duration=1"});
    testing_support::load_and_wait(frame, p.string());
    // Sets the busy flag by hand, so the refusal can be checked without timing a real edit. It
    // stays set until the end, so the exit is tried in the same state.
    frame->_obrada_u_toku = true;
    wxCommandEvent ev;
    frame->on_open(ev);  // no dialog
    EXPECT_EQ(label_text(frame->lbl_status), "Sačekajte da se završi obrada u toku.");
    frame->on_close_file(ev);
    EXPECT_EQ(frame->original_path, p.string());
    EXPECT_EQ(label_text(frame->lbl_status), "Sačekajte da se završi obrada u toku.");
    // Exit stays possible.
    EXPECT_TRUE(frame->Close());
    // Leaving does not wait for the flag, which nothing here would ever clear.
    EXPECT_TRUE(pump_until([&] { return !frame_alive(frame); }, std::chrono::seconds(5)));
    frame = nullptr;
}
