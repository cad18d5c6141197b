#pragma once
// The user guide in a read-only text window: the screen reader starts
// reading it at its first line, Escape closes it.
#include <wx/dialog.h>

class wxTextCtrl;
class wxButton;

class HelpDialog : public wxDialog {
public:
    explicit HelpDialog(wxWindow* parent);

    wxTextCtrl* text = nullptr;
    wxButton* btn_close = nullptr;
};
