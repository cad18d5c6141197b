// "Dodaj tekst": one line drawn over the whole video, or several lines as
// captions that follow one another in equal parts of the duration.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/job_runner.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "video/font_lookup.hpp"
#include "video/overlay_dialogs.hpp"
#include "video/overlay_recipes.hpp"

using overlay::Args;

void MainFrame::on_dodaj_tekst(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    const std::string ext = lower_ext(platform::path_ext(filepath));
    if (_zvucni_fajl()) {
        _status(t("Dodavanje teksta nije dostupno za audio datoteke."), true, "greska");
        return;
    }
    if (_odbij_ako_radi()) return;

    std::string text, font;
    int size = 36, colour = 0, position = 0;
    {
        overlay::TextDialog dlg(this, duration);
        if (dlg.ShowModal() != wxID_OK) return;
        // Trimming first makes a text of nothing but blanks count as empty in the check below.
        text = overlay::trim(dlg.text());
        font = dlg.font();
        size = dlg.size();
        colour = dlg.colour();
        position = dlg.position();
    }
    if (text.empty()) {
        _status(t("Nisi uneo tekst."), true, "greska");
        return;
    }
    const auto lines = overlay::text_lines(text);
    // An unknown duration becomes 0.0. That stops a text of two or more lines, while a single line
    // goes on, since it is drawn over the whole video and needs no time slots.
    const double dur = duration.value_or(0.0);
    // Captions share the duration; without one they would all be empty and
    // nothing would be drawn.
    if (lines.size() >= 2 && !(dur > 0.0)) {
        _status(t("Trajanje datoteke nije poznato."), true, "greska");
        return;
    }
    // The lookup gives both a font file and a family name; the two attempts below use one each.
    const auto resolved = overlay::find_font(font);
    if (!resolved) {
        _status(fmt(t("Font nije pronađen: {0}"), font), true, "greska");
        return;
    }

    const std::string src = filepath;
    const std::string out = platform::fresh_temp_path(ext).string();
    const auto codec = _kodek_za_ext(ext, src);
    // Captions are drawn from filter scripts, one per attempt.
    std::vector<std::string> scripts;
    Args first, second;
    if (lines.size() >= 2) {
        // The two graphs differ only in how they point to the font: by its file with the flag
        // true, by its family name with the flag false. Lines, times and look are the same, so
        // either attempt gives the same captions.
        const std::string by_file = overlay::caption_filters(lines, dur, resolved->file, true, size, colour, position);
        const std::string by_name =
            overlay::caption_filters(lines, dur, resolved->family, false, size, colour, position);
        // The order matters: scripts[0] must hold the graph with the font file and scripts[1] the
        // one with the family name, as the argument lists below pick them by index.
        for (const std::string* graph : {&by_file, &by_name}) {
            scripts.push_back(platform::fresh_temp_path(".txt").string());
            std::string why;
            if (!platform::write_file_atomic(scripts.back(), *graph, &why)) {
                // The path was added to the list before the write, so this loop clears the script
                // that failed as well as one written before it.
                for (const auto& s : scripts) platform::remove_quietly(s);
                _status(fmt(t("Greška: {0}"), why), true, "greska");
                return;
            }
        }
        first = overlay::overlay_script_args(src, scripts[0], codec, out);
        second = overlay::overlay_script_args(src, scripts[1], codec, out);
    } else {
        // A single line needs no script; its filter goes straight into the arguments. front()
        // relies on text_lines giving at least one line for a text that is not empty.
        first = overlay::overlay_args(
            src, overlay::drawtext_filter(lines.front(), resolved->file, true, size, colour, position), codec, out);
        second = overlay::overlay_args(
            src, overlay::drawtext_filter(lines.front(), resolved->family, false, size, colour, position), codec,
            out);
    }

    // Both argument lists are complete and the scripts are on disk, so nothing after this point
    // refuses the command.
    _napravi_backup(t("Dodavanje teksta"));
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Dodavanje teksta…"));
    _obrada_u_toku = true;
    // The generation at the start is kept so that the callbacks can tell whether the document has
    // changed since. The busy flag above is set by hand because this command calls run_ffmpeg
    // directly.
    const auto gen = _generacija;
    const std::optional<double> length = dur;
    auto log = [this](const std::string& line) { _log_ui(line); };
    auto progress = [this](double done, std::optional<double> total) { _progress(done, total); };

    // Both attempts end here: the scripts go whatever happened.
    auto finish = [this, gen, out, scripts](int rc, const std::string& err) {
        _progress_done();
        for (const auto& s : scripts) platform::remove_quietly(s);
        // When the result is not taken over, the function stops here, and the document is neither
        // marked as modified nor reported as done.
        if (!_ugradi_rezultat(gen, rc, err, out)) return;
        modified = true;
        _ton(1000, 200);
        _status(t("Tekst dodat."));
    };
    run_ffmpeg(
        first,
        [this, gen, second, out, finish, log, progress, length](int rc, const std::string& err) {
            // A success needs no second attempt, and neither does a document that has moved on: if
            // the job began at generation 7 and the window is now at 8, a retry would work for a
            // state that is gone. In both cases finish does the cleaning up.
            if (rc == 0 || gen != _generacija) {
                finish(rc, err);
                return;
            }
            // The second attempt names the font instead of its file.
            _progress_done();
            // Both attempts write to the same path, so whatever the failed one left there is
            // removed before the second starts.
            platform::remove_quietly(out);
            // finish is passed directly as the callback, so the second exit code is final and
            // there is no third attempt.
            run_ffmpeg(second, finish, log, length, progress, alive_token());
        },
        log, length, progress, alive_token());
}
