// The editing commands from the keyboard, as a user works: open, mark by
// ear, delete, undo, redo, save, with real key presses under Xvfb.
#include <gtk/gtk.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "app/config.hpp"
#include "app/wx_text.hpp"
#include "editing/edit_support.hpp"
#include "support/dialogs.hpp"

using namespace edit_support;

namespace {

// Fixture that sends real key events to the window, so shortcuts, focus and handlers are tested
// together. The window must hold the keyboard focus before the first press.
class EditKeysTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The dummy driver lets SDL run on a machine without a sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        GtkWidget* widget = GTK_WIDGET(frame->GetHandle());
        gtk_window_present(GTK_WINDOW(widget));
        // Simulated keys go to whichever window has the X focus, so it is requested directly as
        // well as through gtk_window_present.
        if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_focus(gw, GDK_CURRENT_TIME);
        frame->panel->SetFocus();
        pump_for(150);
    }
    // Clears the status first, so that a message left from an earlier step cannot pass for the
    // answer to this key. The 200 ms of pumping lets the key event arrive; longer edits need
    // wait_status afterwards.
    void press(int key, int mods = wxMOD_NONE) {
        frame->lbl_status->SetLabel("");
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        pump_for(200);
    }
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
};

}  // namespace

TEST_F(EditKeysTest, MarkDeleteUndoRedoSaveByKeys) {
    fs::path dir = scratch_dir("keys");
    for (std::string name : {"song.mp3", "song.wav", "song.flac", "song.m4a", "clip.mp4", "clip.mkv"}) {
        SCOPED_TRACE(name);
        fs::path media = make_tones(dir, name, name.starts_with("clip"), 60);
        const std::string opened = bytes_of(media);
        testing_support::load_and_wait(frame, media.string());
        const std::string before = bytes_of(frame->filepath);

        // Stands in for playback: the marker keys take their time from the cursor.
        frame->_play_pos = 10.0;
        press('Q', wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_EQ(status_of(*frame), "Početni marker postavljen na 00:00:10");
        frame->_play_pos = 20.0;
        press('E', wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_EQ(status_of(*frame), "Završni marker postavljen na 00:00:20");

        press(WXK_DELETE);
        ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
        EXPECT_NEAR(frame->duration.value_or(0), 50.0, 0.15);
        // 11 s in the result was 21 s before the ten seconds were removed.
        EXPECT_EQ(tone_at(frame->filepath, 11.0), HIGH);
        EXPECT_EQ(label_text(frame->lbl_in), "Početni marker: —");
        EXPECT_EQ(label_text(frame->lbl_out), "Završni marker: —");
        const std::string after = bytes_of(frame->filepath);

        press('Z', wxMOD_CONTROL);
        EXPECT_EQ(status_of(*frame), "Poništeno: Brisanje segmenta");
        EXPECT_TRUE(bytes_of(frame->filepath) == before);
        press('Y', wxMOD_CONTROL);
        EXPECT_EQ(status_of(*frame), "Vraćeno: Brisanje segmenta");
        EXPECT_TRUE(bytes_of(frame->filepath) == after);
        EXPECT_TRUE(bytes_of(media) == opened) << "only a save writes the opened file";

        press('S', wxMOD_CONTROL);
        ASSERT_TRUE(wait_status("Izmene sačuvane u originalni fajl: " + name));
        // Saving writes the working copy to the opened path unchanged, so the bytes equal those
        // after the redo.
        EXPECT_TRUE(bytes_of(media) == after);
        // The configuration must name the opened file, not the temporary working copy.
        EXPECT_EQ(ucitaj_config().get("Markeri", "filepath"), media.string());
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(EditKeysTest, SelectTrimCopyCutPasteByKeys) {
    fs::path media = make_tones(scratch_dir("keys2"), "t.wav", false, 30);
    testing_support::load_and_wait(frame, media.string());
    press('Y', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(status_of(*frame), "Selektovana cela datoteka. Početni marker na početku, završni na kraju.");
    // Narrows the whole-file selection to the middle tone, so that the pasted piece can be
    // recognised by ear later.
    frame->marker_in = 10.0;
    frame->marker_out = 20.0;
    press('C', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(wait_status("Segment kopiran u clipboard. Možete ga zalepiti u Kelvora ili Explorer."));
    // The end of the 30 s file, so the piece is appended and nothing follows it.
    frame->_play_pos = 30.0;
    press('V', wxMOD_CONTROL | wxMOD_SHIFT);
    // Waits on the busy flag because the closing status contains the new length, which is not
    // known exactly beforehand.
    ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
    EXPECT_TRUE(status_of(*frame).starts_with("Segment zalepljen na 00:00:30. Novo trajanje: ")) << status_of(*frame);
    EXPECT_NEAR(frame->duration.value_or(0), 40.0, 0.05);
    // 35 s lies 5 s into the pasted piece, which came from 15 s in the source.
    EXPECT_EQ(tone_at(frame->filepath, 35.0), MID);
    frame->marker_in = 0.0;
    frame->marker_out = 10.0;
    // Cuts the first 10 s, after which the file begins with the middle tone; the trim below keeps
    // just that tone.
    press('X', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    EXPECT_NEAR(frame->duration.value_or(0), 30.0, 0.05);
    frame->marker_in = 0.0;
    frame->marker_out = 10.0;
    press('T', wxMOD_CONTROL);
    ASSERT_TRUE(wait_status("Trim završen. Izmene primenjene."));
    EXPECT_NEAR(frame->duration.value_or(0), 10.0, 0.05);
    EXPECT_EQ(tone_at(frame->filepath, 5.0), MID);
}
