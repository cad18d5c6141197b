/*
 * Reports what the window is doing through labels, log lines, speech and sound. Messages go
 * through _status, which also logs them. Long jobs use _progress and _faza, which share a start
 * time, the time of the last speech and a phase waiting to be said, until _progress_done clears
 * them. Log lines and the return of focus are posted to the GUI instead of being done in place.
 */
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ctime>

#include "app/main_frame.hpp"
#include "app/speech_text.hpp"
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

// With _vreme_kao_sat set, times are spoken as written; otherwise the translated hour, minute and
// second patterns replace them.
std::string MainFrame::_govorni_oblik(const std::string& text) const {
    if (_vreme_kao_sat) return text;
    return speech::times_in_words(text, {t("{0} h"), t("{0} min"), t("{0} s")});
}

// govor, when not empty, replaces msg in speech only; the label and the log still get msg. tip
// matters only when beep is true.
void MainFrame::_status(const std::string& msg, bool beep, const std::string& tip, const std::string& govor) {
    _log(msg);
    // Emptied first so that the label's text really changes even when the same message comes twice
    // in a row.
    lbl_status->SetLabel("");
    lbl_status->SetLabel(wxs(msg));
    platform::set_accessible_name(lbl_status, msg);
    // A listener reading the event log stays there and hears the status in it.
    const bool u_dnevniku = txt_log && wxWindow::FindFocus() == txt_log;
    const std::string izgovor = _govorni_oblik(govor.empty() ? msg : govor);
    if (u_dnevniku)
        platform::speak_in(txt_log, izgovor);
    else
        platform::speak(panel, izgovor);
    if (beep) _beep(tip);
    if (u_dnevniku) return;
    // Runs later, so the panel and the closing flag are tested at that moment, not now.
    platform::post_to_gui(alive_token(), [this] {
        if (!_zatvaranje && panel) panel->SetFocus();
    });
}

void MainFrame::_beep(const std::string& tip) { platform::play_system_sound(tip == "greska"); }

void MainFrame::_ton(int hz, int ms) { platform::play_tone(hz, ms); }

// The time is taken here, so a line that waits in the queue still shows when it was logged. The
// stamp needs 11 characters and a terminator, which fit in 16.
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
    // Off the GUI thread it posts itself with a copy of the text and returns; the second call does
    // the work.
    if (!platform::on_gui_thread()) {
        platform::post_to_gui(alive_token(), [this, msg] { _log_ui(msg); });
        return;
    }
    txt_log->AppendText(wxs(msg + "\n"));
    txt_log->ShowPosition(txt_log->GetLastPosition());
}

// Without a positive total the gauge only pulses, and neither the label nor speech changes. It
// touches the widgets directly, so call it on the GUI thread.
void MainFrame::_progress(double obradeno, std::optional<double> ukupno) {
    if (!ukupno || *ukupno <= 0) {
        gauge->Pulse();
        return;
    }
    double ratio = obradeno / *ukupno * 100.0;
    // Limited before the cast: 30 of 120 gives 25, and 130 of 120 stays at 100.
    int pct = ratio >= 100.0 ? 100 : (ratio <= 0 ? 0 : static_cast<int>(ratio));
    gauge->SetValue(pct);
    const auto now = std::chrono::steady_clock::now();
    if (!_progress_pocetak) _progress_pocetak = now;
    // Bands of five percent: 12 and 14 both give 2, so 14 stops here, while 15 gives 3 and goes
    // on. The gauge has already moved.
    if (pct / 5 == _progress_pct / 5) return;
    _progress_pct = pct;
    // The screen follows every band; the ear hears a long job now and then
    // only, so that the result is never queued behind old percentages.
    lbl_progress->SetLabel(wxs(fmt(t("Obrada: {0}%"), pct)));
    platform::set_accessible_name(lbl_progress, fmt(t("Obrada {0} procenata"), pct));
    auto seconds = [now](std::chrono::steady_clock::time_point then) {
        return std::chrono::duration<double>(now - then).count();
    };
    std::optional<double> od_poslednjeg;
    if (_progress_izgovoren) od_poslednjeg = seconds(*_progress_izgovoren);
    if (pct < 100 && speech::progress_worth_saying(seconds(*_progress_pocetak), od_poslednjeg)) {
        _progress_izgovoren = now;
        std::string izgovor = fmt(t("{0} %"), pct);
        if (_faza_na_cekanju) {
            izgovor = *_faza_na_cekanju + " " + izgovor;
            _faza_na_cekanju.reset();
        }
        platform::speak(panel, izgovor);
    }
}

void MainFrame::_faza(const std::string& text, bool izgovori) {
    lbl_progress->SetLabel(wxs(text));
    platform::set_accessible_name(lbl_progress, text);
    const auto now = std::chrono::steady_clock::now();
    auto seconds = [now](std::chrono::steady_clock::time_point then) {
        return std::chrono::duration<double>(now - then).count();
    };
    std::optional<double> od_poslednjeg;
    if (_progress_izgovoren) od_poslednjeg = seconds(*_progress_izgovoren);
    // Held back when no job clock runs yet or it is too soon to speak; a newer phase replaces one
    // still waiting.
    if (!izgovori &&
        !(_progress_pocetak && speech::progress_worth_saying(seconds(*_progress_pocetak), od_poslednjeg))) {
        // Said with the next percentage, so that it never sounds as if the
        // last phase started over.
        _faza_na_cekanju = text;
        return;
    }
    // An older waiting phase must not be spoken after this newer one.
    _faza_na_cekanju.reset();
    if (!_progress_pocetak) _progress_pocetak = now;
    _progress_izgovoren = now;
    platform::speak(panel, text);
}

// Call it between jobs: a start time left over would make the next job count as long from its
// first report, and a waiting phase would be spoken with its percentage.
void MainFrame::_progress_done() {
    gauge->SetValue(0);
    lbl_progress->SetLabel("");
    platform::set_accessible_name(lbl_progress, "");
    _progress_pct = 0;
    _progress_pocetak.reset();
    _progress_izgovoren.reset();
    _faza_na_cekanju.reset();
}

// True means the refusal has already been announced, so the caller should return without doing its
// work.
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
