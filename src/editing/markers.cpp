// The selection markers and the two checks every selection command runs first.
#include <wx/stattext.h>

#include "app/main_frame.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/texts.hpp"

// Either marker can be unset, and its label then shows a dash. Nothing here watches the markers,
// so code that changes one must call this afterwards.
void MainFrame::_prikazi_markere() {
    _set_label(lbl_in, marker_in ? fmt(t("Početni marker: {0}"), seconds_to_hms(*marker_in)) : t("Početni marker: —"));
    _set_label(lbl_out, marker_out ? fmt(t("Završni marker: {0}"), seconds_to_hms(*marker_out)) : t("Završni marker: —"));
}

// Only the path is tested: duration may still have no value while a file is open, hence the
// value_or(0.0) fallbacks below.
bool MainFrame::_ima_fajl() const { return !filepath.empty(); }

void MainFrame::on_mark_in(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_playing) _zaustavi_pregled();
    _napravi_backup(t("Početni marker"), false);
    // Not compared with marker_out, so the start can land after the end; the two checks below
    // refuse such a pair when a command runs.
    marker_in = editing::snap_mark_in(_play_pos);
    _prikazi_markere();
    _ton(880, 80);
    _status(fmt(t("Početni marker postavljen na {0}"), seconds_to_hms(*marker_in)));
}

void MainFrame::on_mark_out(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_playing) _zaustavi_pregled();
    _napravi_backup(t("Završni marker"), false);
    marker_out = editing::snap_mark_out(_play_pos, duration);
    _prikazi_markere();
    _ton(660, 80);
    _status(fmt(t("Završni marker postavljen na {0}"), seconds_to_hms(*marker_out)));
}

void MainFrame::on_select_all(wxCommandEvent&) {
    if (!_ima_fajl()) {
        _status(t("Nema otvorene datoteke."));
        return;
    }
    _napravi_backup(t("Selektuj sve"), false);
    marker_in = 0.0;
    // With no known duration both markers become 0, an empty selection that the checks refuse.
    marker_out = duration.value_or(0.0);
    _prikazi_markere();
    _ton(800, 80);
    _status(t("Selektovana cela datoteka. Početni marker na početku, završni na kraju."));
}

void MainFrame::_log_markeri_ok() {
    _log_ui(fmt(t("Markeri OK: in={0} out={1}"), seconds_to_hms(marker_in), seconds_to_hms(marker_out)));
}

bool MainFrame::_check_markers() {
    if (!_ima_fajl()) {
        _status(t("Nema otvorene datoteke."));
        return false;
    }
    if (!marker_in || !marker_out) {
        _status(t("Postavite oba markera (Ctrl+Shift+Q i Ctrl+Shift+E)."));
        return false;
    }
    // Equal markers are refused too: 5.0 and 5.0 select nothing. Both values exist here because of
    // the test above.
    if (*marker_in >= *marker_out) {
        _status(t("Početni marker mora biti pre završnog."));
        return false;
    }
    _log_markeri_ok();
    return true;
}

bool MainFrame::_check_markers_ili_sve() {
    if (!_ima_fajl()) {
        _status(t("Nema otvorene datoteke."));
        return false;
    }
    // One missing marker is enough to replace both: a start at 12 s with no end becomes 0 to the
    // full duration. The new markers stay set after the command, even if the next test refuses
    // them.
    if (!marker_in || !marker_out) {
        marker_in = 0.0;
        marker_out = duration.value_or(0.0);
        _prikazi_markere();
        _log_ui(t("Nema markera — primenjujem na ceo fajl."));
    }
    if (*marker_in >= *marker_out) {
        _status(t("Početni marker mora biti pre završnog."));
        return false;
    }
    _log_markeri_ok();
    return true;
}

void MainFrame::_zaustavi_pregled() {
    _play_timer.Stop();
    _stop_ffplay();
    _playing = false;
    _play_start_time.reset();
}
