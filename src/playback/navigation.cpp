// Moving the cursor: fixed steps, start and end, a typed time and the
// bookmark. Every move is announced; a move while playing restarts playback.
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <cmath>

#include "app/main_frame.hpp"
#include "app/speech_text.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "playback/playback_recipes.hpp"

void MainFrame::_seek(int delta) {
    if (filepath.empty()) return;
    auto w = playback::seek_words(delta);
    const std::string unit = w.unit == "minut" ? t("minut") : t("sekundi");
    const std::string direction = w.direction == "unapred" ? t("unapred") : t("unazad");
    std::string poruka = fmt(t("{0} {1} {2}"), w.amount, unit, direction);
    // A step is heard by where it led, briefly; the screen shows the whole line.
    _seek_to(playback::seek_target(_play_pos, delta, duration), poruka, true);
}

void MainFrame::_seek_to(double pos, const std::string& poruka, bool samo_pozicija) {
    if (filepath.empty()) return;
    if (!(pos >= 0)) pos = 0.0;  // also a position that is not a number
    if (duration && pos > *duration) pos = *duration;
    _play_pos = pos;
    _show_pos();
    std::string hms = seconds_to_hms(_play_pos);
    if (!poruka.empty()) {
        const std::string shown = fmt(t("{0}. Pozicija: {1}"), poruka, hms);
        _status(shown, true, "info", samo_pozicija ? hms : speech::spoken_move(poruka, hms, shown));
    } else {
        _status(fmt(t("Pozicija: {0}"), hms));
    }
    _pusti_od_kursora();
}

void MainFrame::_pusti_od_kursora() {
    if (_playing) {
        _play_timer.Stop();
        _play_start_time.reset();
        _stop_ffplay();
        if (!_start_ffplay()) {
            // Nothing plays from here (the end, or a failed start).
            _playing = false;
            return;
        }
        _play_start_pos = _play_pos;
        _play_start_time = std::chrono::steady_clock::now();
        _play_timer.Start(50);
    }
}

void MainFrame::on_goto(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    wxTextEntryDialog dlg(this, wxs(t("Upiši vreme: 1:20, 90, 1:20:30")), wxs(t("Idi na vreme")),
                          wxs(seconds_to_hms(_play_pos)));
    if (dlg.ShowModal() != wxID_OK) return;
    auto parsed = playback::parse_goto_time(u8(dlg.GetValue()));
    if (parsed.kind == playback::GotoTime::BadFormat) {
        _status(t("Nevažeći format vremena."), true, "greska");
        return;
    }
    double sec = parsed.seconds;
    if (parsed.kind == playback::GotoTime::BadTime || (!duration && !std::isfinite(sec))) {
        _status(t("Nevažeće vreme."), true, "greska");
        return;
    }
    if (duration && sec > *duration) sec = *duration;
    _seek_to(sec, fmt(t("Preskočeno na {0}"), seconds_to_hms(sec)));
}

void MainFrame::on_zabelezi(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    // While playing this is the position of the last clock tick.
    _zabelezena_pozicija = _play_pos;
    _sacuvaj_obelezivac();
    _ton(880, 80);
    _status(fmt(t("Pozicija zabeležena: {0}"), seconds_to_hms(_play_pos)));
}

void MainFrame::on_idi_poz(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (!_zabelezena_pozicija) {
        _status(t("Nema zabeležene pozicije. Koristite Ctrl+F2 da zabeleži."), true, "greska");
        return;
    }
    double pos = *_zabelezena_pozicija;
    _ton(880, 80);
    _seek_to(pos, fmt(t("Povratak na zabeleženu poziciju: {0}"), seconds_to_hms(pos)));
    // The bookmark is used once.
    if (auto path = _putanja_obelezivaca()) platform::remove_quietly(*path);
    _zabelezena_pozicija.reset();
}
