#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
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
    EXPECT_EQ(frame->GetSize(), wxSize(820, 620));
    EXPECT_EQ(frame->GetMinSize(), wxSize(520, 260));
    EXPECT_FALSE(frame->duration.has_value());
    EXPECT_EQ(frame->_tema, "tamna");
    EXPECT_EQ(platform::accessible_name(frame->lbl_file), "Nije otvorena nijedna datoteka.");
    EXPECT_EQ(platform::accessible_name(frame->panel), "Kelvora 3.0");
}
