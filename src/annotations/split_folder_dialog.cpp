/*
 * Asks for a folder in a modal dialog with a text field and a browse button. The constructor
 * builds the controls, the button opens a folder chooser whose pick replaces the field's text, and
 * fascikla() reads that text back. The field is the only place the choice is kept, and nothing
 * here requires the folder to exist before OK.
 */
#include "annotations/split_folder_dialog.hpp"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/accessibility.hpp"

namespace {

// An empty path and a failed lookup both give false; the error_code overload reports a filesystem
// error without throwing.
bool je_fascikla(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

std::string bez_razmaka(const std::string& s) {
    auto from = s.find_first_not_of(" \t\r\n\v\f");
    // Blank text has no first character to keep, and substr would throw on npos.
    if (from == std::string::npos) return "";
    auto to = s.find_last_not_of(" \t\r\n\v\f");
    // Inner blanks stay: for "  /a b " from is 2 and to is 5, so four characters, "/a b", remain.
    return s.substr(from, to - from + 1);
}

}  // namespace

SplitFolderDialog::SplitFolderDialog(wxWindow* parent, const std::string& sacuvana,
                                     const std::string& podrazumevana)
    : wxDialog(parent, wxID_ANY, wxs(t("Fascikla za podeljene datoteke"))), _podrazumevana(podrazumevana) {
    if (parent) SetFont(parent->GetFont());
    auto* oznaka = new wxStaticText(this, wxID_ANY, wxs(t("Putanja fascikle:")));
    polje = new wxTextCtrl(this, wxID_ANY, wxs(sacuvana), wxDefaultPosition, wxSize(460, -1));
    platform::set_accessible_name(polje, t("Putanja fascikle:"));
    btn_pretrazi = new wxButton(this, wxID_ANY, wxs(t("Pretraži…")));

    auto* red = new wxBoxSizer(wxHORIZONTAL);
    red->Add(oznaka, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    red->Add(polje, 1, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    red->Add(btn_pretrazi, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);

    auto* dugmad = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, wxs(t("U redu")));
    ok->SetDefault();
    dugmad->AddButton(ok);
    dugmad->AddButton(new wxButton(this, wxID_CANCEL, wxs(t("Otkaži"))));
    dugmad->Realize();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(red, 0, wxEXPAND | wxALL, 6);
    sizer->Add(dugmad, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(sizer);
    CentreOnParent();
    polje->SetFocus();

    btn_pretrazi->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { _pretrazi(); });
}

std::string SplitFolderDialog::fascikla() const { return bez_razmaka(u8(polje->GetValue())); }

int SplitFolderDialog::ShowModal() {
    // The field has the keys (and the screen reader's attention) once the
    // dialog is up, also where no window manager activates it.
    CallAfter([this] {
        // This runs later from the event queue, when the dialog may already be closed.
        if (!IsShown()) return;
        Raise();
        polje->SetFocus();
    });
    return wxDialog::ShowModal();
}

void SplitFolderDialog::_pretrazi() {
    std::string upisana = fascikla();
    std::string pocetak = je_fascikla(upisana) ? upisana : _podrazumevana;
    wxDirDialog izbor(this, wxs(t("Odaberi fasciklu")), wxs(pocetak));
    // Cancelling the chooser leaves the typed text as it was.
    if (izbor.ShowModal() == wxID_OK) polje->SetValue(izbor.GetPath());
    polje->SetFocus();
}
