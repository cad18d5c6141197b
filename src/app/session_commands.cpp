// Work that survives an abrupt end: the record of the open document written
// after every change, the offer to bring it back at the next start, and the
// end on a signal.
#include <sys/stat.h>
#include <wx/stattext.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/main_frame.hpp"
#include "app/session_record.hpp"
#include "app/unsaved_dialog.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/accessibility.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;

namespace {

// The bare name of `path` when it lies directly in `dir`, else "".
std::string name_in(const fs::path& dir, const std::string& path) {
    if (path.empty()) return {};
    fs::path p(path);
    return p.parent_path() == dir ? p.filename().string() : std::string();
}

// When the record was last written, as the question says it.
std::string changed_at(const fs::path& record) {
    struct stat st{};
    if (::stat(record.c_str(), &st) != 0) return {};
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d.%m.%Y. %H:%M", &tm);
    return buf;
}

}  // namespace

std::optional<std::string> MainFrame::_zapis_sesije() const {
    if (filepath.empty()) return std::nullopt;
    const fs::path dir = platform::temp_dir();
    app::SessionRecord r;
    r.opened = original_path;
    r.work = name_in(dir, filepath);
    // A working copy outside the run's folder cannot be brought back.
    if (r.work.empty() || r.opened.empty() || r.opened[0] != '/') return std::nullopt;
    r.modified = modified;
    r.cursor = _play_pos;
    r.duration = duration;
    r.marker_in = marker_in;
    r.marker_out = marker_out;
    r.greske = greske;
    r.oznake = oznake;
    auto steps = [&](const std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
        for (UndoEntry e : from) {
            e.fajl = name_in(dir, e.fajl);
            e.radna_kopija = name_in(dir, e.radna_kopija);
            to.push_back(std::move(e));
        }
    };
    steps(_undo_stek, r.undo);
    steps(_redo_stek, r.redo);
    return app::write_session_record(r);
}

void MainFrame::_zapisi_sesiju_ako_treba() {
    // A running edit has backed up already but not replaced the working
    // copy: the record keeps the state before it until it has ended.
    if (_zatvaranje || _obrada_u_toku || !_pisi_sesiju) return;
    // The cursor alone does not call for a record (it moves all the time
    // while playing); it rides along with the next one.
    const double cursor = _play_pos;
    _play_pos = 0.0;
    std::optional<std::string> kljuc = _zapis_sesije();
    _play_pos = cursor;
    std::string k = kljuc.value_or("");
    if (k == _poslednji_zapis_bez_kursora) return;
    _poslednji_zapis_bez_kursora = k;
    app::submit_session_record(platform::temp_dir(), kljuc ? _zapis_sesije().value_or("") : std::string());
}

