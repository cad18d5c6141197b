// Saving the working copy over the opened file, saving under another name,
// and the export of the selection to another format.
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/keep_ranges.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/accessibility.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;

namespace {

// Runs `say` once the window has been active again for a moment, or after
// two seconds at the latest. A window that becomes active is presented by
// the screen reader with its focus and that focus's description; a status
// landing while that presentation is still pending is heard twice, once with
// the window and once as a change.
void once_presented(wxTopLevelWindow* window, std::function<void()> say) {
    using clock = std::chrono::steady_clock;
    auto* timer = new wxTimer();
    const auto start = clock::now();
    auto active_since = std::make_shared<std::optional<clock::time_point>>();
    wxWeakRef<wxTopLevelWindow> w(window);
    timer->Bind(wxEVT_TIMER, [=](wxTimerEvent&) {
        const auto now = clock::now();
        if (!w) {
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            return;
        }
        if (!w->IsActive()) active_since->reset();
        else if (!*active_since) *active_since = now;
        using namespace std::chrono_literals;
        if ((*active_since && now - **active_since >= 400ms) || now - start >= 2s) {
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            say();
        }
    });
    timer->Start(50);
}

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// The working copy no longer has the opened file's kind (a command moved it
// to another extension, as a background image does with a sound file).
bool vrsta_promenjena(const MainFrame& f) {
    const std::string sufiks = MainFrame::_radna_kopija_sufiks(f.original_path);
    const std::string& w = f.filepath;
    if (w == f.original_path) return false;
    return w.size() < sufiks.size() || w.compare(w.size() - sufiks.size(), sufiks.size(), sufiks) != 0;
}

std::string marker_text(const std::optional<double>& m) { return m ? num_text(*m) : std::string(); }

// The export's temporary output beside the destination; a file of that name
// that is not ours is never overwritten.
std::string free_export_temp(const std::string& dest) {
    std::string tmp = editing::export_temp_path(dest);
    std::error_code ec;
    for (int n = 1; fs::exists(tmp, ec) || fs::is_symlink(tmp, ec); ++n)
        tmp = dest + ".tmp" + std::to_string(n) + lower_ext(platform::path_ext(dest));
    return tmp;
}
}  // namespace

void MainFrame::on_save(wxCommandEvent& event) {
    // A save copies the working copy: nothing may change it meanwhile, and a
    // second save would race the first.
    if (_odbij_ako_radi()) return;
    if (filepath.empty() || original_path.empty()) {
        _status(t("Nema otvorene datoteke."));
        return;
    }
    if (!modified) {
        _status(t("Nema izmena za čuvanje."));
        return;
    }
    // The working copy may have become another kind of file (a sound file
    // with a background image is an MP4 video now): its data never goes
    // under the old name; the user saves it under a name of its own kind.
    if (vrsta_promenjena(*this)) {
        const std::string vrsta = lower_ext(platform::path_ext(filepath));
        std::string naziv = vrsta.substr(vrsta.empty() ? 0 : 1);
        for (char& c : naziv) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string ime = fs::path(original_path).stem().string() + vrsta;
        _status(fmt(t("Radna kopija je sada {0} datoteka. Sačuvajte je kao {1}."), naziv, ime));
        on_save_as(event);
        return;
    }
    _sacuvaj_u_pozadini(original_path, [this](bool ok, const std::string& err) {
        if (!ok) {
            _status(fmt(t("Greška pri čuvanju: {0}"), err), true, "greska");
            return;
        }
        modified = false;
        _cfg.remove_section("Markeri");
        _cfg.set("Markeri", "marker_in", marker_text(marker_in));
        _cfg.set("Markeri", "marker_out", marker_text(marker_out));
        _cfg.set("Markeri", "filepath", original_path);
        sacuvaj_config(_cfg);  // a failure is printed there; the media file is saved
        _ton(1000, 200);
        _status(fmt(t("Izmene sačuvane u originalni fajl: {0}"), file_name(original_path)));
    });
}

