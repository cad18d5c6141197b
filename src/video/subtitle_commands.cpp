// "Dodaj titlove": subtitle files burnt into the picture with a forced look.
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/one_pass.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/job_runner.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "video/font_lookup.hpp"
#include "video/overlay_dialogs.hpp"
#include "video/overlay_recipes.hpp"

// The refusals come before the dialog, so nobody picks files for a command that cannot run.
// Nothing is changed here: this handler only gathers paths and hands them to _dodaj_titl_fajlove.
void MainFrame::on_dodaj_titl(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_zvucni_fajl()) {
        _status(t("Dodavanje titla nije dostupno za audio datoteke."), true, "greska");
        return;
    }
    if (_odbij_ako_radi()) return;

    // The paths are copied out as UTF-8 strings inside the block, so the file dialog is destroyed
    // before SubtitleDialog opens. Cancelling returns from the whole command.
    std::vector<std::string> paths;
    {
        wxFileDialog fd(this, wxs(t("Odaberi fajl ili više fajlova sa titlom")), "", "",
                        wxs(t("Fajlovi titla") + "|*.srt;*.ass;*.ssa;*.vtt|" + t("Svi fajlovi") + "|*.*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
        if (fd.ShowModal() != wxID_OK) return;
        wxArrayString chosen;
        fd.GetPaths(chosen);
        for (const auto& p : chosen) paths.push_back(u8(p));
    }
    if (!paths.empty()) _dodaj_titl_fajlove(paths);
}

void MainFrame::_dodaj_titl_fajlove(const std::vector<std::string>& paths) {
    const std::string ext = lower_ext(platform::path_ext(filepath));

    // What FFmpeg will read: one file as it is (a file in code page 1250
    // turned into UTF-8), several merged into one SRT.
    std::vector<std::string> texts;
    // Every file is read before the settings are asked for. One unreadable file ends the command,
    // even when the others were read, and nothing has been written yet.
    for (const auto& p : paths) {
        auto bytes = platform::read_file(p);
        if (!bytes) {
            _status(fmt(t("Nije moguće pročitati datoteku: {0}"), p), true, "greska");
            return;
        }
        texts.push_back(std::move(*bytes));
    }
    std::string content, copy_ext;
    if (paths.size() == 1) {
        // Valid UTF-8 bytes pass through untouched; anything else goes through decode_text. Only
        // the text encoding can change here, so the copy keeps the extension of the chosen file,
        // with ".srt" for a name that has none.
        content = overlay::is_valid_utf8(texts[0]) ? texts[0] : overlay::decode_text(texts[0]);
        copy_ext = lower_ext(platform::path_ext(paths[0]));
        if (copy_ext.empty()) copy_ext = ".srt";
    } else {
        std::vector<std::string> decoded;
        for (const auto& b : texts) decoded.push_back(overlay::decode_text(b));
        content = overlay::merge_srt(decoded);
        copy_ext = ".srt";
    }

    std::string font;
    int size = 24, colour = 1, position = 0;
    {
        std::vector<std::string> names;
        for (const auto& p : paths) names.push_back(std::filesystem::path(p).filename().string());
        overlay::SubtitleDialog dlg(this, duration, names);
        if (dlg.ShowModal() != wxID_OK) return;
        font = dlg.font();
        size = dlg.size();
        colour = dlg.colour();
        position = dlg.position();
    }
    // The font is looked up before the temporary copy and the backup are made, so an unknown font
    // ends the command without leaving either behind.
    const auto resolved = overlay::find_font(font);
    if (!resolved) {
        _status(fmt(t("Font nije pronađen: {0}"), font), true, "greska");
        return;
    }

    const std::string src = filepath;
    const std::string out = platform::fresh_temp_path(ext).string();
    const auto codec = _kodek_za_ext(ext, src);
    const std::string copy = platform::fresh_temp_path(copy_ext).string();
    std::string why;
    if (!platform::write_file_atomic(copy, content, &why)) {
        // The write has failed, but the path is still cleared in case something exists there.
        platform::remove_quietly(copy);
        _status(fmt(t("Greška: {0}"), why), true, "greska");
        return;
    }
    // The filter reads the temporary copy, not the chosen file. The colour is used directly as an
    // index into overlay::colours(), so the dialog and that list must agree on order and length.
    const std::string filter = overlay::subtitles_filter(copy, resolved->family, size, overlay::colours()[colour].ass,
                                                         overlay::subtitle_alignment(position));

    // The undo entry is made only once nothing above can refuse any more; an earlier backup would
    // leave an undo step for an edit that never started.
    _napravi_backup(t("Dodavanje titla"));
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Dodavanje titla…"));
    // FFmpeg reads the subtitle copy during the pass, so it cannot be deleted here. Its removal is
    // handed over as the last callback, which holds its own copy of the path because the local
    // variable ends with this function.
    editing::one_pass(
        *this, _generacija, overlay::overlay_args(src, filter, codec, out), out, duration,
        [this] {
            modified = true;
            _ton(1000, 200);
            _status(t("Titl dodat."));
        },
        [copy] { platform::remove_quietly(copy); });
}
