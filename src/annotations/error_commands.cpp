// Error marks: marking while listening, the errors list with its own
// preview, and the removal of every marked error in one pass.
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <exception>

#include "annotations/annotation_recipes.hpp"
#include "annotations/list_dialog.hpp"
#include "annotations/list_preview.hpp"
#include "app/main_frame.hpp"
#include "editing/keep_ranges.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/one_pass.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/concat_list.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "playback/playback_recipes.hpp"

namespace {

// Turns two key presses into an error mark, lets the user play and delete marks in a list, and
// cuts all marked stretches out of the working copy. A start waits in _greska_start until a valid
// end adds the pair to greske, in marking order; sorting and merging happen only when the list or
// the removal needs them. The removal works from the pieces to keep, takes a sound or a video
// route, and on success both end in posle_brisanja_gresaka. _otvori_listu and _lista_petlja also
// serve the cue points, with ListaPodaci supplying what differs.
std::vector<std::string> stavke_gresaka(const std::vector<TimeSpan>& sortirane) {
    std::vector<std::string> out;
    for (const auto& g : sortirane) out.push_back(stavka_greske(g));
    return out;
}

// A removal that succeeded: the result of `novo_trajanje` seconds is the
// working copy now (the kept pieces give its length; no probe needed).
void posle_brisanja_gresaka(MainFrame* f, double novo_trajanje) {
    // The marks are positions in the file before the cut and mean nothing in the shorter one, so a
    // start still waiting for its end goes too.
    f->greske.clear();
    f->_greska_start.reset();
    // Set before the label and the status, which both read the new length from here.
    f->duration = novo_trajanje;
    f->_set_label(f->lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(f->duration)));
    f->modified = true;
    f->_status(fmt(t("Sve greške obrisane. Novo trajanje: {0}"), seconds_to_hms(f->duration)));
    f->_ton(1000, 200);
}

}  // namespace

void MainFrame::on_greska_start(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_playing) {
        _play_timer.Stop();
        _stop_ffplay();
        _playing = false;
        _play_start_time.reset();
    }
    // A second start simply replaces the first. greske is untouched until the end is marked, so no
    // backup is taken here.
    _greska_start = editing::snap_mark_in(_play_pos);
    _ton(880, 100);
    _status(fmt(t("Početak greške označen na {0}"), seconds_to_hms(*_greska_start)), false);
}

void MainFrame::on_greska_end(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (!_greska_start) {
        _status(t("Najpre označi početak greške (Ctrl+Shift+N)."), true, "greska");
        return;
    }
    double start = *_greska_start;
    double end = editing::snap_mark_out(_play_pos, duration);
    // An end equal to the start is refused as well. The start stays set, so the user can move on
    // and mark the end again, and no backup has been made yet.
    if (end <= start) {
        _status(t("Kraj greške mora biti posle početka."), true, "greska");
        return;
    }
    _napravi_backup(t("Označavanje greške"), false);
    // Overlapping marks are accepted as they come; sacuvani_komadi merges them when the errors are
    // removed.
    greske.push_back(TimeSpan{start, end});
    _ton(660, 100);
    _status(fmt(t("Greška {0} označena: {1} – {2}"), greske.size(), seconds_to_hms(start), seconds_to_hms(end)),
            false);
    _greska_start.reset();

    // An end at 65.0 in a file of 120 s gives 65.3; in a file of 65.1 s the cursor stops at 65.1.
    double cilj = cilj_posle_greske(end, duration);
    if (_playing) {
        // The running player was started before this error existed, so it has to be replaced.
        // _playing stays true throughout the change.
        _stop_ffplay();
        _play_pos = cilj;
        _show_pos();
        // Playback resumes at once, now skipping the new error.
        _start_ffplay();
    } else {
        // While stopped the cursor only moves forward: standing at 66.0 with a target of 65.3, it
        // stays where it is.
        if (_play_pos < cilj) _play_pos = cilj;
        _show_pos();
    }
}

void MainFrame::on_greske_lista(wxCommandEvent&) {
    if (greske.empty()) {
        _status(t("Nema označenih grešaka."));
        _ton(300, 80);
        return;
    }
    _otvori_listu(t("Lista grešaka"), greske.size(), &MainFrame::_on_greske_lista_impl);
}