void MainFrame::on_save_as(wxCommandEvent&) {
    if (_odbij_ako_radi()) return;
    if (filepath.empty() || original_path.empty()) {
        _status(t("Nema otvorene datoteke."));
        return;
    }
    // The working copy's own kind is the "same format" (it may differ from
    // the opened file's, see on_save).
    const bool promenjena = vrsta_promenjena(*this);
    const std::string ext = lower_ext(platform::path_ext(promenjena ? filepath : original_path));
    std::string filters = t("Isti format") + " (*" + ext + ")|*" + ext;
    for (const char* f : {"MP4 (*.mp4)|*.mp4", "MKV (*.mkv)|*.mkv", "AVI (*.avi)|*.avi", "MOV (*.mov)|*.mov",
                          "WebM (*.webm)|*.webm", "MP3 (*.mp3)|*.mp3", "WAV (*.wav)|*.wav", "AAC (*.aac)|*.aac",
                          "FLAC (*.flac)|*.flac", "OGG (*.ogg)|*.ogg"})
        filters += std::string("|") + f;
    filters += "|" + t("Svi fajlovi") + "|*.*";
    const fs::path orig(original_path);
    wxFileDialog dlg(this, wxs(t("Sačuvaj kao")), wxs(orig.parent_path().string()), wxs(orig.stem().string() + (promenjena ? ext : "")),
                     wxs(filters), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    const std::string dest = u8(dlg.GetPath());
    if (lower_ext(platform::path_ext(dest)) == ext) {
        _sacuvaj_u_pozadini(dest, [this, dest](bool ok, const std::string& err) {
            if (!ok) {
                _status(fmt(t("Greška: {0}"), err), true, "greska");
                return;
            }
            _ton(1000, 200);
            // The file chooser has just closed: the window comes back first.
            // The status is heard by its change alone; left in place, a
            // screen reader slow to present the returning window would read
            // it there once more.
            once_presented(this, [this, dest] {
                _status(fmt(t("Sačuvano kao: {0}"), file_name(dest)));
                platform::forget_spoken(panel);
            });
        });
        return;
    }
    if (!_check_markers()) return;
    _do_cut(dest);
}

struct MainFrame::Cuvanje {
    std::string src, dest;
    unsigned long generacija = 0;
    std::function<void(bool, const std::string&)> posle;
    std::function<void()> dalje;
    std::mutex m;
    std::condition_variable cv;
    bool gotovo = false;  // the copying thread is done
    bool ok = false;
    std::string error;
    int pct = -1;  // the last percentage handed to the window (copying thread only)
};

std::function<int(std::uint64_t, std::uint64_t)> MainFrame::_cuvanje_korak_za_test;

void MainFrame::_sacuvaj_u_pozadini(const std::string& dest, std::function<void(bool, const std::string&)> posle,
                                    std::function<void()> dalje) {
    // A big file takes seconds to copy and flush: the copy runs on a thread
    // of its own and the window goes on answering and speaking meanwhile.
    // The destination is replaced only by a rename of a complete copy.
    auto c = std::make_shared<Cuvanje>();
    c->src = filepath;
    c->dest = dest;
    c->generacija = _generacija;
    c->posle = std::move(posle);
    c->dalje = std::move(dalje);
    _cuvanje = c;
    _obrada_u_toku = true;
    _progress_done();
    _faza(t("Čuvanje datoteke…"));
    platform::in_background(alive_token(), [c, owner = alive_token(), test_korak = _cuvanje_korak_za_test, this] {
        platform::CopyWays ways;
        ways.step = [c, owner, test_korak, this](std::uint64_t copied, std::uint64_t total) {
            if (test_korak)
                if (int e = test_korak(copied, total)) return e;
            int pct = total > 0 ? static_cast<int>(copied * 100 / total) : 100;
            if (pct != c->pct && copied < total) {
                c->pct = pct;
                platform::post_to_gui(owner, [this, c, copied, total] {
                    if (_cuvanje == c) _progress(static_cast<double>(copied), static_cast<double>(total));
                });
            }
            return 0;
        };
        std::string error;
        const bool ok = platform::copy_file_replacing(c->src, c->dest, &error, &ways);
        {
            std::lock_guard lock(c->m);
            c->ok = ok;
            c->error = error;
            c->gotovo = true;
        }
        c->cv.notify_all();
    }, [this, c] { _zavrsi_cuvanje(c); });
}

void MainFrame::_zavrsi_cuvanje(const std::shared_ptr<Cuvanje>& c) {
    if (_cuvanje != c) return;
    _cuvanje.reset();
    _obrada_u_toku = false;
    _progress_done();
    if (c->generacija != _generacija) return;
    bool ok;
    std::string error;
    {
        std::lock_guard lock(c->m);
        ok = c->ok;
        error = c->error;
    }
    if (c->posle) c->posle(ok, error);
    if (ok && c->dalje) c->dalje();
}

void MainFrame::_sacekaj_cuvanje() {
    auto c = _cuvanje;
    if (!c) return;
    {
        std::unique_lock lock(c->m);
        c->cv.wait(lock, [&] { return c->gotovo; });
    }
    c->dalje = nullptr;
    _zavrsi_cuvanje(c);
}

void MainFrame::_do_cut(const std::string& dest) {
    const std::string src = filepath;
    const double mi = *marker_in, mo = *marker_out;
    const std::string tmp = free_export_temp(dest);
    _zaustavi_pregled();
    gauge->SetValue(0);
    _faza(t("Sečenje u toku…"));
    _napravi_backup(t("Sečenje"));
    const std::string dext = lower_ext(platform::path_ext(dest));
    const auto gen = _generacija;
    // The file the user asked for is written; the state below belongs to
    // the document the export started from.
    auto zapisano = [this, gen, dest] {
        if (gen != _generacija) return;
        _potvrdi_korak();
        marker_in.reset();
        marker_out.reset();
        _prikazi_markere();
        // The length is read off the window's thread.
        platform::in_background(
            alive_token(), [dest] { return ffprobe_duration(dest); },
            [this, gen](std::optional<double> trajanje) {
                _progress_done();
                if (gen != _generacija) return;
                _ton(1000, 200);
                _status(fmt(t("Izmene sačuvane. Trajanje: {0}"), seconds_to_hms(trajanje)));
            });
    };

    // Sound into a file of its own kind keeps its format and bit depth and
    // is cut as a delete cuts it (to the sample where the format allows).
    std::optional<editing::Args> isti_zapis;
    if (_zvucni_fajl())
        if (auto f = sound_format_for_source(src)) isti_zapis = export_sound_encoder(*f, dext);
    const SoundCutPlan zvuk = isti_zapis ? sound_cut_plan(src) : SoundCutPlan{};
    if (isti_zapis && zvuk.rate > 0) {
        auto lanac = editing::sound_stretches_chain({{src, mi, mo, zvuk.rate}}, src, *isti_zapis, zvuk.frame,
                                                    platform::fresh_temp_path(".txt").string(), tmp, mo - mi);
        // Nothing replaces the working copy: the output is renamed to the
        // chosen name once complete, and goes with the chain's files otherwise.
        lanac.result.clear();
        lanac.temp_files.push_back(tmp);
        lanac.check = [tmp, dest]() -> std::optional<std::string> {
            if (std::rename(tmp.c_str(), dest.c_str()) != 0) return platform::errno_text(errno);
            return std::nullopt;
        };
        lanac.done = [zapisano](const std::string&) { zapisano(); };
        lanac.failed = [this] { _povuci_korak(); };
        _pokreni_lanac(std::move(lanac));
        return;
    }

    const auto codec = _kodek_za_ext(dext, src, false);
    gauge->Pulse();
    run_ffmpeg(
        editing::segment_args(src, mi, mo, codec, tmp),
        [this, gen, dest, tmp, zapisano](int rc, const std::string& err) {
            if (rc != 0) {
                // Our partial output must not stay in the user's folder.
                platform::remove_quietly(tmp);
                if (gen != _generacija) return;
                _povuci_korak();
                _ffmpeg_error(err);
                return;
            }
            if (std::rename(tmp.c_str(), dest.c_str()) != 0) {
                std::string why = platform::errno_text(errno);
                platform::remove_quietly(tmp);
                if (gen != _generacija) return;
                _povuci_korak();
                _status(fmt(t("Greška: {0}"), why), true, "greska");
                return;
            }
            zapisano();
        },
        [this](const std::string& line) { _log_ui(line); }, mo - mi,
        [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
}
