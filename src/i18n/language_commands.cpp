// Switching the display language while the editor runs: the choice is saved
// at once and the window is relabelled in place (identifiers, bindings, the
// accelerator table and the key hook stay as they are).
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/start_language.hpp"
#include "i18n/text_format.hpp"
#include "media/texts.hpp"
#include "platform/accessibility.hpp"

void MainFrame::on_izaberi_jezik(wxCommandEvent&) {
    _ton(880, 100);
    wxArrayString names;
    int selected = 0;
    const std::string current = current_lang();
    for (size_t i = 0; i < JEZICI.size(); ++i) {
        names.Add(wxs(std::string(JEZICI[i].second)));
        if (JEZICI[i].first == current) selected = static_cast<int>(i);
    }
    wxSingleChoiceDialog dlg(this, wxs(t("Izaberi jezik prikaza:")), wxs(t("Jezik prikaza")), names);
    dlg.SetSelection(selected);
    if (dlg.ShowModal() == wxID_OK) {
        int chosen = dlg.GetSelection();
        if (chosen < 0 || chosen >= static_cast<int>(JEZICI.size())) chosen = selected;
        std::string code(JEZICI[chosen].first);
        load_language(code);
        const bool saved = store_settings_language(code);
        refresh_ui_language();
        // The status hands the focus back to the panel once the dialog is
        // gone; taking it here, before, would lose the status.
        if (!saved) {
            // The next start would come up in the old language unannounced.
            _status(t("Jezik prikaza promenjen, ali izbor nije sačuvan: važi samo do izlaska."), true, "greska");
            return;
        }
        _ton(600, 80);
        _status(t("Jezik prikaza promenjen."), false);
    }
}

void MainFrame::refresh_ui_language() {
    refresh_menu_language();
    if (!filepath.empty() && !original_path.empty()) {
        std::string name = std::filesystem::path(original_path).filename().string();
        platform::set_title_keeping_name(this, fmt(t("{0} – {1} [radna kopija]"), get_app_name(), name));
    } else {
        platform::set_title_keeping_name(this, get_app_name());
    }
    // The file label names the file in the language it was opened in.
    if (filepath.empty()) _set_label(lbl_file, t("Nije otvorena nijedna datoteka."));
    _set_label(lbl_duration, duration ? fmt(t("Trajanje: {0}"), seconds_to_hms(*duration)) : t("Trajanje: —"));
    _set_label(lbl_in, marker_in ? fmt(t("Početni marker: {0}"), seconds_to_hms(*marker_in)) : t("Početni marker: —"));
    _set_label(lbl_out, marker_out ? fmt(t("Završni marker: {0}"), seconds_to_hms(*marker_out)) : t("Završni marker: —"));
    lbl_dnevnik->SetLabel(wxs(t("Dnevnik događaja:")));
    platform::set_accessible_name(lbl_dnevnik, t("Dnevnik događaja:"));
    platform::set_accessible_name(txt_log, t("Dnevnik događaja"));
    platform::set_inner_accessible_name(txt_log, t("Dnevnik događaja"));
    panel->Layout();
}

void MainFrame::refresh_menu_language() {
    wxMenuBar* bar = GetMenuBar();
    if (!bar) return;
    for (const auto& [id, original] : _menu_item_originals) {
        if (wxMenuItem* item = bar->FindItem(id)) item->SetItemLabel(wxs(t(original)));
    }
    for (const auto& [pos, original] : _submenu_originals) {
        if (pos >= 0 && pos < static_cast<int>(bar->GetMenuCount())) bar->SetMenuLabel(pos, wxs(t(original)));
    }
    // The plain labels just set lack the description of the next step.
    _osvezi_undo_meni();
}
