// The audio effects: one runner that filters the selection in a single pass,
// and the ten commands that call it.
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <chrono>

#include "app/background.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "audio/effect_recipes.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/one_pass.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/probe_args.hpp"
#include "media/texts.hpp"
#include "platform/accessibility.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace {
// Every confirmation of the analysis goes to the log with this prefix.
const std::string ODLUKA = "  → ";

// The channel count of the first sound stream, or no value.
std::optional<int> probe_channels(const std::string& path) {
    // No value covers a missing ffprobe, a failed start, a non-zero exit, more than 15 seconds of
    // waiting and output that holds no number. The caller can't tell these apart and treats them
    // all as an unknown count.
    auto probe = ffprobe_path();
    if (!probe) return std::nullopt;
    auto r = platform::run_capture(media::stream_entry_probe_args(*probe, "a:0", "stream=channels", path),
                                   std::chrono::seconds(15));
    if (!r.started || r.timed_out || r.exit_code != 0) return std::nullopt;
    auto n = parse_probe_number(r.out);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}
}  // namespace

// The common path of the effects: check, back up, build the ffmpeg arguments, then start either a
// single pass or, when provera is given, the chain that measures its own result. The refusals all
// stand before the backup, so a refused command leaves no undo entry. posle_analize says that an
// analysis has already run for this command.
void MainFrame::_fx(const std::string& title, const std::string& af_filter, const std::string& status_msg,
                    std::optional<std::string> undo_opis, bool posle_analize,
                    std::optional<audio::LoudnessCheck> provera) {
    _log_ui("_fx pozvan: " + title);
    if (_odbij_ako_radi()) return;
    if (!_check_markers_ili_sve()) return;
    _zaustavi_pregled();
    auto ff = ffmpeg_path();
    _log_ui("ffmpeg putanja: " + ff.value_or(""));
    if (!ff) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    // Both markers are dereferenced here without a test of their own, relying on
    // _check_markers_ili_sve above. A duration of 0.0 stands for an unknown length.
    const double in = *marker_in, out = *marker_out, dur = duration.value_or(0.0);
    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    // The temporary file gets the source's extension because ffmpeg picks the container from it,
    // and fx_encoder_args picks the codec from the same extension.
    const std::string result = platform::fresh_temp_path(ext).string();
    // Without an undo text of its own the entry takes the title minus its trailing ellipsis, so
    // "Bass boost…" is listed as "Bass boost".
    _napravi_backup(undo_opis ? *undo_opis : audio::strip_ellipsis(title));
    // After an analysis the starting tone has already sounded, and the phase shows the title
    // instead of the general text.
    if (!posle_analize) _ton(880, 100);
    gauge->SetValue(0);
    _faza(posle_analize ? title : t("Obrada u toku…"));

    const std::string graph = audio::fx_filter_graph(in, out, dur, af_filter);
    // A sound file keeps its own format and bit depth.
    const bool video = is_video_container_ext(ext);
    // Video containers pass an empty list, which makes fx_encoder_args choose the sound codec by
    // extension alone.
    const auto own = video ? editing::Args{} : same_format_encoder(sound_format_for_source(src).value_or(SoundFormat{}));
    const auto encoder = audio::fx_encoder_args(ext, own);
    auto args = audio::fx_args(src, graph, video, encoder, result);
    const std::optional<double> length = dur > 0 ? std::optional<double>(dur) : std::nullopt;
    // The loudness commands leave here: their pass becomes the first step of a chain, and the
    // single pass below must not start as well.
    if (provera) {
        _proveri_glasnocu(std::move(args), *provera, src, result, in, out, dur, video, encoder, status_msg);
        return;
    }
    // The callback holds its own copy of status_msg, since the parameter is only a reference and
    // may be gone by the time the pass ends.
    editing::one_pass(*this, _generacija, std::move(args), result, length, [this, status_msg] {
        modified = true;
        _ton(1000, 200);
        _status(status_msg);
    });
}

