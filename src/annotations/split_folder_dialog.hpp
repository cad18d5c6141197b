#pragma once
// "Fascikla za podeljene datoteke": where the parts of a split go. A typed
// path, or one chosen with "Pretraži…".
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;
class wxButton;

class SplitFolderDialog : public wxDialog {
public:
    // `sacuvana`: the folder saved last (the field's first text, may be empty);
    // `podrazumevana`: where the folder chooser starts when the field names no
    // existing folder.
    SplitFolderDialog(wxWindow* parent, const std::string& sacuvana, const std::string& podrazumevana);

    // The field's text without surrounding blanks.
    std::string fascikla() const;
    int ShowModal() override;

    wxTextCtrl* polje = nullptr;
    wxButton* btn_pretrazi = nullptr;

private:
    void _pretrazi();
    std::string _podrazumevana;
};
