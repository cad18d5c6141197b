// The silence and export commands from the keyboard: each key runs its
// command exactly once.
#include <gtk/gtk.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "audio/silence_support.hpp"
#include "support/dialogs.hpp"

using namespace silence_support;

namespace {

class SilenceKeysTest : public SilenceTest {
protected:
    void SetUp() override {
        SilenceTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        focus_top_level(frame);
        frame->panel->SetFocus();
        pump_for(150);
    }
    void press(int key, int mods) {
        frame->lbl_status->SetLabel("");
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        pump_for(300);
    }
};

}  // namespace

TEST_F(SilenceKeysTest, EachKeyOpensItsCommandOnce) {
    open(make_sound(dir, "edges.wav", "between(t,3,9)", 12));
    const int cs = wxMOD_CONTROL | wxMOD_SHIFT;

    press('W', cs);
    ASSERT_TRUE(wait_status("Auto-trim završen. Početak: -3.0s. Kraj: -3.0s."));
    EXPECT_EQ(frame->_undo_stek.size(), 1u);

    std::string title;
    {
        wxTEST_DIALOG(press('O', cs), ExpectSlider(0, wxID_CANCEL, nullptr, nullptr, &title));
    }
    EXPECT_EQ(title, "Dodaj tišinu");
    {
        wxTEST_DIALOG(press('G', cs), ExpectSlider(0, wxID_CANCEL, nullptr, nullptr, &title));
    }
    EXPECT_EQ(title, "Ukloni tišinu");
    {
        wxTEST_DIALOG(press('0', cs), ExpectFileDialog("", wxID_CANCEL));
    }
    {
        wxTEST_DIALOG(press('1', wxMOD_ALT | wxMOD_SHIFT), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    }
    // Ctrl+W still closes the file; Ctrl+Shift+W is not Ctrl+W.
    EXPECT_FALSE(frame->filepath.empty());
    EXPECT_EQ(frame->_undo_stek.size(), 1u);
}
