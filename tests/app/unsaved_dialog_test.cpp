#include "app/unsaved_dialog.hpp"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/accessibility.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;

// Each answer is one key away: Escape cancels, Alt plus the underlined
// letter saves or drops; the focus starts on Cancel and the text is no stop.
TEST_F(FrameTest, UnsavedQuestionAnswersByOneKeyAndSpeaksItsQuestion) {
    struct Case {
        int key;
        int modifiers;
        int answer;
    } cases[] = {
        {WXK_ESCAPE, wxMOD_NONE, wxID_CANCEL},
        {'N', wxMOD_ALT, wxID_NO},
        {'S', wxMOD_ALT, wxID_YES},
        {WXK_RETURN, wxMOD_NONE, wxID_CANCEL},
    };
    for (const auto& c : cases) {
        UnsavedDialog dlg(frame, "Nesačuvane izmene", "Datoteka ima nesačuvane izmene.");
        EXPECT_EQ(platform::accessible_description(&dlg), "Datoteka ima nesačuvane izmene.");
        EXPECT_FALSE(dlg.pitanje->AcceptsFocusFromKeyboard());
        wxWindow* focus_at_start = nullptr;
        int rc = show_and_press(dlg, [&](wxUIActionSimulator& sim) {
            focus_at_start = wxWindow::FindFocus();
            sim.Char(c.key, c.modifiers);
        });
        EXPECT_EQ(focus_at_start, dlg.btn_otkazi);
        EXPECT_EQ(rc, c.answer) << c.key;
    }
}
