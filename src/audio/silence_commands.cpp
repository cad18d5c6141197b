// The silence commands: trimming the silent edges of the whole file,
// inserting a pause at the cursor, and removing every pause.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <chrono>

#include "app/background.hpp"
#include "app/main_frame.hpp"
#include "app/slider_dialog.hpp"
#include "app/wx_text.hpp"
#include "audio/silence_recipes.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/keep_ranges.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"
#include "platform/files.hpp"

namespace {

using platform::fresh;

// A probe's output, or "" when it cannot run or takes longer than 15 s.
std::string probe_output(const std::string& probe, const audio::Args& args) {
    // The exit code is not looked at: the text of a run that started and ended in time goes to the
    // parser as it is. An empty text is harmless to the callers, because the parsers then leave
    // their default values in place.
    std::vector<std::string> argv{probe};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = platform::run_capture(argv, std::chrono::seconds(15));
    if (!r.started || r.timed_out) return "";
    return r.out;
}

// The slider's value in words of the current language: a listener of the
// English or German editor hears "1.50 s", not a Serbian unit.
std::string slider_words(int v) { return audio::slider_value_words(v, t("milisekundi"), t("sekundi")); }

// The slider counts hundredths of a second, so 1 to 6000 stands for 0.01 to 60.00 s, a line step
// moves 10 ms and a page step one second. The caller turns the value back with slider_seconds, so
// both must keep this scale.
SliderDialogSetup pause_length_dialog(double pos) {
    SliderDialogSetup s;
    s.title = t("Dodaj tišinu");
    s.size = wxSize(440, 260);
    s.prompts = {fmt(t("Pozicija: {0}"), seconds_to_hms(pos)), t("Trajanje tišine u sekundama (0.01 do 60.00):")};
    s.slider_name = t("Trajanje tišine");
    s.min = audio::PAUSE_SLIDER_MIN;
    s.max = audio::PAUSE_SLIDER_MAX;
    s.value = audio::PAUSE_SLIDER_DEFAULT;
    s.line_step = 1;
    s.page_step = 100;
    // This first text must agree with PAUSE_SLIDER_DEFAULT: 100 / 100 is 1.00 s.
    s.field_text = "Odabrano: 1.00 s";
    s.value_text = [](int v) { return fmt(t("Trajanje tišine: {0}"), slider_words(v)); };
    s.ok_label = t("Dodaj");
    s.ok_colour = wxColour(0, 153, 76);
    s.cancel_label = t("Otkaži");
    return s;
}

// Same scale as the insert dialog, so slider_seconds reads both. Here the value is a threshold for
// the detection run and not a length to be made.
SliderDialogSetup min_pause_dialog() {
    SliderDialogSetup s;
    s.title = t("Ukloni tišinu");
    s.size = wxSize(460, 260);
    s.prompts = {t("Minimalno trajanje tišine za uklanjanje u sekundama (0.01 do 60.00):")};
    s.slider_name = t("Minimalno trajanje tišine");
    s.min = audio::PAUSE_SLIDER_MIN;
    s.max = audio::PAUSE_SLIDER_MAX;
    s.value = audio::PAUSE_SLIDER_DEFAULT;
    s.line_step = 1;
    s.page_step = 100;
    s.field_text = "Odabrano: 1.0 sekundi";
    s.value_text = [](int v) { return fmt(t("Minimalno trajanje tišine: {0}"), slider_words(v)); };
    s.ok_label = t("Ukloni");
    s.ok_colour = wxColour(180, 0, 0);
    s.cancel_label = t("Otkaži");
    return s;
}

}  // namespace

