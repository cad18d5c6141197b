// Cue points: adding at the cursor, the cue point list with its own
// preview, deleting all, and splitting the working copy at the cue points.
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "annotations/annotation_recipes.hpp"
#include "annotations/list_dialog.hpp"
#include "annotations/list_preview.hpp"
#include "annotations/split_folder_dialog.hpp"
#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/temp_files.hpp"
#include "playback/playback_recipes.hpp"

namespace fs = std::filesystem;

namespace {

// Adds cue points at the cursor, lists and deletes them, and cuts the working copy into one file
// per section between them. A split gathers its settings in a shared Podela before the first job
// starts; napravi_deo then writes one part, has it checked in the background and calls itself for
// the next, so the parts are made strictly one after another. The generation number stored at the
// start is compared after each job, which is how a split notices that another file was opened or
// this one closed. The list command only supplies lambdas over a sorted copy; the dialog loop
// itself is _lista_petlja, shared with the errors list.
std::vector<std::string> stavke_oznaka(const std::vector<double>& sortirane) {
    std::vector<std::string> out;
    for (size_t i = 0; i < sortirane.size(); ++i) out.push_back(stavka_oznake(static_cast<int>(i) + 1, sortirane[i]));
    return out;
}

// What a split needs once the command that started it has returned; the callbacks keep it alive
// through the shared_ptr. imena and delovi run in parallel, so imena[i] is the file name of
// section delovi[i] and both must have the same length. kodek is filled for video only.
struct Podela {
    std::string src;
    std::string fascikla;
    std::vector<std::string> imena;
    std::string ext;
    bool zvuk = true;
    std::vector<std::string> kodek;
    std::vector<Komad> delovi;
    unsigned long generacija = 0;
};

// Opening or closing a file stops a split (its source, the working copy, is
// gone): the parts written so far stay, and the user hears how many.
void prekini_podelu(MainFrame* f, size_t upisano, size_t n) {
    f->_progress_done();
    f->_status(fmt(t("Deljenje prekinuto: upisano {0} od {1} delova."), upisano, n), true, "greska");
}

// Writes part i and goes on with i + 1 from the callback, so i counts the parts already finished.
// Three parts mean calls with 0, 1, 2 and finally 3, where i == n writes nothing and reports
// success.
void napravi_deo(MainFrame* f, std::shared_ptr<Podela> p, size_t i) {
    size_t n = p->delovi.size();
    if (i == n) {
        f->_progress_done();
        f->_ton(1000, 200);
        std::string poruka = fmt(t("Datoteka podeljena na {0} delova."), n);
        // A first name other than "01" means that the run was numbered on past taken names, so the
        // message gives the range. The test of n comes first because front() needs a name to
        // exist.
        if (n > 0 && p->imena.front() != ime_dela(1, p->ext))
            poruka += " " + fmt(t("Datoteke tih imena već postoje, pa su delovi nazvani od {0} do {1}."),
                                p->imena.front(), p->imena.back());
        f->_status(poruka);
        return;
    }
    const Komad& k = p->delovi[i];
    std::string izlaz = (fs::path(p->fascikla) / p->imena[i]).string();
    auto args = p->zvuk ? args_deo_zvuka(p->src, k, izlaz) : args_deo_videa(p->src, k, p->kodek, izlaz);
    run_ffmpeg(
        args,
        [f, p, i, n, izlaz](int rc, const std::string& err) {
            // The count depends on how this job ended: with five parts and i = 2, a success makes
            // three written parts, a failure leaves two.
            if (f->_generacija != p->generacija) {
                if (rc == 0 && i + 1 == n)
                    napravi_deo(f, p, n);  // the last part was written: the split is whole
                else
                    prekini_podelu(f, rc == 0 ? i + 1 : i, n);
                return;
            }
            // The chain ends here because napravi_deo is not called again; parts finished earlier
            // stay in the folder. A name taken since the split began also arrives here, as ffmpeg
            // then refuses to write.
            if (rc != 0) {
                f->_progress_done();
                f->_ffmpeg_error(err);
                return;
            }
            // ffmpeg can succeed and still leave a part without sound or
            // picture; the split says so rather than report success.
            platform::in_background(
                f->alive_token(),
                [izlaz] {
                    // The error_code overload turns a missing file into a failed check instead of
                    // an exception. The size is tested first, so an empty file is not probed at
                    // all.
                    std::error_code ec;
                    auto velicina = fs::file_size(izlaz, ec);
                    if (ec || velicina == 0) return false;
                    auto d = ffprobe_duration(izlaz);
                    return d && *d > 0.0;
                },
                [f, p, i, n](bool ispravan) {
                    // The rejected part is not counted, so the number of written parts is i and
                    // not i + 1.
                    if (!ispravan) {
                        f->_progress_done();
                        f->_status(fmt(t("Deo {0} je prazan ili nečitljiv. Deljenje prekinuto: upisano {1} od {2} "
                                         "delova."),
                                       p->imena[i], i, n),
                                   true, "greska");
                        return;
                    }
                    // Tested a second time because the file can be closed while the part is being
                    // probed. After the last part there is nothing left to stop, and the split
                    // finishes normally.
                    if (f->_generacija != p->generacija && i + 1 < n) {
                        prekini_podelu(f, i + 1, n);
                        return;
                    }
                    // Divided as doubles, since an integer division would stay at 0 until the last
                    // part; the first of three parts gives 33.
                    f->gauge->SetValue(
                        static_cast<int>(static_cast<double>(i + 1) / static_cast<double>(n) * 100.0));
                    napravi_deo(f, p, i + 1);
                });
        },
        [f](const std::string& line) { f->_log_ui(line); }, std::nullopt, {}, f->alive_token());
}

}  // namespace