// Builds a chain of five steps: filter, measure, decide, measure again, judge. The last two matter
// only when the decision was to apply a plain gain. A step that returns false puts the reason for
// the user in why. Nothing is started until the whole chain has been handed over at the end.
void MainFrame::_proveri_glasnocu(std::vector<std::string> args, audio::LoudnessCheck provera,
                                   const std::string& src, const std::string& result, double in, double out,
                                   double dur, bool video, const std::vector<std::string>& encoder,
                                   const std::string& status_msg) {
    using Kind = audio::LoudnessPlan::Kind;
    const std::optional<double> length = dur > 0 ? std::optional<double>(dur) : std::nullopt;
    // The measuring steps read only the marked stretch, so their length is out minus in, not that
    // of the whole file: markers at 10 and 25 give 15 seconds.
    const std::optional<double> stretch = out > in ? std::optional<double>(out - in) : std::nullopt;
    // The deciding step writes the plan and the two steps after it read it. The lambdas outlive
    // this function, so they share ownership instead of referring to a local.
    auto plan = std::make_shared<audio::LoudnessPlan>();
    // The figure is named only when there is one. A source without a usable measurement gets the
    // shorter sentence.
    auto nedostignut = [](std::optional<double> moguce) {
        return moguce ? fmt(t("Cilj od -16 LUFS nije dostignut (bez izobličenja najviše {0} LUFS). Snimak nije "
                              "promenjen."),
                            audio::loudness_text(*moguce))
                      : t("Cilj od -16 LUFS nije dostignut. Snimak nije promenjen.");
    };
    // The result is measured between the same in and out as the source: the part before the
    // stretch is joined in front of it at its old length, so the stretch sits at the same place in
    // both files.
    auto izmeri = [this, result, in, out](editing::Args& a) {
        _faza(t("Provera glasnoće…"));
        a = audio::normalize_analysis_args(result, in, out);
    };
    editing::Chain lanac;
    // The first step has its arguments ready and needs no function to prepare them. The later
    // steps start with empty arguments and fill them when their turn comes.
    lanac.steps.push_back({std::move(args), {}, length});
    // The result is measured over the stretch it filtered.
    lanac.steps.push_back({{},
                           [izmeri](const std::string&, editing::Args& a, std::string&) {
                               izmeri(a);
                               return true;
                           },
                           stretch});
    lanac.steps.push_back(
        {{},
         [this, plan, provera, src, result, in, out, dur, video, encoder, nedostignut](
             const std::string& err, editing::Args& a, std::string& why) {
             // err is what ffmpeg printed while measuring, with loudnorm's JSON block in it. If no
             // block can be read, izmereno is empty and the plan is made as for a missed target.
             const auto izmereno = audio::measured_loudness(err);
             if (izmereno)
                 _log_ui("  " + fmt(t("Glasnoća rezultata: {0} LUFS"), audio::loudness_text(*izmereno)));
             *plan = audio::loudness_plan(izmereno, provera.source);
             // The first pass was good enough: a stays empty, and the two remaining steps see a
             // kind other than Gain and pass.
             if (plan->kind == Kind::Reached) return true;
             if (plan->kind == Kind::Unreachable) {
                 // Ends the chain with a message. reachable may be empty here, for instance when
                 // the source was silent.
                 why = nedostignut(plan->reachable);
                 return false;
             }
             _log_ui("  " + fmt(t("Normalizacija nije pogodila cilj: primenjujem pojačanje od {0} dB"),
                                audio::loudness_text(plan->gain_db)));
             _faza(t("Pojačavanje…"));
             // The gain starts again from src, not from the result that missed, so the two
             // corrections don't add up. gain_chain puts the earlier filters in front of the gain
             // again, and the output replaces the first result under the same name.
             a = audio::fx_args(src, audio::fx_filter_graph(in, out, dur, audio::gain_chain(provera, *plan)),
                                video, encoder, result);
             return true;
         },
         length});
    // The gain's result is measured as well: only a result within the
    // tolerance is said to be done.
    lanac.steps.push_back({{},
                           [plan, izmeri](const std::string&, editing::Args& a, std::string&) {
                               // Only a gain has produced a new result. In the other case the
                               // first measurement already settled the matter and a is left empty.
                               if (plan->kind == Kind::Gain) izmeri(a);
                               return true;
                           },
                           stretch});
    lanac.steps.push_back({{},
                           [this, plan, nedostignut](const std::string& err, editing::Args&, std::string& why) {
                               // Without a gain there is no second measurement to judge, and err
                               // must not be read as one.
                               if (plan->kind != Kind::Gain) return true;
                               const auto izmereno = audio::measured_loudness(err);
                               if (izmereno)
                                   _log_ui("  " + fmt(t("Glasnoća rezultata: {0} LUFS"),
                                                      audio::loudness_text(*izmereno)));
                               if (audio::loudness_reached(izmereno)) return true;
                               // Here the message names the loudness that the gain really gave,
                               // not the one the plan had computed.
                               why = nedostignut(izmereno);
                               return false;
                           },
                           std::nullopt});
    lanac.result = result;
    // modified, the tone and the closing status belong to the end of the chain. Setting them
    // earlier would announce a result that the last measurement may still turn down.
    lanac.done = [this, status_msg](const std::string&) {
        modified = true;
        _ton(1000, 200);
        _status(status_msg);
    };
    _pokreni_lanac(std::move(lanac));
}

