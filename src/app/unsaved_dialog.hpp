#pragma once
// The question before unsaved changes are dropped. A plain dialog instead of
// the stock message box: the stock one makes its text a Tab stop and gives
// its buttons no mnemonics, so "don't save" was three Tabs away. Here the
// screen reader says the title and the question once when it opens, Tab
// moves between the three buttons only, and Alt plus the underlined letter
// answers at once. Escape cancels.
#include <wx/dialog.h>

#include <string>

class wxButton;
class wxStaticText;

class UnsavedDialog : public wxDialog {
public:
    // wxID_YES (save), wxID_NO (don't save) or wxID_CANCEL from ShowModal.
    UnsavedDialog(wxWindow* parent, const std::string& title, const std::string& question);
    // The same question with other answers (the same three ids); the focus
    // starts on the first answer when `prvi_podrazumevan`.
    UnsavedDialog(wxWindow* parent, const std::string& title, const std::string& question,
                  const std::string& da, const std::string& ne, const std::string& otkazi, bool prvi_podrazumevan);

    wxStaticText* pitanje = nullptr;
    wxButton* btn_sacuvaj = nullptr;
    wxButton* btn_nemoj = nullptr;
    wxButton* btn_otkazi = nullptr;
};
