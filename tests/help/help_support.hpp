#pragma once
// A real main window driven by real key presses, with everything it speaks
// recorded (shared by the help and language tests).
#include <gtk/gtk.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "app/main_frame.hpp"
#include "platform/accessibility.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

namespace help_testing {

inline std::vector<std::string>& spoken() {
    static std::vector<std::string> list;
    return list;
}
inline void observe(const std::string& text) { spoken().push_back(text); }

// Under Xvfb there is no window manager: hand the keyboard over.
inline void present(wxWindow* w) {
    testing_support::focus_top_level(w);
    testing_support::pump_for(150);
}

class KeyFrameTest : public testing_support::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        platform::set_speech_observer(&observe);
        focus();
    }
    void TearDown() override {
        platform::set_speech_observer(nullptr);
        FrameTest::TearDown();
    }
    void focus() {
        present(frame);
        frame->panel->SetFocus();
        testing_support::pump_for(100);
    }
    // Presses a key and returns what was spoken because of it (waiting up
    // to `wait_ms` for the first utterance).
    std::vector<std::string> press(int key, int mods = wxMOD_NONE, int wait_ms = 1500) {
        spoken().clear();
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        testing_support::pump_until([] { return !spoken().empty(); }, std::chrono::milliseconds(wait_ms));
        testing_support::pump_for(150);
        return spoken();
    }
};

}  // namespace help_testing