bool MainFrame::ponudi_oporavak() {
    for (auto& s : app::find_ended_sessions(platform::sessions_parent(), platform::temp_dir())) {
        if (!s.record) {
            // Kept aside for a look by hand, and never read again.
            fs::path aside = s.dir;
            aside += ".damaged";
            std::error_code ec;
            fs::rename(s.dir, aside, ec);
            _status(fmt(t("Zapis prekinute sesije je oštećen i preskočen; fascikla je sačuvana: {0}"),
                        (ec ? s.dir : aside).string()),
                    true, "greska");
            continue;
        }
        const app::SessionRecord& r = *s.record;
        std::error_code ec;
        if (!r.modified || !fs::exists(s.dir / r.work, ec)) {
            fs::remove_all(s.dir, ec);
            continue;
        }
        const std::string name = fs::path(r.opened).filename().string();
        UnsavedDialog dlg(this, t("Prekinuta sesija"),
                          fmt(t("Kelvora je prekinuta pre nego što su izmene sačuvane. Vratiti izmene datoteke {0} ({1})?"),
                              name, changed_at(s.dir / platform::kSessionRecord)),
                          t("&Vrati izmene"), t("&Odbaci izmene"), t("&Kasnije"), true);
        // Right at start the window manager may hand the focus back to the
        // main window just after the question shows; a listener would then
        // hear the window and not the question. It takes the focus back
        // within its first seconds (later the user may have moved away).
        const auto shown = std::chrono::steady_clock::now();
        dlg.Bind(wxEVT_ACTIVATE, [&dlg, shown](wxActivateEvent& e) {
            e.Skip();
            if (!e.GetActive() && std::chrono::steady_clock::now() - shown < std::chrono::seconds(3))
                dlg.CallAfter([&dlg] {
                    if (dlg.IsModal()) dlg.Raise();
                });
        });
        const int answer = dlg.ShowModal();
        if (answer == wxID_NO) {
            fs::remove_all(s.dir, ec);
            continue;
        }
        if (answer != wxID_YES) continue;
        if (!platform::adopt_temp_dir(s.dir)) {
            _status(fmt(t("Izmene nisu vraćene: {0}"), platform::errno_text(errno)), true, "greska");
            continue;
        }
        const fs::path dir = platform::temp_dir();
        app::remove_unlisted_files(dir, r);
        auto steps = [&](const std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
            to.clear();
            for (UndoEntry e : from) {
                if (!e.fajl.empty()) e.fajl = (dir / e.fajl).string();
                if (!e.radna_kopija.empty()) e.radna_kopija = (dir / e.radna_kopija).string();
                to.push_back(std::move(e));
            }
        };
        _stop_ffplay();
        ++_generacija;
        original_path = r.opened;
        filepath = (dir / r.work).string();
        steps(r.undo, _undo_stek);
        steps(r.redo, _redo_stek);
        // A step whose snapshot is gone (its removal was under way when the
        // run ended) cannot be taken, nor can anything older than it.
        auto gone = [&](const UndoEntry& e) { return !e.fajl.empty() && !fs::exists(e.fajl, ec); };
        for (size_t i = _undo_stek.size(); i-- > 0;)
            if (gone(_undo_stek[i])) {
                _undo_stek.erase(_undo_stek.begin(), _undo_stek.begin() + static_cast<long>(i) + 1);
                break;
            }
        for (size_t i = _redo_stek.size(); i-- > 0;)
            if (gone(_redo_stek[i])) {
                _redo_stek.erase(_redo_stek.begin(), _redo_stek.begin() + static_cast<long>(i) + 1);
                break;
            }
        duration = r.duration;
        marker_in = r.marker_in;
        marker_out = r.marker_out;
        greske = r.greske;
        oznake = r.oznake;
        _greska_start.reset();
        _greska_segmenti.clear();
        _zabelezena_pozicija.reset();
        _play_pos = r.cursor;
        modified = true;
        const std::string hms = seconds_to_hms(duration);
        _set_label(lbl_file, fmt(t("Datoteka: {0}"), name));
        _set_label(lbl_duration, fmt(t("Trajanje: {0}"), hms));
        _prikazi_markere();
        _set_label(lbl_pos, fmt(t("Pozicija: {0}"), seconds_to_hms(_play_pos)));
        _osvezi_undo_meni();
        platform::set_title_keeping_name(this, fmt(t("{0} – {1} [radna kopija]"), get_app_name(), name));
        _status(fmt(t("Vraćene izmene datoteke {0}. Trajanje {1}. Izmene nisu sačuvane."), name, hms));
        _pripremi_kvalitet();
        return true;
    }
    return false;
}

void MainFrame::zavrsi_na_signal(int exit_code) {
    // What a normal exit keeps beside the opened file is kept here too.
    if (!_zatvaranje) _sacuvaj_greske_i_oznake();
    // A save the user asked for is finished rather than left half-written
    // beside the opened file.
    if (cuvanje_u_toku()) _sacekaj_cuvanje();
    _zatvaranje = true;
    const bool radilo = _obrada_u_toku;
    _prekini_otvaranje();
    _play_timer.Stop();
    _stop_ffplay();
    kill_ffmpeg_jobs();
    if (_ffmpeg_pipe_proc) _ffmpeg_pipe_proc->kill();
    app::finish_session_records();
    const fs::path dir = platform::temp_dir();
    std::optional<std::string> zapis;
    if (modified) {
        // During an edit the last record (the state before it) stands.
        if (radilo) zapis = platform::read_file(dir / platform::kSessionRecord);
        else zapis = _zapis_sesije();
    }
    std::optional<app::SessionRecord> r = zapis ? app::parse_session_record(*zapis) : std::nullopt;
    if (r && r->modified) {
        if (!radilo) platform::write_file_atomic(dir / platform::kSessionRecord, *zapis);
        app::remove_unlisted_files(dir, *r);
    } else {
        platform::remove_temp_dir();
    }
    std::_Exit(exit_code);
}
