// The picture corrections: brightness, border removal, rotation,
// stabilisation and orientation. Each re-encodes the picture of the whole
// working copy in one pass and copies the sound.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <functional>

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
#include "video/video_recipes.hpp"

namespace {

using platform::fresh;

// The callers fill this with a braced list, so the order of the fields is part of the contract:
// refusal, undo description, progress label. All three are strings, so a swap would still compile
// and show the wrong text.
struct Efekat {
    std::string audio_poruka;  // the refusal for a sound file
    std::string opis;          // undo description
    std::string napredak;      // progress label
};

// The checks and the start every correction shares; false when refused.
bool pocni(MainFrame& f, const Efekat& e) {
    // The three refusals come first and in this order; a caller that gets false must return at
    // once, since no backup exists and no progress is shown.
    if (f._odbij_bez_fajla()) return false;
    if (f._zvucni_fajl()) {
        f._status(e.audio_poruka, true, "greska");
        return false;
    }
    if (f._odbij_ako_radi()) return false;
    // From here on the window changes: the preview is stopped before the backup is made and the
    // pass starts.
    f._zaustavi_pregled();
    f._napravi_backup(e.opis);
    f._ton(880, 100);
    f.gauge->SetValue(0);
    f._faza(e.napredak);
    return true;
}

// One re-encoding pass whose result replaces the working copy.
void prolaz(MainFrame& f, const std::function<video::Args(const std::string& out)>& args, const std::string& uspeh) {
    // The output takes the extension of the working copy, and reencode_args chooses the codec by
    // it: a ".webm" stays WebM with VP9, anything else gets H.264.
    const std::string out = fresh(lower_ext(platform::path_ext(f.filepath)));
    MainFrame* fp = &f;
    // args(out) is called right here, before one_pass starts, so callers may pass lambdas that
    // capture their locals by reference. The success callback can run later, so it holds a pointer
    // to the frame and its own copy of the message.
    editing::one_pass(f, f._generacija, args(out), out, f.duration, [fp, uspeh] {
        fp->modified = true;
        fp->_ton(1000, 200);
        fp->_status(uspeh);
    });
}

// The route for corrections that amount to one fixed -vf filter: check and start, then a single
// pass.
void filter_effect(MainFrame& f, const Efekat& e, const std::string& filter, const std::string& uspeh) {
    if (!pocni(f, e)) return;
    const std::string src = f.filepath;
    prolaz(f, [&](const std::string& out) { return video::filter_pass_args(src, filter, out); }, uspeh);
}

}  // namespace

void MainFrame::on_brightness(wxCommandEvent&) {
    filter_effect(*this, {t("Ovaj efekat radi samo na video datotekama."), t("Osvetljenje"), t("Obrada u toku…")},
                  video::BRIGHTNESS_FILTER, t("Auto osvetljenje završeno. Izmene primenjene."));
}

// The angle goes unchanged into the final message, while rotate_filter turns values other than 180
// and 270 as 90, so callers should pass only 90, 180 or 270.
void MainFrame::on_rotate(wxCommandEvent&, int stepeni) {
    filter_effect(*this, {t("Rotacija radi samo na video datotekama."), t("Rotacija"), t("Obrada u toku…")},
                  video::rotate_filter(stepeni), fmt(t("Rotacija {0}° završena. Izmene primenjene."), stepeni));
}

void MainFrame::on_stabilize(wxCommandEvent&) {
    filter_effect(*this,
                  {t("Stabilizacija radi samo na video datotekama."), t("Stabilizacija"), t("Stabilizacija u toku…")},
                  video::STABILIZE_FILTER, t("Stabilizacija završena. Izmene primenjene."));
}

// This does not go through filter_effect because orient_args takes no filter: the turning happens
// while FFmpeg decodes.
void MainFrame::on_auto_orient(wxCommandEvent&) {
    if (!pocni(*this, {t("Ovaj efekat radi samo na video datotekama."), t("Automatska orjentacija"),
                       t("Ispravlja orjentaciju…")}))
        return;
    const std::string src = filepath;
    prolaz(*this, [&](const std::string& out) { return video::orient_args(src, out); },
           t("Orijentacija ispravljena. Izmene primenjene."));
}

// Two runs: the first only measures the borders, the second crops by the values found. The checks
// and the backup are done once, before the first run.
void MainFrame::on_crop_auto(wxCommandEvent&) {
    if (!pocni(*this, {t("Ovaj efekat radi samo na video datotekama."), t("Odsecanje ivica"), t("Analiza u toku…")}))
        return;
    const std::string src = filepath;
    const auto gen = _generacija;
    // pocni does not set the busy flag, so it is set here to cover the analysis.
    _obrada_u_toku = true;
    // The analysis decodes at most 60 s and writes nothing; its exit code
    // does not matter, only the values it printed.
    run_ffmpeg(
        video::cropdetect_args(src),
        [this, gen, src](int, const std::string& err) {
            // A false answer ends the command before the second run is built.
            if (!_kraj_obrade(gen)) return;
            auto crop = video::parse_crop(err);
            if (!crop) {
                // No second pass follows to end the progress display, so it is ended here.
                _progress_done();
                _status(t("Nisu pronađene crne pruge."));
                return;
            }
            _log_ui("Crop: " + *crop);
            // The value goes into the filter as it was printed: "1920:800:0:140" becomes
            // "crop=1920:800:0:140", which keeps 800 rows starting 140 from the top. prolaz sets
            // up the output and reads the generation afresh for this second pass.
            prolaz(*this, [&](const std::string& out) { return video::filter_pass_args(src, "crop=" + *crop, out); },
                   t("Crne pruge uklonjene. Izmene primenjene."));
        },
        [this](const std::string& line) { _log_ui(line); }, std::nullopt, {}, alive_token());
}
