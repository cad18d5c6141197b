#include "app/main_frame.hpp"

#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/config.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/accessibility.hpp"
#include "platform/tone.hpp"

namespace {
// The panel itself takes the focus (a plain wxPanel hands it on to its first
// focusable child, the log): the screen reader reads the panel's name and the
// status description from here after every command.
class MainPanel : public wxPanel {
public:
    using wxPanel::wxPanel;
    void SetFocus() override { SetFocusIgnoringChildren(); }
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
    // wx withdraws a container's own focusability once it has focusable
    // children; this panel keeps it.
    void SetCanFocus(bool) override { wxPanel::SetCanFocus(true); }
};
}  // namespace

MainFrame::MainFrame() : wxFrame(nullptr, wxID_ANY, wxs(get_app_name()), wxDefaultPosition, wxSize(720, 340)) {
    _cfg = ucitaj_config();
    platform::prepare_tones();
    _tema = _cfg.get("Podesavanja", "tema").value_or("tamna");
    _vreme_kao_sat = _cfg.get("Podesavanja", "govor_vremena").value_or("") == "sat";
    _build_menu();
    _build_panel();
    _bind_keys();
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        _zapisi_sesiju_ako_treba();
    });
    if (_tema == "tamna") {
        if (_item_tema_tamna) _item_tema_tamna->Check(true);
    } else if (_item_tema_svetla) {
        _item_tema_svetla->Check(true);
    }
    SetMinSize(wxSize(520, 260));
    Centre();
    Show();
}

MainFrame::~MainFrame() {
    _alive.reset();
    _play_timer.Stop();
}

void MainFrame::_build_panel() {
    panel = new MainPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxWANTS_CHARS);
    // The panel holds the focus and speaks through its description: when the
    // focus comes back from a menu or dialog the listener hears the new
    // status, not the panel's name again. The empty description lets later
    // descriptions (the spoken statuses) be announced.
    platform::present_by_description_only(panel);
    // Orca names the window every time it becomes active again, after each
    // dialog and menu: the program's name is enough there. The title on the
    // screen keeps the file's name, and F11 says it.
    platform::set_accessible_name(this, get_app_name());
    platform::set_accessible_description(panel, "");
    // What was said stays said: a menu or dialog that takes the focus away
    // must not bring the last status back when the focus returns.
    panel->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        platform::forget_spoken(panel);
        e.Skip();
    });
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
        platform::forget_spoken(panel);
        e.Skip();
    });

    wxFont big(wxFontInfo(18).Family(wxFONTFAMILY_DEFAULT));
    auto label = [&](const std::string& text) {
        auto* l = new wxStaticText(panel, wxID_ANY, wxs(text));
        l->SetFont(big);
        // An explicit name from the start, also when empty: ATK announces a
        // later name change only when a name was set before.
        platform::set_accessible_name(l, text);
        return l;
    };
    lbl_file = label(t("Nije otvorena nijedna datoteka."));
    lbl_duration = label(t("Trajanje: —"));
    lbl_in = label(t("Početni marker: —"));
    lbl_out = label(t("Završni marker: —"));
    lbl_pos = label(t("Pozicija: 00:00:00"));
    lbl_status = label("");
    gauge = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 22));
    gauge->SetValue(0);
    platform::silence_progress_bar(gauge);
    lbl_progress = label("");
    txt_log = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL);
    txt_log->SetMinSize(wxSize(-1, 120));
    txt_log->SetFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE));
    lbl_dnevnik = new wxStaticText(panel, wxID_ANY, wxs(t("Dnevnik događaja:")));
    platform::set_accessible_name(lbl_dnevnik, t("Dnevnik događaja:"));
    platform::set_accessible_name(txt_log, t("Dnevnik događaja"));
    platform::set_inner_accessible_name(txt_log, t("Dnevnik događaja"));
    // The labels are there to be looked at or reviewed; a return of the focus
    // to the panel must not read them all again.
    for (wxWindow* l : {lbl_file, lbl_duration, lbl_in, lbl_out, lbl_pos, lbl_status, lbl_progress, lbl_dnevnik})
        platform::keep_out_of_panel_reading(l, panel);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(lbl_file, 0, wxALL | wxEXPAND, 6);
    sizer->Add(lbl_duration, 0, wxALL | wxEXPAND, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(lbl_in, 1, wxALL, 6);
    row->Add(lbl_out, 1, wxALL, 6);
    sizer->Add(row, 0, wxEXPAND);
    sizer->Add(lbl_pos, 0, wxLEFT | wxTOP, 8);
    sizer->Add(lbl_status, 0, wxALL | wxEXPAND, 8);
    sizer->Add(lbl_progress, 0, wxLEFT, 8);
    sizer->Add(gauge, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 8);
    sizer->Add(lbl_dnevnik, 0, wxLEFT, 8);
    sizer->Add(txt_log, 1, wxALL | wxEXPAND, 6);
    panel->SetSizer(sizer);
    SetSize(wxSize(820, 620));

    _play_timer.SetOwner(this);
}