// Despite its name this handler runs the click removal filter. The undo text is given because it
// differs from the title.
void MainFrame::on_boost(wxCommandEvent&) {
    _fx(t("Uklanjanje klikova…"), audio::DECLICK_FILTER, t("Uklanjanje klikova završeno. Izmene primenjene."),
        t("Ukloni klik"));
}

// No undo text is passed, so _fx derives it from the title.
void MainFrame::on_bassboost(wxCommandEvent&) {
    _fx(t("Bass boost…"), audio::BASSBOOST_FILTER, t("Bass boost završen. Izmene primenjene."));
}

void MainFrame::on_compress(wxCommandEvent&) {
    _fx(t("Kompresija…"), audio::COMPRESS_FILTER, t("Kompresija završena. Izmene primenjene."));
}

// The fade's length is computed from the markers before _fx gets to check them, so the same two
// checks have to run here first. Markers at 10 and 15 give a fade of 5 seconds that fills the
// whole stretch.
void MainFrame::on_fadeout(wxCommandEvent&) {
    if (_odbij_ako_radi()) return;
    if (!_check_markers_ili_sve()) return;
    _fx(t("Postepeno utišavanje…"), audio::fade_out_filter(*marker_out - *marker_in),
        t("Postepeno utišavanje završeno. Izmene primenjene."), t("Utišaj"));
}

// Needs the same checks as the fade-out, and for the same reason: *marker_out and *marker_in are
// read while the arguments for _fx are being built.
void MainFrame::on_fadein(wxCommandEvent&) {
    if (_odbij_ako_radi()) return;
    if (!_check_markers_ili_sve()) return;
    _fx(t("Postepeno pojačavanje…"), audio::fade_in_filter(*marker_out - *marker_in),
        t("Postepeno pojačavanje završeno. Izmene primenjene."), t("Pojačaj"));
}

void MainFrame::on_stereo_to_mono(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    // Mixing two channels of a file that has one would halve its level:
    // the channel count is probed first, off the GUI thread.
    app::for_document(
        *this, app::OneEdit::hold, [src = filepath] { return probe_channels(src); },
        [this](std::optional<int> channels) {
            // Only a count known to be below two stops the command. When the probe gave no value
            // the effect goes ahead, so a missing ffprobe doesn't block it.
            if (channels && *channels < 2) {
                _status(t("Snimak je već mono. Nema šta da se menja."), true, "greska");
                return;
            }
            _fx(t("Stereo u mono…"), audio::STEREO_TO_MONO_FILTER, t("Stereo u mono završeno. Izmene primenjene."),
                t("Stereo u mono"));
        });
}

void MainFrame::on_mono_to_stereo(wxCommandEvent&) {
    _fx(t("Mono u stereo…"), audio::MONO_TO_STEREO_FILTER, t("Mono u stereo završeno. Izmene primenjene."),
        t("Mono u stereo"));
}

