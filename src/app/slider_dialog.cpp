/*
 * A modal dialog for choosing a whole number with a slider, with the value also given as text for
 * the eye and for a screen reader. Moves by the user and calls to set_value both end in _moved,
 * which puts one text into the read-only field and the slider's accessible name. Until the first
 * of these, both show what the setup gave.
 */
#include "app/slider_dialog.hpp"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/accessibility.hpp"

SliderDialog::SliderDialog(wxWindow* parent, const SliderDialogSetup& setup)
    : wxDialog(parent, wxID_ANY, wxs(setup.title), wxDefaultPosition, setup.size, wxDEFAULT_DIALOG_STYLE),
      _value_text(setup.value_text) {
    SetFont(wxFont(18, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    std::string prompt_all;
    for (size_t i = 0; i < setup.prompts.size(); ++i) {
        sizer->Add(new wxStaticText(this, wxID_ANY, wxs(setup.prompts[i])), 0, i == 0 ? wxALL : wxLEFT, 10);
        prompt_all += (prompt_all.empty() ? "" : " ") + setup.prompts[i];
    }
    slider = new wxSlider(this, wxID_ANY, setup.value, setup.min, setup.max, wxDefaultPosition, wxDefaultSize,
                          wxSL_HORIZONTAL | wxSL_LABELS);
    slider->SetLineSize(setup.line_step);
    slider->SetPageSize(setup.page_step);
    sizer->Add(slider, 0, wxEXPAND | wxALL, 8);
    field = new wxTextCtrl(this, wxID_ANY, wxs(setup.field_text), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    platform::set_accessible_name(field, t("Odabrana vrednost"));
    sizer->Add(field, 0, wxEXPAND | wxLEFT | wxBOTTOM, 10);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    ok = new wxButton(this, wxID_OK, wxs(setup.ok_label));
    ok->SetBackgroundColour(setup.ok_colour);
    ok->SetForegroundColour(*wxWHITE);
    ok->SetDefault();
    cancel = new wxButton(this, wxID_CANCEL, wxs(setup.cancel_label));
    cancel->SetBackgroundColour(wxColour(80, 80, 80));
    cancel->SetForegroundColour(*wxWHITE);
    row->Add(ok, 0, wxRIGHT, 10);
    row->Add(cancel, 0);
    sizer->Add(row, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizer(sizer);
    Layout();
    Centre();

    // May be null, in which case the dialog works without the spoken name.
    if (AtkObject* a = platform::scale_accessible(slider)) {
        atk_object_set_name(a, setup.slider_name.c_str());
        // Heard after the name when the dialog opens: what the value is for.
        atk_object_set_description(a, prompt_all.c_str());
    }
    slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { _moved(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Enter accepts from the slider too (a scale does not activate the
        // default button by itself).
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
            // On the Cancel button Enter is passed on, so that it presses that button instead of
            // accepting. Elsewhere the key is consumed here.
            if (FindFocus() != cancel) {
                EndDialog(wxID_OK);
                return;
            }
        }
        e.Skip();
    });
}

int SliderDialog::value() const { return slider->GetValue(); }

void SliderDialog::set_value(int v) {
    slider->SetValue(v);
    // wxSlider::SetValue sends no event, so the text has to be refreshed by hand.
    _moved();
}

void SliderDialog::_moved() {
    // Without a text function from the setup, the plain number is shown.
    const std::string text = _value_text ? _value_text(slider->GetValue()) : std::to_string(slider->GetValue());
    // ChangeValue, unlike SetValue, sends no text event.
    field->ChangeValue(wxs(text));
    if (AtkObject* a = platform::scale_accessible(slider)) atk_object_set_name(a, text.c_str());
}

// Reads the name back from the accessible object itself, so it gives what a screen reader would
// get; empty when there is no object or no name.
std::string SliderDialog::spoken_name() const {
    AtkObject* a = platform::scale_accessible(slider);
    const char* s = a ? atk_object_get_name(a) : nullptr;
    return s ? s : "";
}

std::string SliderDialog::field_value() const { return u8(field->GetValue()); }

// The call is queued before ShowModal blocks and runs from the dialog's own event loop.
int SliderDialog::ShowModal() {
    // The slider has the keys (and the screen reader's attention) once the
    // dialog is up, also where no window manager activates it.
    CallAfter([this] {
        // The dialog may already be closed when the queued call runs.
        if (!IsShown()) return;
        Raise();
        slider->SetFocus();
    });
    return wxDialog::ShowModal();
}
