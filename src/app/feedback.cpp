#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ctime>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "platform/accessibility.hpp"
#include "platform/gui_post.hpp"
#include "platform/system_sound.hpp"
#include "platform/tone.hpp"

void MainFrame::_set_label(wxStaticText* label, const std::string& text) {
    label->SetLabel(wxs(text));
    platform::set_accessible_name(label, text);
}

void MainFrame::_status(const std::string& msg, bool beep, const std::string& tip) {
    _log(msg);
    lbl_status->SetLabel("");
    lbl_status->SetLabel(wxs(msg));
    platform::set_accessible_name(lbl_status, msg);
    platform::speak(panel, msg);
    if (beep) _beep(tip);
    platform::post_to_gui(alive_token(), [this] {
        if (!_zatvaranje && panel) panel->SetFocus();
    });
}

void MainFrame::_beep(const std::string& tip) { platform::play_system_sound(tip == "greska"); }

void MainFrame::_ton(int hz, int ms) { platform::play_tone(hz, ms); }

void MainFrame::_log(const std::string& msg) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "[%H:%M:%S] ", &local);
    std::string line = stamp + msg;
    platform::post_to_gui(alive_token(), [this, line] { _log_ui(line); });
}

void MainFrame::_log_ui(const std::string& msg) {
    if (!platform::on_gui_thread()) {
        platform::post_to_gui(alive_token(), [this, msg] { _log_ui(msg); });
        return;
    }
    txt_log->AppendText(wxs(msg + "\n"));
    txt_log->ShowPosition(txt_log->GetLastPosition());
}

void MainFrame::_progress(double obradeno, std::optional<double> ukupno) {
    if (!ukupno || *ukupno <= 0) {
        gauge->Pulse();
        return;
    }
    double ratio = obradeno / *ukupno * 100.0;
    int pct = ratio >= 100.0 ? 100 : (ratio <= 0 ? 0 : static_cast<int>(ratio));
    gauge->SetValue(pct);
    if (pct / 5 == _progress_pct / 5) return;
    _progress_pct = pct;
    lbl_progress->SetLabel(wxs(fmt(t("Obrada: {0}%"), pct)));
    SetTitle(wxs(fmt(t("{0} — Obrada: {1}%"), get_app_name(), pct)));
    // Setting the ATK name also raises the name-changed event.
    platform::set_accessible_name(lbl_progress, fmt(t("Obrada {0} procenata"), pct));
}

void MainFrame::_progress_done() {
    gauge->SetValue(0);
    lbl_progress->SetLabel("");
    _progress_pct = 0;
}

bool MainFrame::_odbij_ako_radi() {
    if (!_obrada_u_toku) return false;
    _status(t("Sačekajte da se završi obrada u toku."), true, "greska");
    return true;
}

bool MainFrame::_odbij_bez_fajla() {
    if (!filepath.empty()) return false;
    _status(t("Nema otvorene datoteke."), true, "greska");
    return true;
}
