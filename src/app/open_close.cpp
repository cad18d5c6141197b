// Opening a file into a fresh document (through a working copy in the
// private temporary folder), closing it, the question about unsaved changes,
// and the shutdown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <future>

#include "annotations/annotation_files.hpp"
#include "app/main_frame.hpp"
#include "app/session_record.hpp"
#include "app/unsaved_dialog.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/accessibility.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;

namespace {

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// GTK matches file dialog patterns with regard to letter case, so "*.mp4"
// would hide CLIP.MP4; "*.[mM][pP]4" shows it whatever its case.
std::string any_case(const std::string& patterns) {
    std::string out;
    for (char c : patterns) {
        if (c >= 'a' && c <= 'z') {
            out += '[';
            out += c;
            out += static_cast<char>(c - 'a' + 'A');
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

struct MainFrame::Otvaranje {
    std::string path;
    fs::path work;
    std::atomic<bool> prekinuto{false};
    std::mutex m;
    std::condition_variable cv;
    bool kopija_gotova = false;  // the copying thread is done with the file
    bool ok = false;
    std::string error;
    int err = 0;
    std::optional<double> trajanje;
    int pct = -1;  // the last percentage handed to the window
};

std::function<int(std::uint64_t, std::uint64_t)> MainFrame::_otvaranje_korak_za_test;

std::string MainFrame::_radna_kopija_sufiks(const std::string& path) {
    return ".work" + fs::path(path).extension().string();
}

void MainFrame::on_open(wxCommandEvent&) {
    if (_odbij_ako_radi()) return;
    auto izaberi = [this] {
        std::string filter =
            t("Svi medija fajlovi") + "|" +
            any_case("*.mp4;*.mkv;*.avi;*.mov;*.flv;*.webm;*.vob;*.mp3;*.wav;*.ogg;*.aac;*.flac;*.m4a;*.wmv;*.ts;*.oga;*.opus;*.aiff;*.wma") +
            "|" + t("Svi fajlovi") + "|*.*";
        wxFileDialog dlg(this, wxs(t("Otvori fajl")), wxEmptyString, wxEmptyString, wxs(filter),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dlg.ShowModal() != wxID_OK) return;
        _load(u8(dlg.GetPath()));
    };
    if (modified && !_ask_discard(izaberi)) return;
    izaberi();
}

void MainFrame::open_from_command_line(const std::string& path) {
    if (_odbij_ako_radi()) return;
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    _load((ec ? fs::path(path) : full.lexically_normal()).string());
}

void MainFrame::_load(const std::string& path) {
    // One open or edit at a time: a second open waits for the first.
    if (_odbij_ako_radi()) return;
    // A file that cannot be read is reported; the document stays as it was.
    // Only a regular file is opened: reading a named pipe or a device would
    // wait for ever (the check looks before it opens, and never blocks).
    int open_error = 0;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        open_error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        open_error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        _status(fmt(t("Greška pri otvaranju: {0}"), t("nije obična datoteka")), true, "greska");
        return;
    } else {
        int probe_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (probe_fd < 0) open_error = errno;
        else ::close(probe_fd);
    }
    if (open_error != 0) {
        _status(fmt(t("Greška pri otvaranju: {0}"), platform::errno_text(open_error)), true, "greska");
        return;
    }

    // The working copy comes first: without one the open is refused, since
    // editing the opened file itself would change it without a save. A big
    // file takes a while to copy, so the copy runs on a thread of its own
    // (the duration probe, which reads the same content in the opened file,
    // beside it) and the window goes on answering and speaking meanwhile.
    auto o = std::make_shared<Otvaranje>();
    o->path = path;
    if (platform::temp_dir().empty()) {
        _status(t("Datoteka nije otvorena: privremena fascikla ne može da se napravi."), true, "greska");
        return;
    }
    o->work = platform::fresh_temp_path(_radna_kopija_sufiks(path));
    _otvaranje = o;
    _obrada_u_toku = true;
    _progress_done();
    _faza(t("Otvaranje datoteke…"));
    auto owner = alive_token();
    platform::in_background(owner, [o, owner, test_korak = _otvaranje_korak_za_test, this] {
        auto probe = std::async(std::launch::async, [o] {
            auto d = ffprobe_duration(o->path);
            std::lock_guard lock(o->m);
            o->trajanje = d;
        });
        platform::CopyWays ways;
        ways.step = [o, owner, test_korak, this](std::uint64_t copied, std::uint64_t total) {
            if (o->prekinuto) return ECANCELED;
            if (test_korak)
                if (int e = test_korak(copied, total)) return e;
            if (o->prekinuto) return ECANCELED;
            int pct = total > 0 ? static_cast<int>(copied * 100 / total) : 100;
            if (pct != o->pct && copied < total) {
                o->pct = pct;
                platform::post_to_gui(owner, [this, o, copied, total] {
                    if (_otvaranje == o) _progress(static_cast<double>(copied), static_cast<double>(total));
                });
            }
            return 0;
        };
        std::string error;
        int err = 0;
        bool ok = platform::copy_file_keep_times(o->path, o->work, &error, &err, &ways);
        {
            std::lock_guard lock(o->m);
            // An exit stopped the open: the copy goes, whole or not.
            if (ok && o->prekinuto) {
                platform::remove_quietly(o->work);
                ok = false;
            }
            o->ok = ok;
            o->error = error;
            o->err = err;
            o->kopija_gotova = true;
        }
        o->cv.notify_all();
        probe.wait();
    }, [this, o] { _zavrsi_otvaranje(o); });
}

void MainFrame::_prekini_otvaranje() {
    auto o = std::move(_otvaranje);
    if (!o) return;
    _obrada_u_toku = false;
    std::unique_lock lock(o->m);
    o->prekinuto = true;
    // The copy stops at its next step; a file system that hangs is not
    // waited for beyond reason (the temporary folder goes at exit anyway).
    o->cv.wait_for(lock, std::chrono::seconds(10), [&] { return o->kopija_gotova; });
    if (o->kopija_gotova && o->ok) platform::remove_quietly(o->work);
    o->ok = false;
}

void MainFrame::_zavrsi_otvaranje(const std::shared_ptr<Otvaranje>& o) {
    if (_otvaranje != o) return;
    _otvaranje.reset();
    _obrada_u_toku = false;
    _progress_done();
    const std::string path = o->path;
    const fs::path work = o->work;
    std::optional<double> trajanje;
    {
        std::lock_guard lock(o->m);
        trajanje = o->trajanje;
    }
    if (!o->ok) {
        const std::string& copy_error = o->error;
        const int copy_errno = o->err;
        _log_ui(fmt(t("Radna kopija nije napravljena u {0}: {1}"), work.parent_path().string(), copy_error));
        std::string razlog;
        if (copy_errno == ENOSPC || copy_errno == EDQUOT || copy_errno == EFBIG)
            razlog = t("nema mesta u privremenoj fascikli");
        else if (copy_errno == EACCES || copy_errno == EPERM || copy_errno == EROFS)
            razlog = t("u privremenu fasciklu se ne može pisati");
        else
            razlog = copy_error;
        _status(fmt(t("Datoteka nije otvorena: radna kopija nije napravljena ({0})."), razlog), true, "greska");
        return;
    }

    _stop_ffplay();
    // A big old working copy takes the file system a while to free.
    if (!filepath.empty() && filepath != original_path) platform::remove_in_background({filepath});
    original_path = path;
    filepath = work.string();

    ++_generacija;
    marker_in.reset();
    marker_out.reset();
    modified = false;
    _play_pos = 0.0;
    _playing = false;
    _pauziran = false;
    _play_start_time.reset();
    _play_start_pos = 0.0;
    _play_timer.Stop();
    _potvrdi_korak();
    _ocisti_undo_stek(_undo_stek);
    _ocisti_undo_stek(_redo_stek);
    _undo_stek.clear();
    _redo_stek.clear();
    greske.clear();
    oznake.clear();
    _greska_start.reset();
    _greska_segmenti.clear();
    _zabelezena_pozicija.reset();

    duration = trajanje;
    std::string name = file_name(path);
    std::string hms = seconds_to_hms(duration);
    _set_label(lbl_file, fmt(t("Datoteka: {0}"), name));
    _set_label(lbl_duration, fmt(t("Trajanje: {0}"), hms));
    _set_label(lbl_in, t("Početni marker: —"));
    _set_label(lbl_out, t("Završni marker: —"));
    _set_label(lbl_pos, t("Pozicija: 00:00:00"));

    // The markers remembered at the last save, for exactly this path.
    if (_cfg.get("Markeri", "filepath").value_or("") == path && !path.empty()) {
        auto restore = [&](const char* key, std::optional<double>& marker, wxStaticText* label,
                           const char* text) {
            std::string value = _cfg.get("Markeri", key).value_or("");
            if (value.empty()) return true;
            auto number = procitaj_broj(value);
            if (!number) return false;
            marker = *number;
            _set_label(label, fmt(t(text), seconds_to_hms(*number)));
            return true;
        };
        if (restore("marker_in", marker_in, lbl_in, "Početni marker: {0}"))
            restore("marker_out", marker_out, lbl_out, "Završni marker: {0}");
    }

    _status(fmt(t("Datoteka učitana: {0}. Trajanje {1}."), name, hms));
    _ucitaj_greske_i_oznake();
    if (auto bm = _ucitaj_obelezivac()) {
        _zabelezena_pozicija = *bm;
        _status(t("Obeležavač učitan:") + " " + seconds_to_hms(*bm), false);
    }
    platform::set_title_keeping_name(this, fmt(t("{0} – {1} [radna kopija]"), get_app_name(), name));
    _pripremi_kvalitet();
    _pauze_posle_promene();
}

void MainFrame::on_close_file(wxCommandEvent&) {
    if (_odbij_ako_radi()) return;
    if (modified && !_ask_discard([this] { _zatvori_fajl(); })) return;
    _zatvori_fajl();
}

void MainFrame::_zatvori_fajl() {
    _stop_ffplay();
    if (!filepath.empty() && filepath != original_path) platform::remove_in_background({filepath});
    ++_generacija;
    filepath.clear();
    original_path.clear();
    duration.reset();
    marker_in.reset();
    marker_out.reset();
    modified = false;
    _play_timer.Stop();
    _playing = false;
    _pauziran = false;
    _play_start_time.reset();
    _play_pos = 0.0;
    _set_label(lbl_file, t("Nije otvorena nijedna datoteka."));
    _set_label(lbl_duration, t("Trajanje: —"));
    _set_label(lbl_in, t("Početni marker: —"));
    _set_label(lbl_out, t("Završni marker: —"));
    _set_label(lbl_status, "");
    _set_label(lbl_pos, t("Pozicija: 00:00:00"));
    // Nothing said about the closed file may come back later.
    platform::forget_spoken(panel);
    platform::set_title_keeping_name(this, get_app_name());
    _pauze_proveri();  // stops the analysis of the closed file
}

bool MainFrame::_ask_discard(std::function<void()> posle_cuvanja) {
    UnsavedDialog dlg(this, t("Nesačuvane izmene"), t("Datoteka ima nesačuvane izmene."));
    int answer = dlg.ShowModal();
    if (answer == wxID_YES) {
        if (filepath.empty() || !modified) return true;
        // A fresh file renamed over the opened one: a failure leaves both
        // the opened file and the working copy as they were. The copy runs
        // in the background; what the user was doing goes on after it.
        _sacuvaj_u_pozadini(
            original_path,
            [this](bool ok, const std::string& error) {
                if (!ok) _status(fmt(t("Greška pri čuvanju: {0}"), error), true, "greska");
                else _status(t("Izmene sačuvane."));
            },
            std::move(posle_cuvanja));
        return false;
    }
    return answer == wxID_NO;
}

void MainFrame::on_exit(wxCloseEvent& event) {
    if (_zatvaranje) {
        event.Skip();
        return;
    }
    // A save still copying: the user asked for it, so the exit waits for it
    // rather than drop it. The window stays and says so; only a close that
    // cannot be refused waits here for the copy.
    if (cuvanje_u_toku()) {
        if (event.CanVeto()) {
            _odbij_ako_radi();
            event.Veto();
            return;
        }
        _sacekaj_cuvanje();
    }
    if (modified && !_ask_discard([this] { _zatvori(); })) {
        if (event.CanVeto()) {
            event.Veto();
            return;
        }
        _sacekaj_cuvanje();
    }
    _zatvori();
}

void MainFrame::on_izlaz_meni(wxCommandEvent&) { Close(); }

void MainFrame::_zatvori() {
    _sacuvaj_greske_i_oznake();
    _zatvaranje = true;
    // No half copy of a file still being opened stays behind.
    _prekini_otvaranje();
    _play_timer.Stop();
    _stop_ffplay();
    // Only the editor's own children: the runner's jobs and the preview's decoder.
    kill_ffmpeg_jobs();
    if (_ffmpeg_pipe_proc) {
        _ffmpeg_pipe_proc->kill();
        _ffmpeg_pipe_proc.reset();
    }
    std::vector<std::string> paths;
    if (!filepath.empty() && filepath != original_path) paths.push_back(filepath);
    if (!_clipboard_tmp.empty()) paths.push_back(_clipboard_tmp);
    for (const auto* stek : {&_undo_stek, &_redo_stek})
        for (const auto& e : *stek)
            if (!e.fajl.empty() && e.fajl != original_path) paths.push_back(e.fajl);
    platform::detached([paths = std::move(paths)]() mutable { MainFrame::_pocisti_temp(std::move(paths)); });
    // The exit removes the run's folder: no record may be written into it
    // behind that.
    app::finish_session_records();
    Destroy();
}

void MainFrame::_pocisti_temp(std::vector<std::string> paths) {
    for (const auto& p : paths) platform::remove_quietly(p);
}
