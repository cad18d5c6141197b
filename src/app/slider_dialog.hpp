#pragma once
// A modal dialog that asks for one value with a slider: prompt lines, the
// slider, a read-only field that repeats the chosen value in words, and a
// coloured OK button beside a grey Cancel button. The words are also made
// the slider's accessible name at every move, so the screen reader speaks
// each new value. Enter accepts, Escape cancels.
#include <wx/colour.h>
#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class wxSlider;
class wxTextCtrl;
class wxButton;

struct SliderDialogSetup {
    std::string title;
    wxSize size;
    std::vector<std::string> prompts;  // static texts above the slider
    std::string slider_name;           // accessible name before the first move
    int min = 1, max = 100, value = 1, line_step = 1, page_step = 10;
    std::string field_text;  // the field's text before the first move
    // The field's text and the slider's accessible name for a value.
    std::function<std::string(int)> value_text;
    std::string ok_label;
    wxColour ok_colour;
    std::string cancel_label;
};

class SliderDialog : public wxDialog {
public:
    SliderDialog(wxWindow* parent, const SliderDialogSetup& setup);

    int value() const;
    // Moves the slider as the user would (the field and the name follow).
    void set_value(int v);
    int ShowModal() override;

    // The GTK scale inside the slider: the widget that holds the focus and
    // whose name the screen reader speaks.
    std::string spoken_name() const;
    std::string field_value() const;

    wxSlider* slider = nullptr;
    wxTextCtrl* field = nullptr;
    wxButton* ok = nullptr;
    wxButton* cancel = nullptr;

private:
    void _moved();
    std::function<std::string(int)> _value_text;
};
