// Real key presses of the picture corrections, the zoom and the background
// image: each runs its command once and is answered once.
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "app/wx_text.hpp"
#include "platform/accessibility.hpp"
#include "support/dialogs.hpp"
#include "video/video_support.hpp"
#include "video/zoom_dialog.hpp"

using namespace video_support;

namespace {

// The observer is a plain function that carries no state, so it and press() share this one list.
std::vector<std::string>& spoken() {
    static std::vector<std::string> list;
    return list;
}
void observe(const std::string& text) { spoken().push_back(text); }

class CancelZoom : public wxExpectModalBase<ZoomDialog> {
protected:
    // The dialog gets this answer without waiting for a user. If no zoom dialog opens,
    // wxTEST_DIALOG fails the test.
    int OnInvoked(ZoomDialog*) const override { return wxID_CANCEL; }
};

class VideoKeysTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        platform::set_speech_observer(&observe);
        focus();
    }
    void TearDown() override {
        // Detach before the base teardown, so nothing spoken while the frame goes away is
        // recorded.
        platform::set_speech_observer(nullptr);
        FrameTest::TearDown();
    }
    // Simulated keys go to whatever window has the focus, so this is repeated after a load and
    // after a dialog.
    void focus() {
        focus_top_level(frame);
        frame->panel->SetFocus();
        pump_for(150);
    }
    // Returns everything spoken for one key. It waits up to 1.5 s for the first text, then pumps
    // another 150 ms so that a second answer is caught as well. Callers compare the whole list, so
    // silence and a repeated answer both fail.
    std::vector<std::string> press(int key, int mods) {
        spoken().clear();
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        pump_until([] { return !spoken().empty(); }, std::chrono::milliseconds(1500));
        pump_for(150);
        return spoken();
    }
    using Said = std::vector<std::string>;
};

}  // namespace

// A sound file is loaded on purpose: each key is then answered by a refusal, and no job has to be
// waited for.
TEST_F(VideoKeysTest, EachKeyRunsItsCommandOnce) {
    testing_support::load_and_wait(frame, make_media(scratch_dir("vk"), "a.mp3", {"sine=frequency=440:duration=2"}).string());
    focus();
    const std::pair<int, const char*> keys[] = {
        {'2', "Ovaj efekat radi samo na video datotekama."}, {'3', "Ovaj efekat radi samo na video datotekama."},
        {'4', "Rotacija radi samo na video datotekama."},    {'5', "Rotacija radi samo na video datotekama."},
        {'6', "Rotacija radi samo na video datotekama."},    {'7', "Stabilizacija radi samo na video datotekama."},
        {'8', "Ovaj efekat radi samo na video datotekama."},
    };
    for (const auto& [key, text] : keys) {
        SCOPED_TRACE(std::string("Alt+Shift+") + static_cast<char>(key));
        EXPECT_EQ(press(key, wxMOD_ALT | wxMOD_SHIFT), Said{text});
    }
    EXPECT_TRUE(frame->_undo_stek.empty());

    // Alt+Shift+Z sounds its short tone before the dialog.
    frame->marker_in = 0.5;
    frame->marker_out = 1.5;
    // The selection from 0.5 to 1.5 lies inside the 2 s file; only tones from the key press itself
    // are to be counted.
    sounds.tones.clear();
    wxTEST_DIALOG(press('Z', wxMOD_ALT | wxMOD_SHIFT), CancelZoom());
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{660, 80}}));
    EXPECT_TRUE(frame->_undo_stek.empty());
    focus();

    // Ctrl+Shift+I opens the image chooser once.
    Said said;
    // The assignment stands inside the macro because the chooser opens while press() is still
    // running. Cancelling ends the command with just the one message and no undo step.
    wxTEST_DIALOG(said = press('I', wxMOD_CONTROL | wxMOD_SHIFT), ExpectFileDialog("", wxID_CANCEL));
    EXPECT_EQ(said, Said{"Otvorena datoteka je audio — slika se dodaje kao video pozadina."});
    EXPECT_TRUE(frame->_undo_stek.empty());
}