// Common way into both lists. petlja runs the whole modal list and returns when it is closed; the
// hint prepared here is used up by _lista_petlja, which clears it after making the dialog.
void MainFrame::_otvori_listu(const std::string& naziv, size_t broj, void (MainFrame::*petlja)()) {
    _ton(880, 80);
    // The key hint becomes the dialog's title: the screen reader reads it
    // first when the dialog opens, and nothing said before can cut it off.
    _uputstvo_liste = fmt(t("{0} ({1}) — Enter: pusti/zaustavi  Alt+O: obriši  Escape: izlaz"), naziv, broj);
    _set_label(lbl_status, _uputstvo_liste);
    _log(_uputstvo_liste);
    // An exception from the list ends in a message box here instead of escaping through the event
    // handler.
    try {
        (this->*petlja)();
    } catch (const std::exception& e) {
        wxMessageBox(wxs(e.what()), wxs(t("Greška")), wxOK | wxICON_ERROR, this);
    }
}

// Same arrangement as the cue point list: the indexes refer to the sorted copy, while deletions
// act on greske and the copy is then rebuilt.
void MainFrame::_on_greske_lista_impl() {
    auto sortirane = sortirane_greske(greske);
    _lista_petlja({
        t("Lista grešaka"), t("Brisanje greške iz liste"), t("Greška obrisana. Grešaka:"),
        t("Lista grešaka zatvorena. Grešaka:"),
        [&] { return sortirane.size(); },
        [&] { return stavke_gresaka(sortirane); },
        [&](size_t i) {
            // The selected error is passed as a reference into sortirane, so the copy may be
            // replaced only after this call.
            ukloni_greske_kao(greske, sortirane[i]);
            sortirane = sortirane_greske(greske);
        },
        [&](size_t i) {
            const TimeSpan& g = sortirane[i];
            // An error always has an end, so the length is always given: 62 to 65 plays 3 s from
            // 62.
            return std::make_pair(g.start, std::optional<double>(g.end - g.start));
        },
    });
}

// Shows one dialog repeatedly: a deletion updates the items and goes round again, while closing
// the list or deleting its last entry leaves the loop. p.broj() is asked afresh each time because
// deletions change it.
void MainFrame::_lista_petlja(const ListaPodaci& p) {
    ListDialog dlg(this, _uputstvo_liste.empty() ? p.naslov : _uputstvo_liste, p.stavke());
    _uputstvo_liste.clear();
    ListPreview pregled(alive_token(), [this] { _ton(600, 100); });
    int svira = -1;  // the entry that plays, while it plays

    // Enter plays the selected entry, and stops it when it is the one playing.
    auto pusti = [&](int idx) {
        // The dialog reports 0 even for an empty list, so the index has to be checked against the
        // count.
        if (idx < 0 || static_cast<size_t>(idx) >= p.broj()) return;
        // An entry that has played to its end must not count as playing, or the next Enter would
        // stop it instead of playing it again.
        pregled.forget_if_ended();
        // Worked out before stop() and the reset of svira, which wipe out both things it compares.
        const bool ista = pregled.running() && svira == idx;
        pregled.stop();
        svira = -1;
        if (ista) return;
        auto ff = ffmpeg_path();
        auto fp = _ffplay_path();
        if (!ff || !fp || filepath.empty()) return;
        auto [od, duzina] = p.opseg(static_cast<size_t>(idx));
        std::string greska;
        // An entry is one piece: the player reads it alone where it starts exactly.
        const bool pokrenut =
            playback::player_alone_starts_exactly(filepath)
                ? pregled.start_alone(playback::direct_player_args(*fp, filepath, od, duzina), &greska)
                : pregled.start(playback::decoder_args(*ff, filepath, od, duzina), playback::player_args(*fp), &greska);
        if (pokrenut) {
            // Set only after a successful start, so Enter after a failure tries again.
            svira = idx;
            _ton(1000, 80);
        } else {
            _status(fmt(t("Greška pri pokretanju: {0}"), greska), true, "greska");
        }
    };
    dlg.na_pusti = pusti;

    for (;;) {
        pregled.forget_if_ended();
        int rc = dlg.ShowModal();
        int idx = dlg.GetSelection();
        bool ispravan = idx >= 0 && static_cast<size_t>(idx) < p.broj();
        if (rc == wxID_CANCEL) {
            _ton(300, 80);
            break;
        }
        if (rc == wxID_NO) {
            if (!ispravan) continue;
            // The preview ends before the entry is removed. svira must be cleared as well, since
            // indexes shift: after deleting entry 0, the old index 2 would name a different entry.
            pregled.kill_player();
            svira = -1;
            // The backup comes before obrisi, while the entry is still in the list.
            _napravi_backup(p.opis_brisanja, false);
            p.obrisi(static_cast<size_t>(idx));
            _ton(440, 80);
            const std::string poruka = p.obrisano + " " + std::to_string(p.broj());
            _status(poruka);
            _sacuvaj_greske_i_oznake();
            if (p.broj() == 0) break;
            // SetItems keeps the remembered index within the list: deleting the last of four
            // entries selects the new last one, index 2. najavi only stores the message, which is
            // spoken once ShowModal runs again.
            dlg.SetItems(p.stavke());
            dlg.najavi(poruka);
            continue;
        }
        if (rc != wxID_OK) break;
        pusti(idx);
    }
    pregled.stop();
    _status(p.zatvoreno + " " + std::to_string(p.broj()));
    // The status hands the focus back to the panel once the list is gone.
    // Taking it here, while the list still exists, makes the main window
    // lose and regain its activation, and the status is never heard.
}