// Works in two FFmpeg runs. The first one only detects, and its callback computes the edges from
// the printed text and starts the second, which cuts, as a chain. The method itself returns as
// soon as the detection is handed over.
void MainFrame::on_auto_trim(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (!ffmpeg_path()) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    if (_odbij_ako_radi()) return;
    _zaustavi_pregled();
    _napravi_backup(t("Auto-trim tišine"));
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Analiza tišine…"));
    // The callback runs later, so the values it needs are copied into locals here and captured by
    // value. A member read in the callback could by then belong to another document.
    const double dur = duration.value_or(0.0);
    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    const bool audio_file = _zvucni_fajl();
    const auto gen = _generacija;
    // Raised by hand because the detection goes straight to run_ffmpeg; the cut later goes through
    // _pokreni_lanac.
    _obrada_u_toku = true;
    run_ffmpeg(
        audio::edge_detect_args(src),
        // A failed detection prints no silences: nothing is trimmed.
        [this, gen, dur, src, ext, audio_file](int, const std::string& err) {
            // Has to stay the first statement: when _kraj_obrade refuses the generation number
            // taken at the start, the callback ends before it touches the gauge, the status or the
            // file.
            if (!_kraj_obrade(gen)) return;
            const auto p = audio::edge_trim_points(audio::silence_numbers(err, "silence_start:", true),
                                                   audio::silence_numbers(err, "silence_end:", true), dur);
            // From here each way out has to finish the progress display itself, since no chain
            // follows that could do it.
            if (audio::edge_trim_nothing(p, dur)) {
                _progress_done();
                _status(t("Nema tišine za uklanjanje na ivicama."));
                return;
            }
            _faza(t("Uklanjam tišinu…"));
            const auto codec = audio_file ? editing::audio_copy_args(ext) : _kodek_za_ext(ext, src, false);
            const std::string result = fresh(ext);
            editing::Chain c;
            // The last value is the length the step will produce. Silence up to 1.2 s and from
            // 58.5 s on leaves 57.3 s.
            c.steps.push_back({audio::edge_cut_args(src, p, audio_file, codec, result), {}, p.end - p.start});
            c.result = result;
            c.done = [this, p, dur](const std::string&) {
                // The captured dur is the length before the cut, and the report needs that one: 60
                // - 58.5 gives 1.5 s cut at the end. The member is refreshed by this call and
                // would no longer fit p.
                _osvezi_trajanje([this, p, dur] {
                    modified = true;
                    _ton(1000, 200);
                    std::string report;
                    // A part appears only when its edge moved by more than 0.05 s. The start part
                    // ends in a blank, which the loop below takes off again when no end part
                    // follows.
                    if (auto s = audio::edge_cut_start(p))
                        report = fmt(t("Početak: -{0}s."), audio::one_decimal(*s)) + " ";
                    if (auto e = audio::edge_cut_end(p, dur))
                        report += fmt(t("Kraj: -{0}s."), audio::one_decimal(*e));
                    while (!report.empty() && report.back() == ' ') report.pop_back();
                    _status(fmt(t("Auto-trim završen. {0}"), report));
                });
            };
            _pokreni_lanac(std::move(c));
        },
        [this](const std::string& line) { _log_ui(line); }, std::nullopt, {}, alive_token());
}

