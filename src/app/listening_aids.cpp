// Keys that answer the listener's questions. They change nothing, so they
// work also while an edit runs and while playing (the clock's position).
#include <wx/menuitem.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/texts.hpp"

void MainFrame::on_gde_kursor(wxCommandEvent&) {
    // The check has already reported the refusal when it returns true, so the handler only has to
    // leave.
    if (_odbij_bez_fajla()) return;
    _status(fmt(t("Pozicija: {0}"), seconds_to_hms(_play_pos)), false);
}

void MainFrame::on_sta_oznaceno(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    // Equal or reversed markers are no selection: with start 8 and end 5 the next branch runs and
    // names both values, as it does when only one is set.
    if (marker_in && marker_out && *marker_out > *marker_in) {
        _status(fmt(t("Označeno od {0} do {1}, dužina {2}."), seconds_to_hms(*marker_in), seconds_to_hms(*marker_out),
                    seconds_to_hms(*marker_out - *marker_in)),
                false);
    } else if (marker_in || marker_out) {
        std::string in = marker_in ? seconds_to_hms(*marker_in) : t("nije postavljen");
        std::string out = marker_out ? seconds_to_hms(*marker_out) : t("nije postavljen");
        _status(fmt(t("Nema ispravne selekcije. Početni marker: {0}, završni marker: {1}."), in, out), false);
    } else {
        _status(t("Ništa nije označeno."), false);
    }
}

void MainFrame::on_o_fajlu(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    // The working copy's name is only a fallback; the listener knows the file by the name it was
    // opened under.
    const std::string name = std::filesystem::path(original_path.empty() ? filepath : original_path)
                                 .filename()
                                 .string();
    _status(fmt(modified ? t("{0}, trajanje {1}. Ima nesačuvanih izmena.") : t("{0}, trajanje {1}. Sve je sačuvano."),
                name, seconds_to_hms(duration)),
            false);
}

void MainFrame::on_dnevnik(wxCommandEvent&) {
    if (wxWindow::FindFocus() == txt_log) {
        // MainPanel overrides SetFocus to keep the focus on itself; a plain wxPanel would pass it
        // to its first focusable child, the log, and this key could not leave it.
        panel->SetFocus();
        return;
    }
    // The caret on the last line: the arrows read the log from its end.
    txt_log->SetFocus();
    txt_log->SetInsertionPointEnd();
}

void MainFrame::on_vreme_sat(wxCommandEvent&) {
    // wx has already toggled a check item when its event arrives, so its state is read; without an
    // item the field itself is flipped.
    _vreme_kao_sat = _item_vreme_sat ? _item_vreme_sat->IsChecked() : !_vreme_kao_sat;
    // The constructor compares with "sat" only, so a missing entry also means words.
    _cfg.set("Podesavanja", "govor_vremena", _vreme_kao_sat ? "sat" : "reci");
    sacuvaj_config(_cfg);
    _status(_vreme_kao_sat ? t("Vreme se izgovara kao sat.") : t("Vreme se izgovara rečima."));
}
