/*
 * A modal dialog in which a slider chooses the zoom factor. The slider holds the value as whole
 * hundredths and is the only place it is kept; the factor is worked out from it on request. A move
 * by the user or a call to postavi ends in _osvezi, which brings the read-only field and the
 * slider's accessible name in line with the position. The caller shows the dialog and reads
 * faktor() only after wxID_OK, while the object still exists.
 */
#include "video/zoom_dialog.hpp"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "platform/accessibility.hpp"
#include "video/video_recipes.hpp"

namespace {

// The button belongs to its parent window, which deletes it; the returned pointer is only for
// layout and further setup.
wxButton* colored_button(wxWindow* parent, int id, const std::string& label, const wxColour& bg) {
    auto* b = new wxButton(parent, id, wxs(label));
    b->SetBackgroundColour(bg);
    b->SetForegroundColour(*wxWHITE);
    return b;
}

}  // namespace

ZoomDialog::ZoomDialog(wxWindow* parent, const std::string& od, const std::string& do_)
    : wxDialog(parent, wxID_ANY, wxs(t("Uvećaj označeno")), wxDefaultPosition, wxSize(460, 280)) {
    SetFont(wxFont(18, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxs(fmt(t("Od: {0}  Do: {1}"), od, do_))), 0, wxALL, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxs(t("Stepen uvećanja (zoom), od 1.10 do 3.00:"))), 0, wxLEFT, 10);
    // The field and the accessible name below start with a written "1.50", because _osvezi does
    // not run during construction. A change of ZOOM_DEFAULT must be carried into both texts.
    slider = new wxSlider(this, wxID_ANY, video::ZOOM_DEFAULT, video::ZOOM_MIN, video::ZOOM_MAX, wxDefaultPosition,
                          wxDefaultSize, wxSL_HORIZONTAL | wxSL_LABELS);
    // One slider unit is 0.01x, so a line step changes the factor by 0.01 and a page step by 0.10.
    slider->SetLineSize(1);
    slider->SetPageSize(10);
    sizer->Add(slider, 0, wxEXPAND | wxALL, 8);
    // Not translated: the same in every language.
    polje = new wxTextCtrl(this, wxID_ANY, "Odabrano: 1.50x", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    platform::set_accessible_name(polje, t("Odabrana vrednost"));
    sizer->Add(polje, 0, wxEXPAND | wxLEFT | wxBOTTOM, 10);
    auto* red = new wxBoxSizer(wxHORIZONTAL);
    // The standard identifiers wxID_OK and wxID_CANCEL let wxDialog close itself with the matching
    // result, so no click handlers are needed.
    auto* ok = colored_button(this, wxID_OK, t("Uvećaj"), wxColour(0, 120, 215));
    ok->SetDefault();
    red->Add(ok, 0, wxRIGHT, 10);
    red->Add(colored_button(this, wxID_CANCEL, t("Otkaži"), wxColour(80, 80, 80)));
    sizer->Add(red, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizer(sizer);
    Layout();
    CentreOnParent();
    platform::set_accessible_name(slider, t("Stepen uvećanja 1.50x"));
    slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { _osvezi(); });
}

int ZoomDialog::vrednost() const { return slider->GetValue(); }

double ZoomDialog::faktor() const { return vrednost() / 100.0; }

void ZoomDialog::postavi(int v) {
    // SetValue sends no slider event, so the texts have to be refreshed by hand.
    slider->SetValue(v);
    _osvezi();
}

void ZoomDialog::_osvezi() {
    // At position 175 faktor() gives 1.75 and the text reads "Uvećanje: 1.75x" before translation.
    // The same string goes to the field and to the slider's name, so a screen reader on the slider
    // gets the factor, not the raw 175.
    const std::string text = fmt(t("Uvećanje: {0}x"), video::zoom_text(faktor()));
    polje->SetValue(wxs(text));
    platform::set_accessible_name(slider, text);
}

int ZoomDialog::ShowModal() {
    // ShowModal blocks until the dialog closes, so the focus call is queued beforehand and runs
    // inside the modal loop. The IsShown test covers a dialog that is not on screen when the
    // queued call arrives.
    CallAfter([this] {
        if (!IsShown()) return;
        Raise();
        slider->SetFocus();
    });
    return wxDialog::ShowModal();
}
