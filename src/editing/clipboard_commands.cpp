// Copy, cut and paste of the selected segment through the clipboard file.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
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

namespace fs = std::filesystem;

namespace {
std::string fresh(const std::string& suffix) { return platform::fresh_temp_path(suffix).string(); }

// Copy and cut share everything up to the new clipboard file.
struct SegmentCopy {
    std::string opis;        // undo description
    std::string napredak;    // progress label
    std::string poruka;      // success status
    bool iseci = false;
};
}  // namespace

static void copy_segment(MainFrame& f, const SegmentCopy& kako) {
    if (!f._check_markers()) return;
    if (kako.iseci && f._odbij_ako_radi()) return;
    if (!ffmpeg_path()) {
        f._status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    f._zaustavi_pregled();
    f._napravi_backup(kako.opis);
    f._ton(880, 100);
    f.gauge->SetValue(0);
    f.lbl_progress->SetLabel(wxs(kako.napredak));

    const double in = *f.marker_in, out = *f.marker_out;
    const std::string src = f.filepath;
    const std::string clip = fresh(editing::path_ext(src));
    const std::string ext = lower_ext(editing::path_ext(src));
    const auto codec = is_audio_ext(ext) ? editing::audio_copy_args(ext) : f._kodek_za_ext(ext, src, true);
    const auto gen = f._generacija;
    const bool iseci = kako.iseci;
    const std::string poruka = kako.poruka;
    if (iseci) f._obrada_u_toku = true;
    MainFrame* fp = &f;
    run_ffmpeg(
        editing::segment_args(src, in, out, codec, clip),
        [fp, gen, clip, iseci, poruka, in, out](int rc, const std::string& err) {
            MainFrame& f = *fp;
            if (iseci) f._obrada_u_toku = false;
            if (gen != f._generacija) {
                platform::remove_quietly(clip);
                return;
            }
            f._progress_done();
            if (rc != 0) {
                platform::remove_quietly(clip);
                f._ffmpeg_error(err);
                return;
            }
            if (!f._clipboard_tmp.empty() && f._clipboard_tmp != clip) platform::remove_quietly(f._clipboard_tmp);
            f._clipboard_tmp = clip;
            f._clipboard_trajanje = out - in;
            platform::put_files_on_clipboard({clip});
            f._ton(1000, 200);
            f._status(poruka);
            if (!iseci) return;
            // The deletion removes exactly what was copied, even if a marker
            // was moved while the copy ran.
            f._obrada_u_toku = true;
            platform::post_to_gui(f.alive_token(), [fp, gen, in, out] {
                if (gen != fp->_generacija) {
                    fp->_obrada_u_toku = false;
                    return;
                }
                fp->marker_in = in;
                fp->marker_out = out;
                fp->_obrisi_posle_isecanja();
            });
        },
        [fp](const std::string& line) { fp->_log_ui(line); }, out - in,
        [fp](double done, std::optional<double> total) { fp->_progress(done, total); }, f.alive_token());
}

void MainFrame::on_kopiraj_seg(wxCommandEvent&) {
    copy_segment(*this, {t("Kopiranje segmenta"), t("Kopiranje segmenta…"),
                         t("Segment kopiran u clipboard. Možete ga zalepiti u Kelvora ili Explorer."), false});
}

void MainFrame::on_iseci_seg(wxCommandEvent&) {
    copy_segment(*this, {t("Isecanje segmenta"), t("Isecanje segmenta…"),
                         t("Segment kopiran u clipboard. Brišem iz datoteke…"), true});
}

void MainFrame::_obrisi_posle_isecanja() { _obrisi_segment_interno(); }

void MainFrame::on_zalepi_seg(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    std::error_code ec;
    if (_clipboard_tmp.empty() || !fs::exists(_clipboard_tmp, ec)) {
        _status(t("Nema ničega u privremenoj memoriji. Kopirajte ili isecite segment pre lepljenja."), true,
                "greska");
        return;
    }
    const std::string vrsta_gosta = _tip_fajla(editing::path_ext(_clipboard_tmp));
    const std::string vrsta_domacina = _tip_fajla(editing::path_ext(filepath));
    if (vrsta_gosta != vrsta_domacina) {
        _status(fmt(t("Ne mogu zalepiti {0} na {1}."), vrsta_gosta, vrsta_domacina), true, "greska");
        return;
    }
    if (!ffmpeg_path()) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    const double pos = _play_pos;
    _zaustavi_pregled();
    _napravi_backup(t("Lepljenje segmenta"));
    _ton(880, 100);

    const std::string src = filepath, clip = _clipboard_tmp;
    const std::string ext = lower_ext(editing::path_ext(src));
    const std::string g = fresh(ext), a = fresh(ext), b = fresh(ext), list = fresh(".txt"), r = fresh(ext);
    const double dur = duration.value_or(0.0);
    const auto plan = editing::paste_plan(pos, dur);
    const auto codec = is_audio_ext(ext) ? editing::audio_copy_args(ext) : _kodek_za_ext(ext, src, true);
    gauge->SetValue(0);
    lbl_progress->SetLabel(wxs(t("Lepljenje segmenta…")));
    _log_ui(fmt(t("Lepim segment na poziciju {0}"), seconds_to_hms(pos)));
    editing::Chain lanac;
    std::optional<double> novo_trajanje;
    if (is_audio_ext(ext)) {
        // Sound: one stream-copy run reads the working copy and the clip once.
        std::vector<ConcatEntry> entries;
        if (plan.before) entries.push_back({src, std::nullopt, pos});
        entries.push_back({clip, std::nullopt, std::nullopt});
        if (plan.after) entries.push_back({src, pos, std::nullopt});
        // What is kept around the clip, plus the clip (a part under the edge
        // threshold is dropped, as the pieces path drops it).
        if (_clipboard_trajanje)
            novo_trajanje = (plan.before ? pos : 0.0) + *_clipboard_trajanje + (plan.after ? dur - pos : 0.0);
        lanac = editing::entries_chain(entries, list, codec, r, novo_trajanje);
    } else {
        std::vector<editing::SplicePiece> pieces;
        if (plan.before) pieces.push_back({a, editing::paste_before_args(src, pos, a), pos, true});
        pieces.push_back({g, editing::guest_copy_args(clip, g), std::nullopt, false});
        if (plan.after) pieces.push_back({b, editing::part_after_args(src, pos, codec, b), dur - pos, true});
        lanac = editing::splice_chain(pieces, list, codec, r);
    }
    lanac.done = [this, pos, novo_trajanje](const std::string&) {
        if (novo_trajanje) {
            duration = novo_trajanje;
            _set_label(lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(duration)));
        } else {
            _osvezi_trajanje();
        }
        modified = true;
        _ton(1000, 200);
        _status(fmt(t("Segment zalepljen na {0}. Novo trajanje: {1}"), seconds_to_hms(pos), seconds_to_hms(duration)));
    };
    _pokreni_lanac(std::move(lanac));
}