// The guards run before the question, so the user isn't asked for a level that can't be applied.
// _fx runs its own checks again after the dialog has closed.
void MainFrame::on_denoise(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    wxMessageDialog dlg(this,
                        wxs(t("Blagi: čisti laki šum i šuštanje, glas ostaje prirodan.\nJači: agresivnije čišćenje "
                              "za bučne snimke, može blago zagluhnuti glas.\n\nKoji nivo čišćenja šuma?")),
                        wxs(t("Uklanjanje šuma")), wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_QUESTION);
    // The labels replace Yes and No, but the ids stay: wxID_YES means the light filter and wxID_NO
    // the strong one. Labels and branches have to be changed together.
    dlg.SetYesNoCancelLabels(wxs(t("Blagi")), wxs(t("Jači")), wxs(t("Otkaži")));
    platform::focus_when_shown(&dlg);
    const int answer = dlg.ShowModal();
    std::string filter, nivo;
    if (answer == wxID_YES) {
        filter = audio::DENOISE_LIGHT_FILTER;
        nivo = t("Blagi");
    } else if (answer == wxID_NO) {
        filter = audio::DENOISE_STRONG_FILTER;
        nivo = t("Jači");
    } else {
        // Cancel and Escape leave before _fx is reached, so no backup is made.
        return;
    }
    // The chosen level goes into the title, the closing status and the undo text, so two runs with
    // different levels can be told apart.
    _fx(fmt(t("Uklanjanje šuma ({0})…"), nivo), filter, fmt(t("Uklanjanje šuma završeno ({0}). Izmene primenjene."), nivo),
        fmt(t("Ukloni šum ({0})"), nivo));
}

