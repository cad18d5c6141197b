// Saving the working copy over the opened file, saving under another name,
// and the export of the selection to another format.
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace {
std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

std::string marker_text(const std::optional<double>& m) { return m ? num_text(*m) : std::string(); }

// The export's temporary output beside the destination; a file of that name
// that is not ours is never overwritten.
std::string free_export_temp(const std::string& dest) {
    std::string tmp = editing::export_temp_path(dest);
    std::error_code ec;
    for (int n = 1; fs::exists(tmp, ec) || fs::is_symlink(tmp, ec); ++n)
        tmp = dest + ".tmp" + std::to_string(n) + lower_ext(editing::path_ext(dest));
    return tmp;
}
}  // namespace

void MainFrame::on_save(wxCommandEvent&) {
    if (filepath.empty() || original_path.empty()) {
        _status(t("Nema otvorene datoteke."));
        return;
    }
    if (!modified) {
        _status(t("Nema izmena za čuvanje."));
        return;
    }
    std::string err;
    if (!platform::copy_file_replacing(filepath, original_path, &err)) {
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
}

void MainFrame::on_save_as(wxCommandEvent&) {
    if (filepath.empty() || original_path.empty()) {
        _status(t("Nema otvorene datoteke."));
        return;
    }
    const std::string ext = lower_ext(editing::path_ext(original_path));
    std::string filters = t("Isti format") + " (*" + ext + ")|*" + ext;
    for (const char* f : {"MP4 (*.mp4)|*.mp4", "MKV (*.mkv)|*.mkv", "AVI (*.avi)|*.avi", "MOV (*.mov)|*.mov",
                          "WebM (*.webm)|*.webm", "MP3 (*.mp3)|*.mp3", "WAV (*.wav)|*.wav", "AAC (*.aac)|*.aac",
                          "FLAC (*.flac)|*.flac", "OGG (*.ogg)|*.ogg"})
        filters += std::string("|") + f;
    filters += "|" + t("Svi fajlovi") + "|*.*";
    const fs::path orig(original_path);
    wxFileDialog dlg(this, wxs(t("Sačuvaj kao")), wxs(orig.parent_path().string()), wxs(orig.stem().string()),
                     wxs(filters), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    const std::string dest = u8(dlg.GetPath());
    if (lower_ext(editing::path_ext(dest)) == ext) {
        std::string err;
        if (!platform::copy_file_replacing(filepath, dest, &err)) {
            _status(fmt(t("Greška: {0}"), err), true, "greska");
            return;
        }
        _ton(1000, 200);
        _status(fmt(t("Sačuvano kao: {0}"), file_name(dest)));
        return;
    }
    if (!_check_markers()) return;
    _do_cut(dest);
}

void MainFrame::_do_cut(const std::string& dest) {
    const std::string src = filepath;
    const double mi = *marker_in, mo = *marker_out;
    const std::string tmp = free_export_temp(dest);
    _zaustavi_pregled();
    gauge->SetValue(0);
    lbl_progress->SetLabel(wxs(t("Sečenje u toku…")));
    _napravi_backup(t("Sečenje"));
    const auto codec = _kodek_za_ext(lower_ext(editing::path_ext(dest)), src, false);
    gauge->Pulse();
    const auto gen = _generacija;
    run_ffmpeg(
        editing::segment_args(src, mi, mo, codec, tmp),
        [this, gen, dest, tmp](int rc, const std::string& err) {
            if (rc != 0) {
                // Our partial output must not stay in the user's folder.
                platform::remove_quietly(tmp);
                if (gen == _generacija) _ffmpeg_error(err);
                return;
            }
            if (std::rename(tmp.c_str(), dest.c_str()) != 0) {
                std::string why = platform::errno_text(errno);
                platform::remove_quietly(tmp);
                if (gen == _generacija) _status(fmt(t("Greška: {0}"), why), true, "greska");
                return;
            }
            // The file the user asked for is written either way; the state
            // below belongs to the document the export started from.
            if (gen != _generacija) return;
            marker_in.reset();
            marker_out.reset();
            _prikazi_markere();
            auto trajanje = ffprobe_duration(dest);
            _progress_done();
            _ton(1000, 200);
            _status(fmt(t("Izmene sačuvane. Trajanje: {0}"), seconds_to_hms(trajanje)));
        },
        [this](const std::string& line) { _log_ui(line); }, mo - mi,
        [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
}
