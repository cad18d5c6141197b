// Exports of the selection that leave the document as it is: its sound alone,
// and a smaller copy. The job writes beside the chosen file and its output
// replaces that file only when the job succeeded.
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "audio/extract_recipes.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/job_runner.hpp"
#include "platform/accessibility.hpp"
#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace {

// A dangling symlink counts as taken too: exists() follows the link and reports false for it, so
// is_symlink() is asked as well. Errors go into `ec` instead of being thrown, and a name that
// cannot be examined reads as free.
bool taken(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec) || fs::is_symlink(p, ec);
}

// Puts the job's output in place; the reason when that fails.
std::optional<std::string> install(const std::string& tmp, const std::string& dest) {
    // The temporary file lies in the same directory as `dest`, so this is a plain rename and not a
    // copy between file systems. On POSIX it replaces an existing file in one step.
    if (std::rename(tmp.c_str(), dest.c_str()) == 0) return std::nullopt;
    // errno has to be read before the clean-up, whose own system calls may overwrite it.
    std::string why = platform::errno_text(errno);
    platform::remove_quietly(tmp);
    return why;
}

}  // namespace

// Asks for the target first, then lets FFmpeg write to a temporary name next to it; the completion
// callback renames that file over the target or removes it. The suggested folder and name come
// from `original_path`, while the sound is read from `filepath`.
void MainFrame::on_extract_audio(wxCommandEvent&) {
    if (!_check_markers_ili_sve()) return;
    _zaustavi_pregled();
    const fs::path orig(original_path);
    wxFileDialog dlg(this, wxs(t("Sačuvaj zvuk kao")), wxs(orig.parent_path().string()),
                     wxs(orig.stem().string()), audio::EXTRACT_FILTERS, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    const std::string dest = audio::extract_dest(u8(dlg.GetPath()));
    // Derived from the finished `dest`, because extract_args picks the encoder from the extension
    // of the name it is given, and that is `tmp`.
    const std::string tmp = audio::temp_beside(dest, taken);
    // The markers are dereferenced without a test here, which relies on the check at the top
    // having returned true.
    const double in = *marker_in, out = *marker_out;
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Izvlačenje zvuka…"));
    // The callbacks hold `dest` and `tmp` by value, so both names stay valid however long after
    // this handler's return they run.
    run_ffmpeg(
        audio::extract_args(filepath, in, out, tmp),
        [this, dest, tmp](int rc, const std::string& err) {
            _progress_done();
            if (rc != 0) {
                // A failed job leaves nothing where the user asked for a file.
                platform::remove_quietly(tmp);
                _ffmpeg_error(err);
                return;
            }
            // install() has already removed the temporary file when it gives a reason, so only the
            // message is left to do.
            if (auto why = install(tmp, dest)) {
                _status(fmt(t("Greška: {0}"), *why), true, "greska");
                return;
            }
            _ton(1000, 200);
            _status(fmt(t("Zvuk sačuvan kao {0}"), fs::path(dest).filename().string()));
        },
        [this](const std::string& line) { _log_ui(line); }, out - in,
        [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
}

// Estimates the selection's size, lets the user choose between automatic quality and a typed size,
// then encodes to a temporary name as the sound export does. A 1000 MB file of 3600 s with 900 s
// selected gives 250 MB, hence CRF 26 and an estimate of 150 MB.
void MainFrame::on_shrink(wxCommandEvent&) {
    if (!_check_markers_ili_sve()) return;
    const double in = *marker_in, out = *marker_out;
    std::error_code ec;
    const auto bytes = fs::file_size(filepath, ec);
    // file_size() returns the largest possible value on failure, so an error is turned into 0
    // bytes and the dialog shows ~0 MB.
    const double s = audio::shrink_estimate_mb(ec ? 0 : bytes, out - in, duration);
    const auto step = audio::shrink_step(s);
    const std::string ext = platform::path_ext(filepath);

    wxMessageDialog pitanje(this,
                            wxs(fmt(t("Originalna veličina segmenta: ~{0} MB\nAutomatska procena: {1}\n\nIzaberi način smanjivanja:"),
                                    static_cast<long long>(s), fmt(t(step.estimate_text), step.estimate_mb))),
                            wxs(t("Smanjivanje veličine")), wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_QUESTION);
    // Yes now means automatic and No means a typed size, and the rest of the handler reads the
    // answer that way. wxNO_DEFAULT therefore preselects the typed size.
    pitanje.SetYesNoCancelLabels(wxs(t("Automatski")), wxs(t("Unesi željenu veličinu")), wxs(t("Otkaži")));
    platform::focus_when_shown(&pitanje);
    const int izbor = pitanje.ShowModal();
    if (izbor != wxID_YES && izbor != wxID_NO) return;

    // Stays empty for the automatic choice, which makes shrink_args encode by CRF instead of by
    // bitrate.
    std::optional<long long> video_kbps;
    if (izbor == wxID_NO) {
        wxTextEntryDialog unos(this,
                               wxs(fmt(t("Upiši željenu veličinu u MB:\n(Original: ~{0} MB)\nPrimeri: 700, 1400, 4000"),
                                       static_cast<long long>(s))),
                               wxs(t("Željena veličina")), "700");
        if (unos.ShowModal() != wxID_OK) return;
        const auto mb = audio::parse_target_mb(u8(unos.GetValue()));
        // 700 MB over 3600 s gives 1592 kbps in total, of which 1464 are left for the picture. An
        // unreadable size and a length that yields no bitrate end in the same message.
        if (mb) video_kbps = audio::shrink_video_kbps(*mb, out - in);
        if (!mb || !video_kbps) {
            wxMessageBox(wxs(t("Nevažeća vrednost.")), wxs(t("Greška")), wxOK | wxICON_ERROR, this);
            return;
        }
        _log_ui(fmt(t("Cilj: {0} MB, video bitrate: {1} kbps"), static_cast<long long>(*mb), *video_kbps));
    }

    const fs::path orig(original_path);
    wxFileDialog dlg(this, wxs(t("Sačuvaj smanjeni fajl kao")), wxs(orig.parent_path().string()),
                     wxs(orig.stem().string()),
                     wxs(t("Isti format") + " (*" + ext + ")|*" + ext + "|MP4 (*.mp4)|*.mp4"),
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    const std::string dest = u8(dlg.GetPath());
    const std::string tmp = audio::temp_beside(dest, taken);
    // Comes after the last dialog, so cancelling any of them returns before this call and before
    // the gauge is touched.
    _zaustavi_pregled();
    gauge->SetValue(0);
    _faza(t("Smanjivanje veličine…"));
    auto args = audio::shrink_args(filepath, in, out, video_kbps, step.crf, tmp);
    // A name without an extension tells FFmpeg no format: the one offered
    // for it is MP4.
    if (platform::path_ext(dest).empty()) args.insert(args.end() - 1, {"-f", "mp4"});
    run_ffmpeg(
        std::move(args),
        [this, dest, tmp](int rc, const std::string& err) {
            _progress_done();
            if (rc != 0) {
                platform::remove_quietly(tmp);
                _ffmpeg_error(err);
                return;
            }
            if (auto why = install(tmp, dest)) {
                _status(fmt(t("Greška: {0}"), *why), true, "greska");
                return;
            }
            std::error_code size_ec;
            const auto size = fs::file_size(dest, size_ec);
            _ton(1000, 200);
            // Integer division drops the fraction, so 1.9 MB is shown as 1; a failed size query
            // shows 0.
            _status(fmt(t("Sačuvano. Veličina: {0} MB."),
                        static_cast<long long>(size_ec ? 0 : size / 1048576)));
        },
        [this](const std::string& line) { _log_ui(line); }, out - in,
        [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
}
