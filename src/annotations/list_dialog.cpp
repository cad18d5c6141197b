#include "annotations/list_dialog.hpp"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <algorithm>

#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/accessibility.hpp"

ListDialog::ListDialog(wxWindow* parent, const std::string& title, const std::vector<std::string>& items)
    : wxDialog(parent, wxID_ANY, wxs(title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    lista = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(460, 260), 0, nullptr, wxLB_SINGLE);
    // The list is what the screen reader lands on; its items speak their own
    // text (a list box row's text is its accessible name).
    platform::set_accessible_name(lista, title);

    btn_pusti = new wxButton(this, wxID_OK, wxs(t("Pusti [Enter]")));
    btn_obrisi = new wxButton(this, wxID_NO, wxs(t("&Obriši [Alt+O]")));
    btn_zatvori = new wxButton(this, wxID_CANCEL, wxs(t("Zatvori [Escape]")));
    btn_pusti->SetDefault();
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_CANCEL);

    auto* dugmad = new wxBoxSizer(wxHORIZONTAL);
    for (auto* b : {btn_pusti, btn_obrisi, btn_zatvori}) dugmad->Add(b, 1, wxALL | wxEXPAND, 4);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(lista, 1, wxALL | wxEXPAND, 8);
    sizer->Add(dugmad, 0, wxEXPAND);
    SetSizerAndFit(sizer);

    btn_obrisi->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { _zavrsi(wxID_NO); });
    btn_pusti->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!na_pusti) {
            _zavrsi(wxID_OK);
            return;
        }
        _zapamti();
        na_pusti(_last_sel);
    });
    // Enter in the list reaches "Pusti" as the default button (a quarter of a
    // second later on GTK); the row activation must not play a second time.
    lista->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { _zapamti(); });
    lista->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        e.Skip();
        CallAfter([this] { _zapamti(); });
    });

    _najava_timer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (IsShown() && !_najava.empty()) _izgovori(_najava);
        _najava.clear();
    });

    SetItems(items);
    if (!items.empty()) {
        _last_sel = 0;
        lista->SetSelection(0);
    }
    CentreOnParent();
    lista->SetFocus();
}

void ListDialog::najavi(const std::string& text) { _najava = text; }

void ListDialog::_izgovori(const std::string& text) {
    // The list's row view inside the dialog holds the focus. (The status line's own
    // speech may have gone to the main window while the dialog was hidden.)
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(GetHandle()));
    AtkObject* target = gtk_widget_get_accessible(focus ? focus : GTK_WIDGET(lista->GetHandle()));
    if (!target) return;
    // The screen reader follows the selected row (the view's active
    // descendant), so the message goes there when there is one.
    AtkObject* row = nullptr;
    if (ATK_IS_SELECTION(target)) row = atk_selection_ref_selection(ATK_SELECTION(target), 0);
    AtkObject* where = row ? row : target;
    if (!atk_object_get_description(where)) atk_object_set_description(where, "");
    atk_object_set_description(where, text.c_str());
    if (row) g_object_unref(row);
}

void ListDialog::_zavrsi(int rc) {
    _zapamti();
    if (IsModal()) EndModal(rc);
}

void ListDialog::_zapamti() {
    int sel = lista->GetSelection();
    if (sel != wxNOT_FOUND) _last_sel = sel;
}

int ListDialog::GetSelection() {
    _zapamti();
    return _last_sel;
}

void ListDialog::SetItems(const std::vector<std::string>& items) {
    wxArrayString arr;
    for (const auto& s : items) arr.Add(wxs(s));
    lista->Set(arr);
    if (items.empty()) return;
    _last_sel = std::clamp(_last_sel, 0, static_cast<int>(items.size()) - 1);
    lista->SetSelection(_last_sel);
}

int ListDialog::ShowModal() {
    // Once the dialog is up again: the keyboard (and the screen reader) go
    // back to the list, not to the button that was pressed last.
    const bool ponovo = _prikazan;
    _prikazan = true;
    CallAfter([this, ponovo] {
        if (!IsShown()) return;
        // Raising a dialog that just opened would make the screen reader read
        // it twice; a dialog shown again needs it.
        if (ponovo) Raise();
        lista->SetFocus();
        // What happened while the dialog was hidden (a delete) is said once
        // the list is back and the screen reader has followed the focus
        // there: the focused list's description is what it reads.
        if (!_najava.empty()) _najava_timer.StartOnce(500);
    });
    return wxDialog::ShowModal();
}
