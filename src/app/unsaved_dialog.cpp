#include "app/unsaved_dialog.hpp"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/accessibility.hpp"

UnsavedDialog::UnsavedDialog(wxWindow* parent, const std::string& title, const std::string& question)
    : UnsavedDialog(parent, title, question, t("&Sačuvaj izmene"), t("&Nemoj sačuvati izmene"), t("&Otkaži"), false) {}

UnsavedDialog::UnsavedDialog(wxWindow* parent, const std::string& title, const std::string& question,
                             const std::string& da, const std::string& ne, const std::string& otkazi,
                             bool prvi_podrazumevan)
    : wxDialog(parent, wxID_ANY, wxs(title)) {
    pitanje = new wxStaticText(this, wxID_ANY, wxs(question));
    btn_sacuvaj = new wxButton(this, wxID_YES, wxs(da));
    btn_nemoj = new wxButton(this, wxID_NO, wxs(ne));
    btn_otkazi = new wxButton(this, wxID_CANCEL, wxs(otkazi));
    for (wxButton* b : {btn_sacuvaj, btn_nemoj}) {
        b->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { EndModal(e.GetId()); });
    }
    SetEscapeId(wxID_CANCEL);
    // Nothing is lost by a stray Enter: the focus starts on Cancel (or on
    // an answer that loses nothing).
    wxButton* prvi = prvi_podrazumevan ? btn_sacuvaj : btn_otkazi;
    prvi->SetDefault();
    prvi->SetFocus();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {btn_sacuvaj, btn_nemoj, btn_otkazi}) buttons->Add(b, 0, wxALL, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(pitanje, 0, wxALL, 12);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 6);
    SetSizerAndFit(sizer);
    // The question is the dialog's description: read once with the title,
    // and not again as a loose label.
    platform::set_accessible_description(this, question);
    platform::keep_out_of_panel_reading(pitanje, this);
    CentreOnParent();
}
