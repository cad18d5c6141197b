/*
 * Builds the guide's modal window: a read-only, fixed-pitch text above a close button, both placed
 * by one sizer. The text is fetched from get_help_text() in the constructor, so a dialog opened
 * after a language change shows the new guide. The button and the Escape handlers end the modal
 * loop with wxID_CLOSE, while the focus is kept on the text so that keys go straight to it.
 */
#include "help/help_dialog.hpp"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/wx_text.hpp"
#include "help/help_text.hpp"
#include "i18n/catalogue.hpp"

namespace {
// The focus of a multi-line text lands on its inner text view; that is
// where the screen reader looks for the name.
void name_text_view(wxTextCtrl* text, const std::string& name) {
    GtkWidget* widget = static_cast<GtkWidget*>(text->GetHandle());
    if (widget && GTK_IS_SCROLLED_WINDOW(widget)) widget = gtk_bin_get_child(GTK_BIN(widget));
    if (widget && GTK_IS_WIDGET(widget)) atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}
}  // namespace

HelpDialog::HelpDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxs(t("Pomoć") + " \xE2\x80\x93 " + get_app_name()), wxDefaultPosition,
               wxSize(640, 520), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* panel = new wxPanel(this);
    text = new wxTextCtrl(panel, wxID_ANY, wxs(get_help_text()), wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    text->SetFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE));
    name_text_view(text, t("Pomoć"));
    btn_close = new wxButton(panel, wxID_CLOSE, wxs(t("Zatvori  (Escape)")));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 1, wxALL | wxEXPAND, 8);
    sizer->Add(btn_close, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 8);
    panel->SetSizer(sizer);

    btn_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
    auto escape_closes = [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE) {
            // EndModal is valid only while ShowModal runs, so Escape is ignored in a dialog that
            // is not modal.
            if (IsModal()) EndModal(wxID_CLOSE);
            return;
        }
        // Other keys must be skipped, or the text would never receive its arrow and page keys.
        e.Skip();
    };
    Bind(wxEVT_KEY_DOWN, escape_closes);
    text->Bind(wxEVT_KEY_DOWN, escape_closes);
    SetEscapeId(wxID_CLOSE);

    CentreOnParent();
    // The reading starts at the guide's first line.
    text->SetInsertionPoint(0);
    text->ShowPosition(0);
    text->SetFocus();
    // Showing the dialog sends this event after the constructor has finished, so the focus is set
    // on the text once more; Skip lets the default initialisation run too.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        text->SetFocus();
    });
}