// Asks for a length, probes the track in the background, then takes one of two ways. Sound with a
// known encoder and sample rate is written in a single run; everything else is split at the
// cursor, given a generated pause and joined again.
void MainFrame::on_dodaj_tisinu(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    // Read before the dialog opens, so the pause goes to the very position the dialog shows, even
    // if the play position moves meanwhile.
    const double pos = _play_pos;
    const double dur = duration.value_or(0.0);
    int v = 0;
    {
        // The block destroys the dialog before any work starts, so its value has to be copied out
        // while it still exists.
        SliderDialog dlg(this, pause_length_dialog(pos));
        if (dlg.ShowModal() != wxID_OK) return;
        v = dlg.value();
    }
    // Asked a second time because a modal dialog runs its own event loop, and another job may have
    // begun while it was open.
    if (_odbij_ako_radi()) return;
    const double length = audio::slider_seconds(v);
    _napravi_backup(t("Dodavanje tišine"));
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Dodavanje tišine…"));
    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    const bool audio_file = _zvucni_fajl();
    // Carries the results from the background function to the one that builds the chain. Fields
    // that do not apply keep their defaults: picture for a sound file, exact for a video.
    struct Probed {
        audio::SoundParams sound;
        audio::PictureParams picture;
        std::vector<std::string> codec;
        SoundCutPlan exact;
    };

    // The probes (and the quality probe of the encoder) run beside the
    // window, so it keeps answering keys and the screen reader meanwhile.
    app::for_document(
        *this, app::OneEdit::hold,
        [src, ext, audio_file] {
            // This function captures copies and not the window, so it can run beside it. For that
            // reason it calls the free kodek_za_ext, where the other commands use the member
            // _kodek_za_ext.
            Probed p;
            const std::string probe = ffprobe_path().value_or("ffprobe");
            p.sound = audio::parse_sound_probe(probe_output(probe, audio::sound_probe_args(src)));
            if (!audio_file) p.picture = audio::parse_picture_probe(probe_output(probe, audio::picture_probe_args(src)));
            // The quality of the source is looked up for a video only; a sound file passes a fixed
            // value and is spared that probe.
            p.codec = kodek_za_ext(ext, audio_file ? "22" : crf_for_source(src), false);
            if (audio_file) p.exact = sound_cut_plan(src);
            return p;
        },
        [this, src, ext, audio_file, pos, dur, length](Probed p) {
            const auto& sound = p.sound;
            const auto& picture = p.picture;
            const auto& codec = p.codec;
            const auto& exact = p.exact;
            // Shared by both ways below, so the message and the modified flag do not depend on how
            // the pause was put in.
            auto gotovo = [this](const std::string&) {
                _osvezi_trajanje([this] {
                    modified = true;
                    _ton(1000, 200);
                    _status(t("Tišina dodana."));
                });
            };
            // Both conditions are needed: the encoder writes the track again, and the rate turns
            // seconds into sample numbers. At 44100 Hz a cursor at 2.5 s is sample 110250.
            if (audio_file && !exact.encoder.empty() && exact.rate > 0) {
                // Sound cut to the sample: one run writes the track around a
                // pause of exactly its length, in the working copy's own format.
                const std::string result = fresh(ext);
                editing::Chain c;
                // The rest of the track is left out only when the cursor is at or past a known
                // end. With an unknown duration (0) it is kept, so that no sound is lost.
                c.steps.push_back({audio::pause_insert_args(src, sound, editing::sample_at(pos, exact.rate),
                                                            dur <= 0.0 || pos < dur,
                                                            editing::sample_at(length, exact.rate), exact.encoder,
                                                            result),
                                   {},
                                   dur + length});
                c.result = result;
                c.done = gotovo;
                _pokreni_lanac(std::move(c));
                return;
            }
            // The plan says which sides of the cursor hold anything. At the very start or end one
            // side is missing and the chain has two pieces in place of three.
            const auto plan = editing::paste_plan(pos, dur);
            const std::string before = fresh(ext), pause = fresh(ext), after = fresh(ext), list = fresh(".txt");
            // Sound whose packets are copied (MP3, AAC): the parts around the
            // pause are copied and the pause is made in the same encoding, so
            // the join copies them; the tags come from the working copy.
            const auto copy = editing::audio_copy_args(ext);
            // The order of the pushes is the order in which the pieces will play: before, pause,
            // after.
            std::vector<editing::SplicePiece> pieces;
            if (plan.before)
                pieces.push_back({before,
                                  audio_file ? editing::part_before_args(src, pos, copy, before)
                                             : editing::paste_before_args(src, pos, before),
                                  pos, true});
            pieces.push_back({pause,
                              audio_file ? audio::pause_audio_args(sound, length, audio::pause_codec(ext, sound, codec), pause)
                                         : audio::pause_video_args(sound, picture, length, codec, pause),
                              length, false});
            // The second value is again the piece's length: a cursor at 20 s in a file of 60 s
            // leaves 40 s. Video is encoded with the same codec list as the pause, so that the
            // pieces match at the join.
            if (plan.after)
                pieces.push_back({after, editing::part_after_args(src, pos, audio_file ? copy : codec, after),
                                  dur - pos, true});
            // (Ogg pieces carry their own set-up headers: re-encoded.)
            const bool copied = audio_file && ext != ".ogg" && ext != ".oga" && ext != ".opus";
            // The copying list opens src as a further input, so it relies on the concat list being
            // input 0. Ogg sound and video are encoded anew by the join instead.
            const auto join = copied ? audio::pause_join_codec(src, ext) : codec;
            auto lanac = editing::splice_chain(pieces, list, join, fresh(ext));
            lanac.done = gotovo;
            _pokreni_lanac(std::move(lanac));
        });
}

