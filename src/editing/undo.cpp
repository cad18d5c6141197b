// The undo history: snapshots of the document, with a backup of the working
// copy for the commands that replace it.
#include <wx/menu.h>
#include <wx/stattext.h>

#include <filesystem>
#include <stdexcept>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/backup_files.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;

namespace {
// A fresh backup path: ".bak" and the working copy's extension as it is.
std::string backup_path_for(const std::string& working) {
    return platform::fresh_temp_path(".bak" + platform::path_ext(working)).string();
}
}  // namespace

// Pushes the present state as one undo step. With `menja_fajl` the working copy is backed up too,
// and the step stays open until `_potvrdi_korak` settles it or `_povuci_korak` takes it back;
// without it only markers, lists and length are kept, and the entry's `fajl` stays empty.
void MainFrame::_napravi_backup(const std::string& opis, bool menja_fajl) {
    if (!_ima_fajl()) return;
    UndoEntry e;
    if (menja_fajl) {
        // An edit that moves the pauses says so after this.
        _pauze_pomak = {};
        std::string bak = backup_path_for(filepath);
        std::error_code ec;
        // Without a backup on disk no step is pushed, and the undo and redo lists stay as they
        // are.
        if (!editing::make_backup(filepath, bak) || !fs::exists(bak, ec)) return;
        e.fajl = bak;
    }
    // The name is stored as well as the content, since an edit may leave the document under
    // another path; `_primeni_stavku` restores to this one.
    e.radna_kopija = filepath;
    e.marker_in = marker_in;
    e.marker_out = marker_out;
    e.greske = greske;
    e.oznake = oznake;
    e.duration = duration;
    e.opis = opis;
    if (menja_fajl) {
        // The redo list waits for the result: a failed edit gives it back.
        _potvrdi_korak();
        // The size is read before the push below, so it is the index the new step will get: with
        // three entries on the stack it is 3, and a marker step taken during the edit lands at 4.
        _otvoreni_korak = OtvorenKorak{_undo_stek.size(), std::move(_redo_stek), modified};
        // The old redo entries now live in `_otvoreni_korak` and still need their backup files.
        // This list must be empty, or the cleaning further down would delete those files.
        _redo_stek.clear();
    } else if (_otvoreni_korak) {
        // A marker set while the edit runs is newer than the redo list.
        _ocisti_undo_stek(_otvoreni_korak->redo);
    }
    _undo_stek.push_back(std::move(e));
    _ocisti_undo_stek(_redo_stek);
    platform::post_to_gui(alive_token(), [this] { _osvezi_undo_meni(); });
}

// Settles the open step: the undo entry stays, and the redo entries held back for it are dropped
// with their files. They are moved out first because `reset` destroys the place they were held in.
void MainFrame::_potvrdi_korak() {
    if (!_otvoreni_korak) return;
    auto redo = std::move(_otvoreni_korak->redo);
    _otvoreni_korak.reset();
    _ocisti_undo_stek(redo);
}

// The way back for an edit that did not happen. Does nothing when no step is open, so a second
// call is harmless.
void MainFrame::_povuci_korak() {
    if (!_otvoreni_korak) return;
    OtvorenKorak k = std::move(*_otvoreni_korak);
    _otvoreni_korak.reset();
    // Only the step this edit pushed goes (marker steps taken while it ran
    // stay); the working copy was never replaced, so its backup is a spare link.
    if (k.undo_pre < _undo_stek.size()) {
        // Erased by index and not from the back, because marker steps may have been pushed on top:
        // with `undo_pre` at 3 and five entries, entry 3 goes and entry 4 moves down into its
        // place.
        const auto it = _undo_stek.begin() + static_cast<std::ptrdiff_t>(k.undo_pre);
        if (!it->fajl.empty()) platform::remove_quietly(it->fajl);
        _undo_stek.erase(it);
    }
    _ocisti_undo_stek(_redo_stek);
    // If a marker step was taken during the edit, the held list was already emptied, so an empty
    // redo list comes back here.
    _redo_stek = std::move(k.redo);
    modified = k.modified;
    _osvezi_undo_meni();
}

// Deletes the backups of the entries too, so entries that are to live on must be moved out of
// `stek` before the call. The paths are copied first, which lets the list be cleared at once while
// the files are removed in the background.
void MainFrame::_ocisti_undo_stek(std::vector<UndoEntry>& stek) {
    std::vector<std::filesystem::path> fajlovi;
    for (const auto& e : stek)
        if (!e.fajl.empty()) fajlovi.emplace_back(e.fajl);
    platform::remove_in_background(std::move(fajlovi));
    stek.clear();
    platform::post_to_gui(alive_token(), [this] { _osvezi_undo_meni(); });
}