void MainFrame::on_dodaj_oznaku(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    double pozicija = _play_pos;
    _napravi_backup(t("Dodavanje oznake"), false);
    // Only an exactly equal position counts as a duplicate. Points 0.0005 s apart are both kept,
    // although one deletion in the list, which works with LISTA_TOLERANCIJA, removes both.
    if (std::find(oznake.begin(), oznake.end(), pozicija) == oznake.end()) {
        oznake.push_back(pozicija);
        std::sort(oznake.begin(), oznake.end());
    }
    _ton(880, 100);
    _status(fmt(t("Oznaka dodana na {0}. Ukupno oznaka: {1}."), seconds_to_hms(pozicija), oznake.size()));
}

void MainFrame::on_lista_oznaka(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (oznake.empty()) {
        _status(t("Nema oznaka. Dodaj oznake pomoću Ctrl+Q."), true, "greska");
        _ton(300, 150);
        return;
    }
    _otvori_listu(t("Lista oznaka"), oznake.size(), &MainFrame::_on_lista_oznaka_impl);
}

// The lambdas hold the sorted copy by reference, which works because _lista_petlja returns only
// after the list is closed. The dialog's indexes refer to this copy, not to oznake.
void MainFrame::_on_lista_oznaka_impl() {
    auto sortirane = oznake;
    std::sort(sortirane.begin(), sortirane.end());
    _lista_petlja({
        t("Lista oznaka"), t("Brisanje oznake iz liste"), t("Oznaka obrisana. Oznaka:"),
        t("Lista oznaka zatvorena. Oznaka:"),
        [&] { return sortirane.size(); },
        [&] { return stavke_oznaka(sortirane); },
        [&](size_t i) {
            // One deletion can remove several close points, so the copy is made anew from oznake
            // instead of dropping just entry i.
            ukloni_oznake_kao(oznake, sortirane[i]);
            sortirane = oznake;
            std::sort(sortirane.begin(), sortirane.end());
        },
        [&](size_t i) {
            // From a cue point to the next one, or to the end.
            double od = sortirane[i];
            std::optional<double> duzina;
            // With points at 10, 25 and 40 the first entry plays 15 s from 10, and the last has no
            // length and plays to the end. Two equal points would give a length of zero, so that
            // case is left without one as well.
            if (i + 1 < sortirane.size() && sortirane[i + 1] - od != 0.0) duzina = sortirane[i + 1] - od;
            return std::make_pair(od, duzina);
        },
    });
}

void MainFrame::on_obrisi_oznake(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (oznake.empty()) {
        _status(t("Nema oznaka za brisanje."), true, "greska");
        return;
    }
    // The backup has to come before clear(), while the points are still there to be recorded.
    _napravi_backup(t("Brisanje svih oznaka"), false);
    oznake.clear();
    _ton(880, 100);
    _status(t("Sve oznake obrisane."));
}

