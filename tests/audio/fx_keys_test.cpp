// The audio effects and the speed change from real key presses and from
// their menu items.
#include <gtk/gtk.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "audio/fx_support.hpp"
#include "support/dialogs.hpp"

using namespace fx_support;

namespace {

// Offers two ways to start a command, a simulated key press and a menu event, with one shared wait
// for the closing status text.
class FxKeysTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // SDL's dummy driver lets playback run on a machine without a sound device. The last
        // argument replaces a value already set.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Simulated keys go to whatever window has the focus, so the frame and then its panel take
        // it, and the pump lets the change arrive before the first key.
        focus_top_level(frame);
        frame->panel->SetFocus();
        pump_for(150);
    }
    void press(int key, int mods) {
        // An empty label keeps wait_status from matching the message of an earlier command.
        frame->lbl_status->SetLabel("");
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        // The simulator only hands the key to the window system, so events must be pumped before
        // the frame sees it.
        pump_for(200);
    }
    // GoogleTest's ASSERT macros need a void function, so the failure is recorded here with both
    // texts and the caller asserts on the result.
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    // Sends the frame the event of a chosen menu item directly, so the focus and an open menu play
    // no part.
    void menu(int id) {
        frame->lbl_status->SetLabel("");
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(frame);
        frame->ProcessWindowEvent(e);
    }
};

}  // namespace

TEST_F(FxKeysTest, EveryEffectByItsKey) {
    fs::path dir = scratch_dir("fxkeys");
    testing_support::load_and_wait(frame, make_loudness(dir, "k.wav", -20.0, 3).string());
    const int cs = wxMOD_CONTROL | wxMOD_SHIFT;
    // Each effect works on the result of the one before, so the order matters: the stereo fixture
    // is made mono before it is made stereo again, and normal speed comes ahead of the three
    // speed-ups.
    const struct {
        int key;
        int mods;
        const char* status;
    } cases[] = {
        {'3', cs, "Uklanjanje klikova završeno. Izmene primenjene."},
        {'4', cs, "Bass boost završen. Izmene primenjene."},
        {'5', cs, "Kompresija završena. Izmene primenjene."},
        {'U', cs, "Postepeno utišavanje završeno. Izmene primenjene."},
        {'R', cs, "Postepeno pojačavanje završeno. Izmene primenjene."},
        {'1', cs, "Normalizacija završena. Izmene primenjene."},
        {'A', cs, "Automatska obrada završena. Izmene primenjene."},
        {WXK_F9, wxMOD_CONTROL, "Stereo u mono završeno. Izmene primenjene."},
        {WXK_F10, wxMOD_CONTROL, "Mono u stereo završeno. Izmene primenjene."},
        {'9', cs, "Brzina vraćena na normalnu. Izmene primenjene."},
        {'8', cs, "Ubrzavanje 2.0x završeno. Izmene primenjene."},
        {'7', cs, "Ubrzavanje 1.5x završeno. Izmene primenjene."},
        {'6', cs, "Ubrzavanje 1.25x završeno. Izmene primenjene."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Cleared in each round so that no effect is limited to a range left from the one before.
        // The length check at the end counts on whole-file changes.
        frame->marker_in.reset();
        frame->marker_out.reset();
        press(c.key, c.mods);
        ASSERT_TRUE(wait_status(c.status));
    }
    // The speed-ups multiply: 3 s / 2.0 / 1.5 / 1.25 = 0.8 s.
    EXPECT_NEAR(frame->duration.value_or(0), 3.0 / 1.5 / 2.0 / 1.25, 0.05);

    // The noise question comes up from its key too.
    wxTEST_DIALOG(press('2', cs), wxExpectModal<wxMessageDialog>(wxID_YES));
    // Yes picks the mild strength. The menu test answers No and gets the stronger one.
    ASSERT_TRUE(wait_status("Uklanjanje šuma završeno (Blagi). Izmene primenjene."));
}

TEST_F(FxKeysTest, EveryEffectByItsMenuItem) {
    fs::path dir = scratch_dir("fxmenu");
    testing_support::load_and_wait(frame, make_loudness(dir, "m.mp3", -20.0, 3).string());
    // Same order as in the key test, for the same reason. id_boost is the click removal, as its
    // status shows, and the bass boost is id_bassboost.
    const struct {
        int id;
        const char* status;
    } cases[] = {
        {frame->id_boost, "Uklanjanje klikova završeno. Izmene primenjene."},
        {frame->id_bassboost, "Bass boost završen. Izmene primenjene."},
        {frame->id_compress, "Kompresija završena. Izmene primenjene."},
        {frame->id_fadeout, "Postepeno utišavanje završeno. Izmene primenjene."},
        {frame->id_fadein, "Postepeno pojačavanje završeno. Izmene primenjene."},
        {frame->id_normalize, "Normalizacija završena. Izmene primenjene."},
        {frame->id_auto_fix, "Automatska obrada završena. Izmene primenjene."},
        {frame->id_stereo_to_mono, "Stereo u mono završeno. Izmene primenjene."},
        {frame->id_mono_to_stereo, "Mono u stereo završeno. Izmene primenjene."},
        {frame->id_speed_normal, "Brzina vraćena na normalnu. Izmene primenjene."},
        {frame->id_speed200, "Ubrzavanje 2.0x završeno. Izmene primenjene."},
        {frame->id_speed150, "Ubrzavanje 1.5x završeno. Izmene primenjene."},
        {frame->id_speed125, "Ubrzavanje 1.25x završeno. Izmene primenjene."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        frame->marker_in.reset();
        frame->marker_out.reset();
        menu(c.id);
        // Stops at the first failure, since the later effects would run on a file in an unexpected
        // state.
        ASSERT_TRUE(wait_status(c.status));
    }
    wxTEST_DIALOG(menu(frame->id_denoise), wxExpectModal<wxMessageDialog>(wxID_NO));
    ASSERT_TRUE(wait_status("Uklanjanje šuma završeno (Jači). Izmene primenjene."));
}