// All refusals come before playback is stopped, so a refused command leaves the player running.
// The marks stay in greske until the job succeeds.
void MainFrame::on_greske_brisi(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (greske.empty()) {
        _status(t("Nema označenih grešaka."));
        return;
    }
    if (_odbij_ako_radi()) return;
    _stop_ffplay();
    _playing = false;
    _play_timer.Stop();
    _play_start_time.reset();
    _napravi_backup(t("Brisanje grešaka"), true);
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Brisanje grešaka…"));
    _izvrsi_brisanje_gresaka();
}

void MainFrame::_izvrsi_brisanje_gresaka() {
    if (!ffmpeg_path()) {
        _povuci_korak();
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    // Errors 10–20, 15–25 and 40–45 in a file of 60 s leave 0–10, 25–40 and 45–60.
    auto segmenti = sacuvani_komadi(greske, duration);
    // Pieces out of order would join sound twice or backwards into the result.
    if (!komadi_u_redu(segmenti)) {
        _status(t("Greške u listi nisu ispravne; ništa nije obrisano."), true, "greska");
        return;
    }
    // Reached when the errors cover the whole file, or all but remnants too short to keep.
    if (segmenti.empty()) {
        _povuci_korak();
        _status(t("Nakon brisanja grešaka ne bi ostalo ništa."), true, "greska");
        return;
    }
    std::string src = filepath;
    std::string ext = lower_ext(std::filesystem::path(src).extension().string());
    // Set only after the checks above, so that none of their returns leaves it switched on.
    _obrada_u_toku = true;
    if (_zvucni_fajl())
        _izvrsi_brisanje_gresaka_audio(src, ext, segmenti);
    else
        _izvrsi_brisanje_gresaka_video(src, ext, segmenti);
}

// The chain is given the kept pieces, the encoder settings and fresh temporary paths for its list
// and result. The new length is the sum of the pieces, 40 s in a case like 10 + 15 + 15.
void MainFrame::_izvrsi_brisanje_gresaka_audio(const std::string& src, const std::string& ext,
                                               const std::vector<std::pair<double, double>>& segmenti) {
    // One run over the kept pieces of the working copy.
    const double novo = editing::ranges_length(segmenti);
    const auto zvuk = sound_cut_plan(src);
    auto lanac = editing::sound_stretches_chain(
        editing::source_stretches(src, segmenti, duration.value_or(0.0), zvuk.rate), src, zvuk.encoder, zvuk.frame,
        platform::fresh_temp_path(".txt").string(), platform::fresh_temp_path(ext).string(), novo);
    // Has to be set before the chain is moved away. novo is captured by value because this
    // function has returned by the time the job ends.
    lanac.done = [this, novo](const std::string&) { posle_brisanja_gresaka(this, novo); };
    _pokreni_lanac(std::move(lanac));
}

void MainFrame::_izvrsi_brisanje_gresaka_video(const std::string& src, const std::string& ext,
                                               const std::vector<std::pair<double, double>>& segmenti) {
    std::string rezultat = platform::fresh_temp_path(ext).string();
    unsigned long generacija = _generacija;
    const double novo = editing::ranges_length(segmenti);
    // Cuts and re-encodes the kept pieces in a single run into the same rezultat. It is handed
    // over rather than run here, so it carries its own copies of all it needs, including the
    // generation from the start.
    auto jedan_prolaz = [this, src, ext, segmenti, rezultat, generacija, novo]() {
        editing::one_pass(*this, generacija, editing::keep_ranges_args(src, segmenti, _kodek_za_ext(ext, src, false), rezultat),
                          rezultat, novo, [this, novo] { posle_brisanja_gresaka(this, novo); });
    };
    // On this route the new length arrives as the callback's argument, whereas jedan_prolaz uses
    // the sum in novo.
    keep_video_ranges(*this, src, segmenti, rezultat, true, jedan_prolaz,
                         [this](double duzina) { posle_brisanja_gresaka(this, duzina); });
}
