/*
 * Checks what a newly built main window shows before any file is opened: its labels, size, theme
 * and accessible names. A second test rebuilds the window under other display languages and reads
 * the labels again. Both use the frame supplied by the fixture.
 */
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/accessibility.hpp"
#include "support/harness.hpp"

using namespace testing_support;

TEST_F(FrameTest, StartsWithEmptyDocumentAndSerbianLabels) {
    EXPECT_EQ(label_text(frame->lbl_file), "Nije otvorena nijedna datoteka.");
    EXPECT_EQ(label_text(frame->lbl_duration), "Trajanje: —");
    EXPECT_EQ(label_text(frame->lbl_in), "Početni marker: —");
    EXPECT_EQ(label_text(frame->lbl_out), "Završni marker: —");
    EXPECT_EQ(label_text(frame->lbl_pos), "Pozicija: 00:00:00");
    EXPECT_EQ(label_text(frame->lbl_status), "");
    EXPECT_EQ(label_text(frame->lbl_dnevnik), "Dnevnik događaja:");
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0");
    EXPECT_EQ(frame->gauge->GetValue(), 0);
    // At least the asked width: the bar of fourteen menus may need more.
    EXPECT_GE(frame->GetSize().x, 820);
    EXPECT_EQ(frame->GetSize().y, 620);
    EXPECT_EQ(frame->GetMinSize(), wxSize(520, 260));
    EXPECT_FALSE(frame->duration.has_value());
    EXPECT_EQ(frame->_tema, "tamna");
    EXPECT_EQ(platform::accessible_name(frame->lbl_file), "Nije otvorena nijedna datoteka.");
    // The panel is heard by its description only (the statuses), not by a name.
    EXPECT_EQ(platform::accessible_name(frame->panel), "");
}

TEST_F(FrameTest, LabelsFollowTheDisplayLanguage) {
    const struct {
        const char* code;
        const char* file;
        const char* title;
    } cases[] = {{"en", "No file is open.", "Kelvora 3.0"}, {"de", "Keine Datei geöffnet.", "Kelvora 3.0"}};
    for (const auto& c : cases) {
        // The language is loaded before the new frame is built, because the test expects the
        // labels to be right straight after construction.
        load_language(c.code);
        frame->_zatvaranje = true;
        // Destroying a top-level window only queues its deletion, so the old frame goes while
        // events are pumped below. The new one takes over the fixture's pointer.
        frame->Destroy();
        frame = new MainFrame();
        pump_for(20);
        EXPECT_EQ(label_text(frame->lbl_file), c.file);
        EXPECT_EQ(u8(frame->GetTitle()), c.title);
        // Only a difference from the Serbian text is required here, so the translations may be
        // reworded freely.
        EXPECT_NE(label_text(frame->lbl_in), "Početni marker: —");
        EXPECT_NE(label_text(frame->lbl_dnevnik), "Dnevnik događaja:");
    }
}
