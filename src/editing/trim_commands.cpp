// Trim (keep the selection) and deletion of the selection.
#include <wx/stattext.h>

#include <filesystem>

#include "app/main_frame.hpp"
#include "editing/keep_ranges.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/one_pass.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/concat_list.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/temp_files.hpp"
#include "playback/pause_map.hpp"

namespace {
using platform::fresh;
}  // namespace

// Both routes end in `gotovo`: a sound file runs as a chain over one stretch, while a video goes
// to `keep_video_ranges`, which also gets `jedan_prolaz`. The checks stand before the backup, so a
// refused trim leaves the undo history as it was.
void MainFrame::on_trim(wxCommandEvent&) {
    if (!_check_markers()) return;
    if (_odbij_ako_radi()) return;
    // Copied out of the markers now, because `gotovo` resets them and the callbacks still need the
    // values.
    const double in = *marker_in, out = *marker_out;
    if (editing::trim_too_short(in, out)) {
        _status(t("Označeni segment je prekratak."), true, "greska");
        return;
    }
    // The backup has to come before the pause change is noted: `_napravi_backup` clears
    // `_pauze_pomak`, so a shift recorded earlier would be lost.
    _napravi_backup(t("Trim"));
    _pauze_zapamti_izmenu([in, out](const auto& p) { return playback::pauses_after_trim(p, in, out); });
    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    const std::string result = fresh(ext);
    const bool zvuk = _zvucni_fajl();
    _ton(880, 100);
    gauge->SetValue(0);
    _faza("Trim…");  // the same in every language
    _obrada_u_toku = true;
    const auto gen = _generacija;
    // Markers and play position belong to the old timeline, so they are dropped along with the old
    // length. A trim from 10 s to 25 s that reports 15 s ends with a 15 s document, no markers and
    // the cursor at 0.
    auto gotovo = [this](double novo_trajanje) {
        // What was kept gives the new length; no probe needed.
        duration = novo_trajanje;
        _set_label(lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(duration)));
        marker_in.reset();
        marker_out.reset();
        _play_pos = 0.0;
        _prikazi_markere();
        _show_pos();
        modified = true;
        _ton(1000, 200);
        _status(t("Trim završen. Izmene primenjene."));
    };
    // Everything but `this` is captured by value, so the pass does not depend on the locals of
    // `on_trim` still being there when it runs.
    auto jedan_prolaz = [this, gen, src, ext, in, out, result, gotovo]() {
        editing::one_pass(*this, gen, editing::trim_args(src, in, out, _kodek_za_ext(ext, src, false), result), result,
                          out - in, [gotovo, in, out] { gotovo(out - in); });
    };
    if (zvuk) {
        const auto plan_zvuka = sound_cut_plan(src);
        auto lanac = editing::sound_stretches_chain({{src, in, out, plan_zvuka.rate}}, src, plan_zvuka.encoder, plan_zvuka.frame,
                                                    fresh(".txt"), result, out - in);
        // The chain's string argument is ignored: the length is already known from the markers.
        lanac.done = [gotovo, in, out](const std::string&) { gotovo(out - in); };
        _pokreni_lanac(std::move(lanac));
        return;
    }
    // Here `gotovo` is passed as it is, so the new length is the one `keep_video_ranges` hands it,
    // which need not be exactly `out - in`.
    keep_video_ranges(*this, src, {{in, out}}, result, true, jedan_prolaz, gotovo);
}

// Takes the undo step before the real work starts, so `_obrisi_segment_interno` relies on a step
// being open and withdraws it when ffmpeg is missing or the markers are not usable.
void MainFrame::on_delete_seg(wxCommandEvent&) {
    if (!_check_markers()) return;
    if (_odbij_ako_radi()) return;
    _zaustavi_pregled();
    _napravi_backup(t("Brisanje segmenta"));
    _ton(880, 100);
    _obrisi_segment_interno();
}

void MainFrame::_obrisi_segment_interno() {
    if (!ffmpeg_path()) {
        _obrada_u_toku = false;
        // Nothing has been changed yet, so the step pushed by the caller goes away again and the
        // redo list and `modified` return to what they were.
        _povuci_korak();
        _status(t("FFmpeg nije pronađen."));
        return;
    }
    // Checked again here because the lines below dereference both markers and need a stretch
    // longer than zero.
    if (!marker_in || !marker_out || *marker_out <= *marker_in) {
        _obrada_u_toku = false;
        _povuci_korak();
        _status(t("Markeri nisu ispravni."));
        return;
    }
    const double in = *marker_in, out = *marker_out, dur = duration.value_or(0.0);
    const auto plan = editing::delete_plan(in, out, dur);
    if (plan.whole_file()) {
        _obrada_u_toku = false;
        _status(t("Selektovan je ceo fajl. Nije moguće obrisati sve."));
        return;
    }
    // The pieces join where their packets end, which may be some milliseconds
    // off the markers: the new length tells how much really went.
    _pauze_zapamti_izmenu([in, out, dur, path = filepath](const auto& p) {
        // With markers at 10 and 20 in a 60 s file, a result of 50.02 s means 9.98 s went, so the
        // pauses are moved as if the cut ended at 19.98. If the probe fails, the old length is
        // unknown or the file did not get shorter, the out marker itself is used.
        double b = out;
        if (auto now = ffprobe_duration(path); now && dur > 0 && dur - *now > 0) b = in + (dur - *now);
        return playback::pauses_after_delete(p, in, b);
    });
    gauge->SetValue(0);
    _faza(t("Brisanje isečenog dela…"));
    _obrada_u_toku = true;

    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    const std::string result = fresh(ext);
    const auto gen = _generacija;

    const auto ranges = editing::kept_ranges(in, out, dur, plan);
    // The sum of what stays: ranges 0 to 10 and 20 to 60 give 50 s.
    const double novo_trajanje = editing::ranges_length(ranges);

    if (!_zvucni_fajl()) {
        auto jedan_prolaz = [this, gen, src, ranges, ext, result, novo_trajanje]() {
            editing::one_pass(*this, gen, editing::keep_ranges_args(src, ranges, _kodek_za_ext(ext, src, false), result),
                              result, novo_trajanje, [this, novo_trajanje] { _posle_brisanja(novo_trajanje); });
        };
        // Two lengths are possible: this callback takes the one it is given, while `jedan_prolaz`
        // reports the sum of the ranges.
        keep_video_ranges(*this, src, ranges, result, true, jedan_prolaz,
                             [this](double novo) { _posle_brisanja(novo); });
        return;
    }

    // Sound: one run over the kept stretches of the working copy.
    const auto zvuk = sound_cut_plan(src);
    auto lanac = editing::sound_stretches_chain(editing::source_stretches(src, ranges, dur, zvuk.rate), src,
                                                zvuk.encoder, zvuk.frame, fresh(".txt"), result, novo_trajanje);
    lanac.done = [this, novo_trajanje](const std::string&) { _posle_brisanja(novo_trajanje); };
    _pokreni_lanac(std::move(lanac));
}

// The common end of the video and sound routes, reached with the length each route reports. The
// markers go because their times refer to the timeline before the cut.
void MainFrame::_posle_brisanja(double novo_trajanje) {
    _progress_done();
    // The kept stretches give the new length; no probe needed.
    duration = novo_trajanje;
    _set_label(lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(duration)));
    marker_in.reset();
    marker_out.reset();
    _prikazi_markere();
    modified = true;
    _ton(1000, 200);
    _status(t("Segment obrisan. Izmene primenjene."));
}
