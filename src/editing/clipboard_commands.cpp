// Copy, cut and paste of the selected segment through the clipboard file.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <filesystem>
#include <limits>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/keep_ranges.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/concat_list.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/clipboard.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/temp_files.hpp"
#include "playback/pause_map.hpp"

namespace fs = std::filesystem;

namespace {
using platform::fresh;

// Copy and cut share everything up to the new clipboard file.
struct SegmentCopy {
    std::string opis;        // undo description
    std::string napredak;    // progress label
    std::string poruka;      // success status
    bool iseci = false;
};
}  // namespace

// Opens an undo step, writes the selection to a fresh file and hands the finished clip to gotovo.
// Sound goes through one FFmpeg run, video through keep_video_ranges, with the single run passed
// along to it. The markers are dereferenced below without a further test, so _check_markers has to
// come first.
static void copy_segment(MainFrame& f, const SegmentCopy& kako) {
    if (!f._check_markers()) return;
    // A plain copy skips this check, and it does not raise _obrada_u_toku here either; both
    // concern the cut, which goes on to change the working file.
    if (kako.iseci && f._odbij_ako_radi()) return;
    if (!ffmpeg_path()) {
        f._status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    f._zaustavi_pregled();
    f._napravi_backup(kako.opis);
    f._ton(880, 100);
    f.gauge->SetValue(0);
    f._faza(kako.napredak);

    const double in = *f.marker_in, out = *f.marker_out;
    // What the copy takes of the pauses, so that a paste can move them.
    f._pauze_kopije.reset();
    // Held apart from _clipboard_pauze until the clip is ready, so a failed copy leaves the pauses
    // on the clipboard matching the clip that is still there.
    if (auto p = f._pauze_sada()) f._pauze_kopije = playback::pauses_within(*p, in, out);
    const std::string src = f.filepath;
    const std::string clip = fresh(platform::path_ext(src));
    const std::string ext = lower_ext(platform::path_ext(src));
    const bool zvuk = f._zvucni_fajl();
    const auto codec = zvuk ? editing::audio_copy_args(ext) : f._kodek_za_ext(ext, src, true);
    // The callbacks compare this with the window's current value; if it has changed in the
    // meantime, the result belongs to an earlier state and is dropped.
    const auto gen = f._generacija;
    const bool iseci = kako.iseci;
    const std::string poruka = kako.poruka;
    if (iseci) f._obrada_u_toku = true;
    MainFrame* fp = &f;
    // The clip is ready: it goes on the clipboard, and a cut deletes what was copied.
    auto gotovo = [fp, gen, clip, iseci, poruka, in, out](double duzina) {
        MainFrame& f = *fp;
        // Success confirms the undo step opened by _napravi_backup; the failure branch of the
        // single run withdraws it with _povuci_korak instead.
        f._potvrdi_korak();
        // The previous clip is deleted here, once its successor exists, so a failed copy still
        // leaves something to paste. The comparison keeps the new file from being removed.
        if (!f._clipboard_tmp.empty() && f._clipboard_tmp != clip) platform::remove_quietly(f._clipboard_tmp);
        f._clipboard_tmp = clip;
        f._clipboard_trajanje = duzina;
        f._clipboard_pauze = f._pauze_kopije;
        platform::put_files_on_clipboard({clip});
        f._ton(1000, 200);
        f._status(poruka);
        if (!iseci) return;
        // The deletion removes exactly what was copied, even if a marker
        // was moved while the copy ran.
        f._obrada_u_toku = true;
        // _obrada_u_toku, raised just before, covers the time until this posted call runs.
        platform::post_to_gui(f.alive_token(), [fp, gen, in, out] {
            // The generation may have changed while the call was waiting. The flag must be lowered
            // on this way out too, or it would stay raised with no job behind it.
            if (gen != fp->_generacija) {
                fp->_obrada_u_toku = false;
                return;
            }
            fp->marker_in = in;
            fp->marker_out = out;
            fp->_obrisi_posle_isecanja();
        });
    };
    // Sound cut to the sample is written again in its own format.
    const auto plan_zvuka = zvuk ? sound_cut_plan(src) : SoundCutPlan{};
    // An empty encoder selects the cut by time with codec; otherwise the markers become sample
    // numbers. At a rate of 44100, a selection from 1.5 to 2.0 s takes samples 66150 up to, but
    // not including, 88200.
    auto args = plan_zvuka.encoder.empty()
                    ? editing::segment_args(src, in, out, codec, clip)
                    : editing::sample_stretches_args(
                          {src}, {{0, editing::sample_at(in, plan_zvuka.rate), editing::sample_at(out, plan_zvuka.rate)}},
                          plan_zvuka.encoder, clip);
    auto jedan_prolaz = [fp, gen, clip, iseci, in, out, args, gotovo]() {
        run_ffmpeg(
            args,
            [fp, gen, clip, iseci, in, out, gotovo](int rc, const std::string& err) {
                MainFrame& f = *fp;
                // Lowered before the generation test, so that a dropped run releases it as well;
                // for a cut that succeeds, gotovo raises it again for the deletion.
                if (iseci) f._obrada_u_toku = false;
                if (gen != f._generacija) {
                    platform::remove_quietly(clip);
                    return;
                }
                f._progress_done();
                // The partly written clip goes and the undo step is withdrawn. The clipboard
                // members have not been touched yet, so the previous clip stays usable.
                if (rc != 0) {
                    platform::remove_quietly(clip);
                    f._povuci_korak();
                    f._ffmpeg_error(err);
                    return;
                }
                // The length is the one asked for, not a measured one: 12.0 to 20.0 gives 8.0. On
                // the keep_video_ranges path that function reports the length.
                gotovo(out - in);
            },
            [fp](const std::string& line) { fp->_log_ui(line); }, out - in,
            [fp](double done, std::optional<double> total) { fp->_progress(done, total); }, fp->alive_token());
    };
    if (zvuk) {
        jedan_prolaz();
        return;
    }
    // A video clip starts and ends on the very frames of the markers.
    keep_video_ranges(f, src, {{in, out}}, clip, false, jedan_prolaz, [fp, iseci, gotovo](double duzina) {
        // This has to come before gotovo, which raises the flag again for the deletion; in the
        // reverse order the deletion would wait with the flag down.
        if (iseci) fp->_obrada_u_toku = false;
        gotovo(duzina);
    });
}

void MainFrame::on_kopiraj_seg(wxCommandEvent&) {
    copy_segment(*this, {t("Kopiranje segmenta"), t("Kopiranje segmenta…"),
                         t("Segment kopiran u clipboard. Možete ga zalepiti u Kelvora ili Explorer."), false});
}

// The message already announces the deletion because gotovo shows it before the posted deletion
// starts.
void MainFrame::on_iseci_seg(wxCommandEvent&) {
    copy_segment(*this, {t("Isecanje segmenta"), t("Isecanje segmenta…"),
                         t("Segment kopiran u clipboard. Brišem iz datoteke…"), true});
}

void MainFrame::_obrisi_posle_isecanja() { _obrisi_segment_interno(); }

// Inserts the clipboard file at the play position. The clip must be of the same kind, sound or
// video, as the working file. Each path builds a new file r from the part before, the clip and the
// part after, and finishes in gotovo.
void MainFrame::on_zalepi_seg(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    std::error_code ec;
    // The overload taking ec returns false on a file system error instead of throwing.
    if (_clipboard_tmp.empty() || !fs::exists(_clipboard_tmp, ec)) {
        _status(t("Nema ničega u privremenoj memoriji. Kopirajte ili isecite segment pre lepljenja."), true,
                "greska");
        return;
    }
    // A video container may hold sound alone, so the content decides; the extension is the
    // fallback when has_picture gives no answer.
    const auto slika_gosta = has_picture(_clipboard_tmp);
    const std::string vrsta_gosta =
        slika_gosta ? (*slika_gosta ? "video" : "audio") : _tip_fajla(platform::path_ext(_clipboard_tmp));
    const bool zvuk = _zvucni_fajl();
    const std::string vrsta_domacina = zvuk ? "audio" : "video";
    if (vrsta_gosta != vrsta_domacina) {
        _status(fmt(t("Ne mogu zalepiti {0} na {1}."), vrsta_gosta, vrsta_domacina), true, "greska");
        return;
    }
    if (!ffmpeg_path()) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    // Read before _zaustavi_pregled, so nothing that call does to _play_pos can shift the paste.
    const double pos = _play_pos;
    _zaustavi_pregled();
    _napravi_backup(t("Lepljenje segmenta"));
    _ton(880, 100);

    const std::string src = filepath, clip = _clipboard_tmp;
    const std::string ext = lower_ext(platform::path_ext(src));
    const std::string g = fresh(ext), a = fresh(ext), b = fresh(ext), list = fresh(".txt"), r = fresh(ext);
    const double dur = duration.value_or(0.0);
    const auto plan = editing::paste_plan(pos, dur);
    if (_clipboard_pauze && _clipboard_trajanje) {
        // The pause map needs the point where the clip really lands, which moves to the file's
        // edge when a part is dropped. In a 60 s file, 30 stays 30, 0.05 becomes 0 and 59.95
        // becomes 60.
        const double kod = plan.before ? (plan.after ? pos : dur) : 0.0;
        _pauze_zapamti_izmenu(
            [kod, duzina = *_clipboard_trajanje, unutra = *_clipboard_pauze, dur, path = filepath](const auto& p) {
                // The joined pieces tell how long the insertion really is.
                double d = duzina;
                // With 60 s before and 68.02 s now, the insertion counts as 8.02 s. If probing
                // fails or the file has not grown, the clip's stored length is used.
                if (auto now = ffprobe_duration(path); now && dur > 0 && *now > dur) d = *now - dur;
                return playback::pauses_after_insert(p, kod, d, unutra);
            });
    }
    const auto codec = zvuk ? editing::audio_copy_args(ext) : _kodek_za_ext(ext, src, true);
    gauge->SetValue(0);
    _faza(t("Lepljenje segmenta…"));
    _log_ui(fmt(t("Lepim segment na poziciju {0}"), seconds_to_hms(pos)));
    // Stays empty when the clip's length is unknown. For sound, an 8 s clip pasted at 30 in a 60 s
    // file gives 68; pasted at 0.05 it gives 67.95, as the part before is dropped.
    std::optional<double> novo_trajanje;
    // The inner callback reads duration when it runs instead of capturing it here, so the message
    // can show the refreshed value.
    auto gotovo = [this, pos](std::optional<double> novo) {
        _osvezi_trajanje(
            [this, pos] {
                modified = true;
                _ton(1000, 200);
                _status(fmt(t("Segment zalepljen na {0}. Novo trajanje: {1}"), seconds_to_hms(pos),
                            seconds_to_hms(duration)));
            },
            novo);
    };
    if (zvuk) {
        // Sound: one run reads the working copy and the clip once.
        // What is kept around the clip, plus the clip (a part under the edge
        // threshold is dropped, as the pieces path drops it).
        if (_clipboard_trajanje)
            novo_trajanje = (plan.before ? pos : 0.0) + *_clipboard_trajanje + (plan.after ? dur - pos : 0.0);
        const auto plan_zvuka = sound_cut_plan(src);
        std::vector<editing::SoundStretch> stretches;
        // The order of the pushes is the order in the result, and both stretches of src meet at
        // the same pos.
        if (plan.before) stretches.push_back({src, 0.0, pos, plan_zvuka.rate});
        stretches.push_back({clip, 0.0, std::nullopt, 0});
        if (plan.after) stretches.push_back({src, pos, std::nullopt, plan_zvuka.rate});
        auto lanac = editing::sound_stretches_chain(stretches, src, plan_zvuka.encoder, plan_zvuka.frame, list, r, novo_trajanje);
        lanac.done = [gotovo, novo_trajanje](const std::string&) { gotovo(novo_trajanje); };
        _pokreni_lanac(std::move(lanac));
        return;
    }
    // Video: the picture around the clip is copied and only the frames at
    // the two seams are encoded again; stream-copied pieces cut at
    // keyframes when the streams do not allow that.
    auto jedan_prolaz = [this, src, clip, g, a, b, list, r, plan, pos, dur, codec, gotovo]() {
        std::vector<editing::SplicePiece> pieces;
        // paste_before_args stream-copies the head, whereas the tail and the join take codec. A
        // part that the plan drops gets no piece at all.
        if (plan.before) pieces.push_back({a, editing::paste_before_args(src, pos, a), pos, true});
        pieces.push_back({g, editing::guest_copy_args(clip, g), std::nullopt, false});
        if (plan.after) pieces.push_back({b, editing::part_after_args(src, pos, codec, b), dur - pos, true});
        auto lanac = editing::splice_chain(pieces, list, codec, r);
        // No total is worked out on this path, so _osvezi_trajanje is given no length.
        lanac.done = [gotovo](const std::string&) { gotovo(std::nullopt); };
        _pokreni_lanac(std::move(lanac));
    };
    std::vector<VideoStretch> stretches;
    // As an end it stands for the rest of the file, so neither the clip's length nor the working
    // file's has to be known.
    const double inf = std::numeric_limits<double>::infinity();
    if (plan.before) stretches.push_back({src, 0.0, pos});
    stretches.push_back({clip, 0.0, inf});
    if (plan.after) stretches.push_back({src, pos, inf});
    _obrada_u_toku = true;
    keep_video_stretches(*this, stretches, r, true, jedan_prolaz, [gotovo](double novo) { gotovo(novo); });
}
