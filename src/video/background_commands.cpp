// A still image as the picture of the whole file: a sound file becomes an
// MP4 video, a video gets its picture replaced and keeps its sound stream.
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "video/video_recipes.hpp"

// The checks and the picker come first, so a cancel changes nothing. After that an undo step is
// taken, ffmpeg writes to a temporary file, and the callback puts that file in the place of the
// working copy.
void MainFrame::on_dodaj_sliku(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    const bool zvuk = _zvucni_fajl();
    if (zvuk) _status(t("Otvorena datoteka je audio — slika se dodaje kao video pozadina."), true, "greska");

    wxFileDialog izbor(this, wxs(t("Izaberi sliku")), "", "",
                       wxs(t("Slike") + " (*.jpg;*.jpeg;*.png;*.bmp)|*.jpg;*.jpeg;*.png;*.bmp|" + t("Svi fajlovi") +
                           "|*.*"),
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (izbor.ShowModal() != wxID_OK) return;
    const std::string slika = u8(izbor.GetPath());

    // ffmpeg never writes onto its own input; the working copy stays whole until the run has
    // succeeded.
    const std::string out = platform::fresh_temp_path(".mp4").string();
    _zaustavi_pregled();
    _napravi_backup(t("Dodavanje slike"));
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Obrada u toku…"));
    _obrada_u_toku = true;
    const auto gen = _generacija;
    run_ffmpeg(
        video::background_args(slika, src, zvuk, duration, out),
        [this, gen, src, ext, out](int rc, const std::string& err) {
            _progress_done();
            // `gen` is the value from the start of the job. On a false answer the callback ends
            // before it touches the document.
            if (!_kraj_obrade(gen, out)) return;
            if (rc != 0) {
                platform::remove_quietly(out);
                // The undo step was taken before the run, so a failed run withdraws it again.
                _povuci_korak();
                _ffmpeg_error(err);
                return;
            }
            if (ext == ".mp4") {
                if (!_zameni_radnu_kopiju(out)) return;
            } else {
                // MP4 data gets an MP4 name, so it is never saved or played
                // as what the old name says (song.mp3, clip.avi).
                std::string nova = video::mp4_path_for(src);
                std::error_code ec;
                // rename replaces an existing target without asking on POSIX systems. A fresh name
                // is therefore taken when the MP4 name is occupied, and also when the working copy
                // is the original itself.
                if (src == original_path || std::filesystem::exists(nova, ec))
                    nova = platform::fresh_temp_path(".work.mp4").string();
                if (std::rename(out.c_str(), nova.c_str()) != 0) {
                    // errno is read at once, as removing the file below could overwrite it.
                    const std::string why = platform::errno_text(errno);
                    platform::remove_quietly(out);
                    _povuci_korak();
                    _status(fmt(t("Greška: {0}"), why), true, "greska");
                    return;
                }
                // Only after the rename has succeeded is the step confirmed and the old working
                // copy removed; the original is never removed here.
                _potvrdi_korak();
                // The undo entry holds its own link to the old content.
                if (src != original_path) platform::remove_quietly(src);
                filepath = nova;
            }
            _pripremi_kvalitet();
            // The message reads `duration` when the callback runs, not when it is set up.
            _osvezi_trajanje([this] {
                modified = true;
                _ton(1000, 200);
                _status(fmt(t("Slika dodana kao pozadina. Trajanje: {0}"), seconds_to_hms(duration)));
            });
        },
        [this](const std::string& line) { _log_ui(line); }, duration,
        [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
}