// Swaps the document with a snapshot and returns the state it replaced, ready for the opposite
// stack. The file is saved before it is overwritten, and only when the entry carries a file; a
// marker step moves no files in either direction.
UndoEntry MainFrame::_primeni_stavku(const UndoEntry& stavka) {
    UndoEntry trenutno;
    std::error_code ec;
    if (!stavka.fajl.empty()) {
        std::string bak = backup_path_for(filepath);
        if (editing::make_backup(filepath, bak) && fs::exists(bak, ec)) trenutno.fajl = bak;
    }
    trenutno.radna_kopija = filepath;
    trenutno.marker_in = marker_in;
    trenutno.marker_out = marker_out;
    trenutno.greske = greske;
    trenutno.oznake = oznake;
    trenutno.duration = duration;
    // The replaced state keeps the step's name, so undo and redo show the same text for the same
    // edit.
    trenutno.opis = stavka.opis;

    if (!stavka.fajl.empty() && fs::exists(stavka.fajl, ec)) {
        std::string err;
        // The snapshot's own name brings back the kind of document it was.
        const std::string cilj = stavka.radna_kopija.empty() ? filepath : stavka.radna_kopija;
        // A failed restore throws before the path, markers, lists and length are touched.
        if (!editing::restore_backup(stavka.fajl, cilj, &err)) throw std::runtime_error(err);
        if (cilj != filepath) {
            // When the restore changed the name, the previous working copy is left over and is
            // removed, unless it is the file at `original_path`.
            if (filepath != original_path) platform::remove_quietly(filepath);
            filepath = cilj;
        }
    }
    marker_in = stavka.marker_in;
    marker_out = stavka.marker_out;
    greske = stavka.greske;
    oznake = stavka.oznake;
    duration = stavka.duration;
    return trenutno;
}

namespace {
enum class Smer { Undo, Redo };
}

// One routine for both directions: an entry leaves `izvor`, and the state it replaces goes onto
// `cilj`.
static void undo_redo(MainFrame& f, Smer smer) {
    const bool undo = smer == Smer::Undo;
    if (f._odbij_bez_fajla()) return;
    if (f._odbij_ako_radi()) return;
    auto& izvor = undo ? f._undo_stek : f._redo_stek;
    auto& cilj = undo ? f._redo_stek : f._undo_stek;
    // Once the history is walked, the last edit can no longer be withdrawn, so its held redo
    // entries are released first.
    f._potvrdi_korak();
    if (izvor.empty()) {
        f._status(undo ? t("Nema čega da se poništi.") : t("Nema čega da se vrati."), true, "greska");
        return;
    }
    f._zaustavi_pregled();
    UndoEntry stavka = std::move(izvor.back());
    izvor.pop_back();
    double pozicija_pre = f._play_pos;
    try {
        cilj.push_back(f._primeni_stavku(stavka));
        f._set_label(f.lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(f.duration)));
        f._prikazi_markere();
        f.modified = true;
        f._vrati_kursor_na_poznato(pozicija_pre);
        f._ton(800, 100);
        f._status(fmt(undo ? t("Poništeno: {0}") : t("Vraćeno: {0}"), stavka.opis));
        f._osvezi_undo_meni();
        f._pripremi_kvalitet();
        f._pauze_posle_promene();
        // An entry without a length (rare) has it read off the window's thread.
        if (!f.duration || *f.duration == 0.0) f._osvezi_trajanje({}, std::nullopt);
    } catch (const std::exception& e) {
        f._status(fmt(undo ? t("Greška pri poništavanju: {0}") : t("Greška pri vraćanju: {0}"), e.what()), true,
                  "greska");
    }
}

void MainFrame::on_undo(wxCommandEvent&) { undo_redo(*this, Smer::Undo); }

void MainFrame::on_redo(wxCommandEvent&) { undo_redo(*this, Smer::Redo); }

// The first that exists wins: the in marker, the last mark, the start of the first error, then the
// earlier position. With a marker at 12.5 s and a mark at 30 s the cursor goes to 12.5 s. It must
// run after the snapshot is applied, since it reads the restored values.
void MainFrame::_vrati_kursor_na_poznato(double pozicija_pre) {
    std::string opis;
    if (marker_in) {
        _play_pos = *marker_in;
        opis = fmt(t("marker {0}"), seconds_to_hms(_play_pos));
    } else if (!oznake.empty()) {
        _play_pos = oznake.back();
        opis = fmt(t("oznaku {0}"), seconds_to_hms(_play_pos));
    } else if (!greske.empty()) {
        _play_pos = greske.front().start;
        opis = fmt(t("početak greške {0}"), seconds_to_hms(_play_pos));
    } else {
        _play_pos = pozicija_pre;
        opis = fmt(t("prethodnu poziciju {0}"), seconds_to_hms(_play_pos));
    }
    _set_label(lbl_pos, fmt(t("Pozicija: {0}"), seconds_to_hms(_play_pos)));
    _log_ui(fmt(t("Kursor vraćen na {0}."), opis));
}

// Names the step on top of each stack, the one the next undo or redo would take. The tab in the
// label separates the text from the shortcut wxWidgets shows and binds.
void MainFrame::_osvezi_undo_meni() {
    wxMenuBar* bar = GetMenuBar();
    if (!bar) return;
    if (wxMenuItem* item = id_undo ? bar->FindItem(id_undo) : nullptr) {
        item->SetItemLabel(wxs(_undo_stek.empty() ? t("&Poništi\tCtrl+Z")
                                                  : fmt(t("&Poništi: {0}\tCtrl+Z"), _undo_stek.back().opis)));
    }
    if (wxMenuItem* item = id_redo ? bar->FindItem(id_redo) : nullptr) {
        item->SetItemLabel(wxs(_redo_stek.empty() ? t("&Vrati\tCtrl+Y")
                                                  : fmt(t("&Vrati: {0}\tCtrl+Y"), _redo_stek.back().opis)));
    }
}
