#pragma once
// "Uvećaj označeno": the zoom factor chosen on a slider from 1.10 to 3.00.
// The chosen value is spoken as it changes: it becomes the slider's
// accessible name and the text of the read-only field below it.
#include <wx/dialog.h>

#include <string>

class wxSlider;
class wxTextCtrl;

class ZoomDialog : public wxDialog {
public:
    // `od`, `do_`: the markers as HH:MM:SS.
    ZoomDialog(wxWindow* parent, const std::string& od, const std::string& do_);

    int vrednost() const;         // 110..300
    double faktor() const;        // vrednost() / 100
    void postavi(int vrednost);   // moves the slider as a user would (tests)
    int ShowModal() override;

    wxSlider* slider = nullptr;
    wxTextCtrl* polje = nullptr;

private:
    void _osvezi();
};
