// The audio effects: one runner that filters the selection in a single pass,
// and the ten commands that call it.
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <chrono>
#include <thread>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "audio/effect_recipes.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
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
    auto probe = ffprobe_path();
    if (!probe) return std::nullopt;
    auto r = platform::run_capture({*probe, "-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=channels", "-of", "default=noprint_wrappers=1:nokey=1", path_arg(path)},
                                   std::chrono::seconds(15));
    if (!r.started || r.timed_out || r.exit_code != 0) return std::nullopt;
    auto n = parse_probe_number(r.out);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}
}  // namespace

void MainFrame::_fx(const std::string& title, const std::string& af_filter, const std::string& status_msg,
                    std::optional<std::string> undo_opis, bool posle_analize) {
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
    const double in = *marker_in, out = *marker_out, dur = duration.value_or(0.0);
    const std::string src = filepath;
    const std::string ext = lower_ext(editing::path_ext(src));
    const std::string result = platform::fresh_temp_path(ext).string();
    _napravi_backup(undo_opis ? *undo_opis : audio::strip_ellipsis(title));
    if (!posle_analize) _ton(880, 100);
    gauge->SetValue(0);
    lbl_progress->SetLabel(wxs(t("Obrada u toku…")));

    const std::string graph = audio::fx_filter_graph(in, out, dur, af_filter);
    // A sound file keeps its own format and bit depth.
    const bool video = is_video_container_ext(ext);
    const auto own = video ? editing::Args{} : same_format_encoder(sound_format_for_source(src).value_or(SoundFormat{}));
    auto args = audio::fx_args(src, graph, video, audio::fx_encoder_args(ext, own), result);
    _obrada_u_toku = true;
    const auto gen = _generacija;
    run_ffmpeg(
        std::move(args),
        [this, gen, result, status_msg](int rc, const std::string& err) {
            _progress_done();
            if (!_ugradi_rezultat(gen, rc, err, result)) return;
            modified = true;
            _ton(1000, 200);
            _status(status_msg);
        },
        [this](const std::string& line) { _log_ui(line); }, dur > 0 ? std::optional<double>(dur) : std::nullopt,
        [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
}

void MainFrame::on_boost(wxCommandEvent&) {
    _fx(t("Uklanjanje klikova…"), audio::DECLICK_FILTER, t("Uklanjanje klikova završeno. Izmene primenjene."),
        t("Ukloni klik"));
}

void MainFrame::on_bassboost(wxCommandEvent&) {
    _fx(t("Bass boost…"), audio::BASSBOOST_FILTER, t("Bass boost završen. Izmene primenjene."));
}

void MainFrame::on_compress(wxCommandEvent&) {
    _fx(t("Kompresija…"), audio::COMPRESS_FILTER, t("Kompresija završena. Izmene primenjene."));
}

void MainFrame::on_fadeout(wxCommandEvent&) {
    if (_odbij_ako_radi()) return;
    if (!_check_markers_ili_sve()) return;
    _fx(t("Postepeno utišavanje…"), audio::fade_out_filter(*marker_out - *marker_in),
        t("Postepeno utišavanje završeno. Izmene primenjene."), t("Utišaj"));
}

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
    _obrada_u_toku = true;
    const auto gen = _generacija;
    const std::string src = filepath;
    std::thread([this, src, gen, owner = alive_token()] {
        auto channels = probe_channels(src);
        platform::post_to_gui(owner, [this, gen, channels] {
            _obrada_u_toku = false;
            if (gen != _generacija) return;
            if (channels && *channels < 2) {
                _status(t("Snimak je već mono. Nema šta da se menja."), true, "greska");
                return;
            }
            _fx(t("Stereo u mono…"), audio::STEREO_TO_MONO_FILTER, t("Stereo u mono završeno. Izmene primenjene."),
                t("Stereo u mono"));
        });
    }).detach();
}

void MainFrame::on_mono_to_stereo(wxCommandEvent&) {
    _fx(t("Mono u stereo…"), audio::MONO_TO_STEREO_FILTER, t("Mono u stereo završeno. Izmene primenjene."),
        t("Mono u stereo"));
}

void MainFrame::on_denoise(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    wxMessageDialog dlg(this,
                        wxs(t("Blagi: čisti laki šum i šuštanje, glas ostaje prirodan.\nJači: agresivnije čišćenje "
                              "za bučne snimke, može blago zagluhnuti glas.\n\nKoji nivo čišćenja šuma?")),
                        wxs(t("Uklanjanje šuma")), wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_QUESTION);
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
        return;
    }
    _fx(fmt(t("Uklanjanje šuma ({0})…"), nivo), filter, fmt(t("Uklanjanje šuma završeno ({0}). Izmene primenjene."), nivo),
        fmt(t("Ukloni šum ({0})"), nivo));
}

void MainFrame::on_auto_fix(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    _zaustavi_pregled();
    _ton(880, 100);
    double start = 0.0, end = duration.value_or(0.0);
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
    lbl_progress->SetLabel(wxs(t("Analiza audio…")));
    // The analysis holds the working copy as the filter pass after it does.
    _obrada_u_toku = true;
    const auto gen = _generacija;
    const std::string src = filepath;
    run_ffmpeg(
        audio::auto_fix_analysis_args(src, start, end),
        [this, gen, src, start, end](int rc, const std::string& err) {
            _obrada_u_toku = false;
            if (gen != _generacija) return;
            if (rc != 0) {
                _progress_done();
                _ffmpeg_error(err);
                return;
            }
            const auto plan = audio::auto_fix_plan(err);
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
            const auto rate = audio::input_sample_rate(err);
            auto primeni = [this](const std::string& chain) {
                _fx(t("Automatska korekcija…"), chain, t("Automatska obrada završena. Izmene primenjene."),
                    t("Automatska korekcija"), true);
            };
            if (plan.filters.empty()) {
                primeni(audio::keep_sample_rate(plan.chain, rate));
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
                    primeni(audio::keep_sample_rate(audio::auto_fix_chain(filters, err2), rate));
                },
                [this](const std::string& line) { _log_ui(line); }, std::nullopt, {}, alive_token());
        },
        [this](const std::string& line) { _log_ui(line); }, std::nullopt, {}, alive_token());
}

void MainFrame::on_normalize(wxCommandEvent&) {
    _log_ui("on_normalize pozvan");
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    _zaustavi_pregled();
    if (!ffmpeg_path()) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    const double start = marker_in.value_or(0.0);
    const double end = marker_out ? *marker_out : duration.value_or(0.0);
    _ton(880, 100);
    gauge->SetValue(0);
    lbl_progress->SetLabel(wxs(t("Analiza glasnoće…")));
    _obrada_u_toku = true;
    const auto gen = _generacija;
    run_ffmpeg(
        audio::normalize_analysis_args(filepath, start, end),
        [this, gen](int, const std::string& err) {
            _obrada_u_toku = false;
            if (gen != _generacija) return;
            // A failed analysis leaves one-pass loudnorm.
            std::optional<audio::LoudnormValues> values;
            const std::string chain =
                audio::keep_sample_rate(audio::normalize_chain(err, &values), audio::input_sample_rate(err));
            if (values) _log_ui("  " + fmt(t("Izmerena glasnoća: {0} LUFS (cilj: -16 LUFS)"), values->input_i));
            _fx(t("Normalizacija…"), chain, t("Normalizacija završena. Izmene primenjene."), t("Normalizacija"),
                true);
        },
        [this](const std::string& line) { _log_ui(line); }, std::nullopt, {}, alive_token());
}