// Works in up to three ffmpeg stages, each started from the callback of the one before: measure
// the stretch, measure again behind the chosen filters, then apply through _fx. The second stage
// is skipped when the first gave no usable numbers. Until _fx is called nothing has been backed up
// or written.
void MainFrame::on_auto_fix(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    _zaustavi_pregled();
    _ton(880, 100);
    double start = 0.0, end = duration.value_or(0.0);
    // Both markers are needed here. With only one of them set, the analysis takes the whole file.
    if (!marker_in || !marker_out) {
        _log_ui(t("Automatska obrada: ceo fajl"));
    } else {
        start = *marker_in;
        end = *marker_out;
        _log_ui(fmt(t("Automatska obrada: {0} – {1}"), seconds_to_hms(start), seconds_to_hms(end)));
    }
    if (!ffmpeg_path()) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    gauge->SetValue(0);
    _faza(t("Analiza audio…"), true);
    // The analysis holds the working copy as the filter pass after it does.
    _obrada_u_toku = true;
    // The callbacks compare this copy with _generacija. If the number has changed by then, the
    // results belong to an earlier state and are dropped.
    const auto gen = _generacija;
    const std::string src = filepath;
    run_ffmpeg(
        audio::auto_fix_analysis_args(src, start, end),
        [this, gen, src, start, end](int rc, const std::string& err) {
            // Cleared before the first return, so no way out of the callback leaves the flag set,
            // and before _fx runs its own check for work in progress.
            _obrada_u_toku = false;
            if (gen != _generacija) return;
            // A failed analysis ends the command here, unlike in on_normalize, which goes on with
            // one-pass loudnorm.
            if (rc != 0) {
                _progress_done();
                _ffmpeg_error(err);
                return;
            }
            const auto plan = audio::auto_fix_plan(err);
            // A silent stretch is decided as NotANumber but still has values, so its "-inf"
            // reaches the log as well.
            if (plan.values && plan.decision != audio::AutoFixDecision::BadJson) {
                _log_ui("  " + fmt(t("Izmerena glasnoća: {0} LUFS (cilj: -16 LUFS)"), plan.values->input_i));
                _log_ui("  " + fmt(t("Dinamički opseg: {0} LU"), plan.values->input_lra));
                _log_ui("  " + fmt(t("Vršna vrednost: {0} dBTP"), plan.values->input_tp));
            }
            std::string odluka;
            switch (plan.decision) {
                case audio::AutoFixDecision::BadJson:
                    odluka = t("Analiza nije uspela, primenjujem standardnu normalizaciju");
                    break;
                case audio::AutoFixDecision::Quiet:
                    odluka = t("Snimak je PRETIHO — primenjujem pojačanje + normalizaciju + šum");
                    break;
                case audio::AutoFixDecision::Loud:
                    odluka = t("Snimak je PREGLASNO — primenjujem normalizaciju + kompresiju");
                    break;
                case audio::AutoFixDecision::Fine:
                    odluka = t("Glasnoća je uredna — primenjujem normalizaciju + blagi šum");
                    break;
                case audio::AutoFixDecision::NoBlock:
                case audio::AutoFixDecision::NotANumber:
                    odluka = t("Primenjujem standardnu normalizaciju");
                    break;
            }
            _log_ui(ODLUKA + odluka);
            // The rate is read from the first analysis and reused for the final chain, because
            // loudnorm puts out 192 kHz.
            const auto rate = audio::input_sample_rate(err);
            // Both ways to the effect end here. provera carries the filters that ran before
            // loudnorm and the loudness measured behind them, which the later check needs to work
            // out a plain gain.
            auto primeni = [this, rate](const std::string& chain, const std::string& pre,
                                        const std::optional<audio::LoudnormValues>& values) {
                audio::LoudnessCheck provera;
                provera.pre = pre;
                provera.source = values;
                provera.rate = rate;
                _fx(t("Automatska korekcija…"), chain, t("Automatska obrada završena. Izmene primenjene."),
                    t("Automatska korekcija"), true, provera);
            };
            // Empty filters mean that the plan holds a complete standard chain. Otherwise
            // plan.chain is empty and the chain is built after the second measurement.
            if (plan.filters.empty()) {
                primeni(audio::keep_sample_rate(plan.chain, rate), "", plan.values);
                return;
            }
            // The row's filters change the loudness: measure what they give,
            // so loudnorm after them lands on the target.
            _obrada_u_toku = true;
            run_ffmpeg(
                audio::auto_fix_measure_args(src, start, end, plan.filters),
                [this, gen, filters = plan.filters, rate, primeni](int rc2, const std::string& err2) {
                    _obrada_u_toku = false;
                    if (gen != _generacija) return;
                    if (rc2 != 0) {
                        _progress_done();
                        _ffmpeg_error(err2);
                        return;
                    }
                    std::optional<audio::LoudnormValues> values;
                    // Called only to fill values; the returned chain is dropped, and
                    // auto_fix_chain reads the same output again for its own. These are the levels
                    // behind the filters, not those of the untouched source.
                    audio::normalize_chain(err2, &values);
                    primeni(audio::keep_sample_rate(audio::auto_fix_chain(filters, err2), rate), filters, values);
                },
                [this](const std::string& line) { _log_ui(line); },
                end > start ? std::optional<double>(end - start) : std::nullopt,
                [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
        },
        [this](const std::string& line) { _log_ui(line); },
        end > start ? std::optional<double>(end - start) : std::nullopt,
        [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
}

// One analysis pass, then _fx with a loudnorm chain built from its numbers. Up to that call
// nothing has been backed up or changed, and the flag holds off other edits meanwhile.
void MainFrame::on_normalize(wxCommandEvent&) {
    _log_ui("on_normalize pozvan");
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    _zaustavi_pregled();
    if (!ffmpeg_path()) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    // Each missing marker is replaced on its own: with only the start set to 5 in a file of 60
    // seconds, 5 to 60 is analysed.
    const double start = marker_in.value_or(0.0);
    const double end = marker_out ? *marker_out : duration.value_or(0.0);
    _ton(880, 100);
    gauge->SetValue(0);
    // The analysis reads the whole stretch: its phase answers the key.
    _faza(t("Analiza glasnoće…"), true);
    _obrada_u_toku = true;
    const auto gen = _generacija;
    run_ffmpeg(
        audio::normalize_analysis_args(filepath, start, end),
        [this, gen](int, const std::string& err) {
            _obrada_u_toku = false;
            if (gen != _generacija) return;
            // A failed analysis leaves one-pass loudnorm.
            std::optional<audio::LoudnormValues> values;
            const auto rate = audio::input_sample_rate(err);
            // normalize_chain also fills values when it finds them unusable for a second pass, so
            // the line below can log a loudness even though the chain is the one-pass one.
            const std::string chain = audio::keep_sample_rate(audio::normalize_chain(err, &values), rate);
            if (values) _log_ui("  " + fmt(t("Izmerena glasnoća: {0} LUFS (cilj: -16 LUFS)"), values->input_i));
            // pre stays empty, as no filter comes before loudnorm here. If values is empty too, a
            // missed target can't be corrected with a gain.
            audio::LoudnessCheck provera;
            provera.source = values;
            provera.rate = rate;
            _fx(t("Normalizacija…"), chain, t("Normalizacija završena. Izmene primenjene."), t("Normalizacija"),
                true, provera);
        },
        [this](const std::string& line) { _log_ui(line); },
        end > start ? std::optional<double>(end - start) : std::nullopt,
        [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
}