// Settles the folder, the sections, the names and the encoder first and starts the jobs last, so
// each early return leaves the folder without a single new part.
void MainFrame::on_podeli_oznake(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (oznake.empty()) {
        _status(t("Nema oznaka. Prvo dodaj oznake pomoću Ctrl+Q."), true, "greska");
        return;
    }
    _ton(880, 100);
    auto p = std::make_shared<Podela>();
    // Copied before the dialog opens, so the sections come from the points as they were when the
    // command was given.
    std::vector<double> tacke = oznake;
    p->src = filepath;
    p->ext = lower_ext(fs::path(filepath).extension().string());
    // An unknown duration becomes 0, which delovi_podele takes as "stop at the last point": points
    // at 10 and 25 then give 0–10 and 10–25 only.
    double dur = duration.value_or(0.0);

    // The working copy lives in the private temporary folder, which exit
    // empties: parts belong beside the opened file, and a folder in there is
    // neither offered nor remembered.
    auto sacuvana = _cfg.get("Podesavanja", "podeli_fascikla");
    if (sacuvana && platform::is_temp_path(*sacuvana)) sacuvana.reset();
    std::error_code ec;
    std::string podrazumevana = sacuvana && !sacuvana->empty() && fs::is_directory(*sacuvana, ec)
                                    ? *sacuvana
                                    : fs::path(original_path.empty() ? p->src : original_path).parent_path().string();
    _log_ui(fmt(t("Podrazumevana fascikla iz ini: {0}"), podrazumevana));

    std::string fascikla;
    {
        SplitFolderDialog dlg(this, sacuvana.value_or(""), podrazumevana);
        int rc = dlg.ShowModal();
        fascikla = dlg.fascikla();
        if (rc != wxID_OK) return;
    }
    if (fascikla.empty()) {
        _status(t("Nije izabrana fascikla."), true, "greska");
        return;
    }
    // Tested again because the dialog may return a different folder from the one it was offered.
    if (platform::is_temp_path(fascikla)) {
        _status(t("Privremena fascikla se briše pri izlasku. Izaberi drugu fasciklu."), true, "greska");
        return;
    }
    if (!fs::is_directory(fascikla, ec)) {
        // The lookup of a missing folder can leave its own error in ec, which must not be mistaken
        // for a failure to create it.
        ec.clear();
        fs::create_directories(fascikla, ec);
        if (ec || !fs::is_directory(fascikla)) {
            // When creation reports no error and the path is still not a folder, ec has no text to
            // show, so the "not a directory" text is used.
            std::string razlog = ec ? platform::error_code_text(ec) : platform::errno_text(ENOTDIR);
            _status(fmt(t("Ne mogu kreirati fasciklu: {0}"), razlog), true, "greska");
            return;
        }
    }
    p->fascikla = fascikla;
    _cfg.set("Podesavanja", "podeli_fascikla", fascikla);
    // A failed save is only logged; the split goes ahead with the chosen folder.
    bool sacuvano = sacuvaj_config(_cfg);
    _log_ui(fmt(t("Fascikla sačuvana u ini: {0} — {1}"), fascikla, sacuvano ? std::string("OK") : t("GREŠKA")));

    p->delovi = delovi_podele(tacke, dur);
    // Files already in the folder are never replaced: the parts take the
    // next free numbers instead, and the end of the split says which.
    p->imena = imena_delova(p->delovi.size(), p->ext, [&](const std::string& ime) {
        std::error_code e;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // a taken name.
        return fs::exists(fs::symlink_status(fs::path(fascikla) / ime, e));
    });
    // No free run of names gives an empty list, and napravi_deo would then index past its end.
    if (p->imena.size() != p->delovi.size()) {
        _status(fmt(t("Ne mogu kreirati fasciklu: {0}"), fascikla), true, "greska");
        return;
    }
    p->zvuk = _zvucni_fajl();
    // Sound parts are stream-copied and need no encoder arguments.
    if (!p->zvuk) p->kodek = _kodek_za_ext(p->ext, p->src, false);
    p->generacija = _generacija;
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(fmt(t("Deljenje na {0} delova…"), p->delovi.size()));
    napravi_deo(this, p, 0);
}