// Like the edge trim, a detection run whose callback starts the cutting chain. The backup,
// however, is made in the callback, once it is known that something will be removed.
void MainFrame::on_ukloni_tisinu(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    int v = 0;
    {
        SliderDialog dlg(this, min_pause_dialog());
        if (dlg.ShowModal() != wxID_OK) return;
        v = dlg.value();
    }
    const double min_pause = audio::slider_seconds(v);
    if (!ffmpeg_path()) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    // Checked again after the modal dialog, for the same reason as in on_dodaj_tisinu.
    if (_odbij_ako_radi()) return;
    _zaustavi_pregled();
    const double dur = duration.value_or(0.0);
    gauge->SetValue(0);
    _faza(t("Analiza tišine…"));
    _ton(880, 100);
    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    const auto gen = _generacija;
    _obrada_u_toku = true;
    run_ffmpeg(
        audio::removal_detect_args(src, min_pause),
        // A failed detection prints no pauses: nothing is removed.
        [this, gen, dur, src, ext](int, const std::string& err) {
            if (!_kraj_obrade(gen)) return;
            // Uses the looser reading of the numbers, unlike the edge trim, and needs both lists
            // in output order because they are paired by position.
            const auto pauses = audio::pair_pauses(audio::silence_numbers(err, "silence_start:", false),
                                                   audio::silence_numbers(err, "silence_end:", false));
            if (pauses.empty()) {
                _progress_done();
                _status(t("Nije pronađena tišina duža od zadate vrednosti."));
                return;
            }
            const auto kept = audio::kept_between_pauses(pauses, dur);
            // Happens when no stretch between the pauses is longer than MIN_SEG. Leaving here
            // avoids a run with nothing to write and keeps the working copy as it was.
            if (kept.empty()) {
                _progress_done();
                _status(t("Ceo fajl je tišina — ništa nije sačuvano."), true, "greska");
                return;
            }
            _napravi_backup(t("Uklanjanje tišine"));
            _faza(fmt(t("Uklanjanje tišine iz {0} delova…"), kept.size()));
            const std::string result = fresh(ext);
            // The length of the result, given to the chain in either branch. Pauses at 10 to 12 s
            // and 30 to 31 s in a file of 60 s keep 10 + 18 + 29 = 57 s.
            const double length = editing::ranges_length(kept);
            editing::Chain c;
            if (!_zvucni_fajl()) {
                // Picture and sound in one pass, so they stay in step.
                c.steps.push_back(
                    {editing::keep_ranges_args(src, kept, _kodek_za_ext(ext, src, false), result), {}, length});
                c.result = result;
            } else {
                // Sound: one run over the kept stretches, cut as a delete cuts
                // (to the sample where the format allows, else on packet edges).
                const auto zvuk = sound_cut_plan(src);
                // Assigns a whole new chain, and result is passed in rather than set afterwards as
                // in the video branch.
                c = editing::sound_stretches_chain(editing::source_stretches(src, kept, dur, zvuk.rate), src,
                                                   zvuk.encoder, zvuk.frame, fresh(".txt"), result, length);
            }
            // The closing message counts the pauses, while the phase text above counts the kept
            // stretches. In the example of two pauses these are 2 and 3.
            const size_t removed = pauses.size();
            // Set after both branches on purpose: the sound branch replaces the chain, and a
            // handler given earlier would be lost.
            c.done = [this, removed](const std::string&) {
                _osvezi_trajanje([this, removed] {
                    modified = true;
                    _ton(1000, 200);
                    _status(fmt(t("Tišina uklonjena. Obrisano {0} tihih delova."), removed));
                });
            };
            _pokreni_lanac(std::move(c));
        },
        [this](const std::string& line) { _log_ui(line); }, std::nullopt, {}, alive_token());
}
