/*
 * Sends key strokes to the window and checks that the commands of the errors and cue points menus
 * follow, then compares the items of both menus. SetUp gives the window the input focus, press
 * sends one key and runs the event loop, and wxTEST_DIALOG answers a dialog that a key opens. The
 * key test is one chain: the error and the cue point marked first are what the later keys list and
 * delete.
 */
#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "annotations/annotation_support.hpp"

using namespace testing_support;
using annot_test::has_tone;
using annot_test::status;
using annot_test::ExpectFolder;
using annot_test::ExpectList;
using annot_test::otvori;

namespace {

class AnnotationKeys : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Simulated keys go to whatever has the focus on the desktop, so the window is raised and
        // focused first. gtk_widget_get_window gives null for a widget not yet realized, hence the
        // condition.
        GtkWidget* w = GTK_WIDGET(frame->GetHandle());
        gtk_window_present(GTK_WINDOW(w));
        if (GdkWindow* gw = gtk_widget_get_window(w)) gdk_window_focus(gw, GDK_CURRENT_TIME);
        frame->panel->SetFocus();
        pump_for(200);
    }
    void press(int key, int mods) {
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        // The key comes back to the program through the event loop, so a check made without
        // pumping could run before the command.
        pump_for(150);
    }
};

TEST_F(AnnotationKeys, TheKeysOfTheErrorsAndCuePointsMenus) {
    auto media = make_media(scratch_dir(), "k.wav", {"sine=duration=8"});
    otvori(frame, media);

    frame->_play_pos = 2.0;
    press('N', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(frame->_greska_start, 2.0);
    frame->_play_pos = 3.0;
    press('M', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(frame->greske, (std::vector<TimeSpan>{{2.0, 3.0}}));

    frame->_play_pos = 5.0;
    press('Q', wxMOD_CONTROL);
    EXPECT_EQ(frame->oznake, (std::vector<double>{5.0}));

    std::vector<std::string> items;
    wxTEST_DIALOG(press('L', wxMOD_CONTROL), ExpectList(-1, wxID_CANCEL, &items));
    EXPECT_EQ(items, std::vector<std::string>{"Greška : 00:00:02 – 00:00:03  (00:00:01)"});
    wxTEST_DIALOG(press(WXK_F9, 0), ExpectList(-1, wxID_CANCEL, &items));
    EXPECT_EQ(items.size(), 1u);
    wxTEST_DIALOG(press('L', wxMOD_CONTROL | wxMOD_SHIFT), ExpectList(-1, wxID_CANCEL, &items));
    EXPECT_EQ(items, std::vector<std::string>{"Oznaka 1: 00:00:05"});
    wxTEST_DIALOG(press('P', wxMOD_ALT | wxMOD_SHIFT), ExpectFolder("", wxID_CANCEL));

    press(WXK_DELETE, wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return frame->greske.empty() && !frame->_obrada_u_toku; }));
    // The error from 2 to 3 s is cut out of 8 s of sound, which leaves 7.
    EXPECT_NEAR(frame->duration.value_or(0), 7.0, 0.1);

    press('M', wxMOD_ALT | wxMOD_SHIFT);
    EXPECT_TRUE(frame->oznake.empty());
    EXPECT_EQ(status(frame), "Sve oznake obrisane.");
}

TEST_F(AnnotationKeys, MenusListTheirItemsInOrder) {
    wxMenuBar* bar = frame->GetMenuBar();
    int greske = bar->FindMenu(wxString::FromUTF8("&Greške"));
    int oznake = bar->FindMenu("&Oznake");
    ASSERT_NE(greske, wxNOT_FOUND);
    // wxNOT_FOUND is -1, so without the check before it a missing first menu would match a second
    // one at position 0.
    ASSERT_EQ(oznake, greske + 1);
    auto labels = [&](int pos) {
        std::vector<std::string> out;
        for (auto* item : bar->GetMenu(pos)->GetMenuItems())
            out.push_back(item->IsSeparator() ? "—" : u8(item->GetItemLabel()));
        return out;
    };
    // In wx a shortcut after a tab is an accelerator of the item; one in square brackets is plain
    // label text, so those keys have to be handled elsewhere.
    EXPECT_EQ(labels(greske), (std::vector<std::string>{"Označi &početak greške  [Ctrl+Shift+N]",
                                                        "Označi &kraj greške  [Ctrl+Shift+M]", "—",
                                                        "&Lista grešaka\tCtrl+L", "—",
                                                        "&Obriši sve greške iz datoteke  [Ctrl+Shift+Del]"}));
    EXPECT_EQ(labels(oznake), (std::vector<std::string>{"&Dodaj oznaku  [Ctrl+Q]", "&Lista oznaka  [Ctrl+Shift+L]",
                                                        "—", "&Podeli po oznakama  [Alt+Shift+P]", "—",
                                                        "&Obriši sve oznake  [Alt+Shift+M]"}));
}

}  // namespace
