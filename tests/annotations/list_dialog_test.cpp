/*
 * Tests the list dialog by itself: selection, keys, and what assistive technology is told about
 * it. Some tests call its methods directly, others show it modally through show_and_press and send
 * real key events, so focus and the default button matter. The selected index is remembered by the
 * dialog and outlives both replaced items and repeated showing. The accessibility tests read the
 * ATK objects behind the GTK widgets, which exist in this same process.
 */
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/uiaction.h>

#include "annotations/list_dialog.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/accessibility.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {

// The seconds are one digit after a fixed zero, so the labels look like real times for n up to 9.
std::vector<std::string> items(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("Oznaka " + std::to_string(i) + ": 00:00:0" + std::to_string(i));
    return out;
}

TEST_F(FrameTest, ListDialogSelectsTheFirstItemAndKeepsTheSelectionAcrossNewItems) {
    ListDialog dlg(frame, "Lista oznaka", items(5));
    EXPECT_EQ(u8(dlg.GetTitle()), "Lista oznaka");
    EXPECT_EQ(dlg.lista->GetSelection(), 0);
    EXPECT_EQ(u8(dlg.btn_pusti->GetLabel()), "Pusti [Enter]");
    EXPECT_EQ(dlg.btn_obrisi->GetId(), wxID_NO);
    EXPECT_EQ(dlg.btn_zatvori->GetId(), wxID_CANCEL);
    EXPECT_EQ(dlg.GetDefaultItem(), dlg.btn_pusti) << "Enter must play";

    dlg.lista->SetSelection(2);
    EXPECT_EQ(dlg.GetSelection(), 2);
    // Deleting the third of five: the selection stays on the new third item.
    dlg.SetItems(items(4));
    EXPECT_EQ(dlg.lista->GetSelection(), 2);
    // The list losing its selection never means "nothing selected".
    dlg.lista->SetSelection(wxNOT_FOUND);
    EXPECT_EQ(dlg.GetSelection(), 2);
    // Fewer items than the remembered index: the new last item.
    dlg.SetItems(items(2));
    // The remembered index 2 no longer exists among two items, so it is brought down to 1, in the
    // control and in the dialog's own value alike.
    EXPECT_EQ(dlg.lista->GetSelection(), 1);
    EXPECT_EQ(dlg.GetSelection(), 1);
    // An empty list must be accepted too, although there is no last item to fall back on.
    dlg.SetItems({});
    EXPECT_EQ(dlg.lista->GetCount(), 0u);
}

TEST_F(FrameTest, ListDialogKeysPlayDeleteAndClose) {
    ListDialog dlg(frame, "Lista grešaka", items(3));
    // Down moves from item 0 to 1. No `na_pusti` handler is set here, so Enter ends the dialog
    // with wxID_OK.
    EXPECT_EQ(show_and_press(dlg, [](wxUIActionSimulator& s) {
                  s.Char(WXK_DOWN);
                  s.Char(WXK_RETURN);
              }),
              wxID_OK);
    EXPECT_EQ(dlg.GetSelection(), 1);

    // The same dialog is shown again; the selection is remembered.
    EXPECT_EQ(dlg.lista->GetSelection(), 1);
    // Shown again, the list has the keys: Down moves on from the remembered
    // item, and the Enter before does not play a second time.
    EXPECT_EQ(show_and_press(dlg, [](wxUIActionSimulator& s) {
                  s.Char(WXK_DOWN);
                  // Alt+O is the mnemonic of the delete button, whose id wxID_NO becomes the
                  // result.
                  s.Char('o', wxMOD_ALT);
              }),
              wxID_NO);
    EXPECT_EQ(dlg.GetSelection(), 2);

    EXPECT_EQ(show_and_press(dlg, [](wxUIActionSimulator& s) { s.Char(WXK_ESCAPE); }), wxID_CANCEL);
}

TEST_F(FrameTest, ListDialogPlaysAndStopsWithoutClosing) {
    ListDialog dlg(frame, "Lista grešaka", items(3));
    std::vector<int> played;
    // With this handler set, Enter calls it with the selected index and the dialog stays open. The
    // dialog does not tell playing from stopping: it reports index 1 both times, and Escape is
    // what finally closes it.
    dlg.na_pusti = [&](int i) { played.push_back(i); };
    EXPECT_EQ(show_and_press(dlg, [](wxUIActionSimulator& s) {
                  s.Char(WXK_DOWN);
                  s.Char(WXK_RETURN);
                  pump_for(400);
                  s.Char(WXK_RETURN);
                  pump_for(400);
                  s.Char(WXK_ESCAPE);
              }),
              wxID_CANCEL);
    EXPECT_EQ(played, (std::vector<int>{1, 1})) << "Enter plays and Enter again stops, the dialog stays up";
}

TEST_F(FrameTest, ListDialogItemsAreWhatTheScreenReaderReads) {
    std::vector<std::string> texts{"Greška : 00:00:01 – 00:00:02  (00:00:01)", "Greška : 00:00:05 – 00:00:09  (00:00:04)"};
    ListDialog dlg(frame, "Lista grešaka", texts);
    dlg.Show();
    pump_for(100);
    EXPECT_EQ(platform::accessible_name(dlg.lista), "Lista grešaka");
    // GTK's list box is a tree view: each row is an accessible cell named by its text.
    AtkObject* list = gtk_widget_get_accessible(GTK_WIDGET(dlg.lista->GetHandle()));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    // A std::function, because the lambda has to call itself through the captured name.
    std::function<void(AtkObject*)> walk = [&](AtkObject* o) {
        int n = atk_object_get_n_accessible_children(o);
        for (int i = 0; i < n; ++i) {
            AtkObject* child = atk_object_ref_accessible_child(o, i);
            if (!child) continue;
            const char* name = atk_object_get_name(child);
            // Only cells with a name count, which leaves out containers and headers. The text is
            // copied into a std::string, so it stays valid after the child is released.
            if (name && *name && atk_object_get_role(child) == ATK_ROLE_TABLE_CELL) names.push_back(name);
            walk(child);
            // atk_object_ref_accessible_child hands over a reference, which must be given back
            // after the child's own subtree has been walked.
            g_object_unref(child);
        }
    };
    walk(list);
    EXPECT_EQ(names, texts);
    dlg.Hide();
}

TEST_F(FrameTest, ListDialogSaysWhatHappenedWhileItWasHidden) {
    ListDialog dlg(frame, "Lista grešaka", items(2));
    // Announced before the dialog is shown, so the message has to be held until there is a focused
    // row to carry it.
    dlg.najavi("Greška obrisana. Grešaka: 2");
    std::string said;
    show_and_press(dlg, [&](wxUIActionSimulator&) {
        pump_for(800);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dlg.GetHandle()));
        // A failed ASSERT inside the lambda just leaves the lambda; `said` then stays empty and
        // the final comparison fails as well.
        ASSERT_NE(focus, nullptr);
        AtkObject* row = atk_selection_ref_selection(ATK_SELECTION(gtk_widget_get_accessible(focus)), 0);
        ASSERT_NE(row, nullptr);
        const char* d = atk_object_get_description(row);
        // The description may be null, which a std::string cannot be built from.
        said = d ? d : "";
        g_object_unref(row);
    });
    EXPECT_EQ(said, "Greška obrisana. Grešaka: 2") << "the selected row, where the screen reader is, carries the message";
}

}  // namespace
