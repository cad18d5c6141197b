// Speed change: the selection is re-encoded faster with its pitch kept, the
// parts around it are cut losslessly, and the pieces are joined again.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <chrono>

#include "app/background.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "audio/effect_recipes.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/smart_cut/probe.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/probe_args.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace {
using platform::fresh;

// The pieces and the join of a speed change of the selection, with the
// picture (`video`) or of the sound alone.
void start_speed(MainFrame& f, double factor, bool video, const std::string& poruka, double in, double out) {
    const double dur = f.duration.value_or(0.0);
    const std::string src = f.filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    // Sound in a video container is encoded as the sound files of that kind are.
    const std::string codec_ext = video || audio::speed_is_audio(ext) ? ext : ".m4a";
    const auto parts = audio::speed_parts(in, out, dur);
    const std::string result = fresh(ext);
    const double sped_up = (out - in) / factor;
    // A sound file keeps its own format and bit depth.
    const editing::Args own =
        video ? editing::Args{} : same_format_encoder(sound_format_for_source(src).value_or(SoundFormat{}));
    const auto segment_codec = audio::speed_segment_codec(codec_ext, own);

    editing::Chain lanac;
    if (!parts.before && !parts.after) {
        // The whole file is the selection: the sped-up piece is the result.
        lanac.steps.push_back({audio::speed_middle_args(src, in, out, factor, video, segment_codec, result), {}, sped_up});
        lanac.result = result;
    } else {
        // The picture after the selection is encoded too: a copy can only
        // start at a key frame, so the frames up to the next one would be
        // lost and the picture would stand still there.
        const auto vp = audio::speed_video_pieces(ext);
        const std::string piece_ext = video ? vp.ext : ext;
        const editing::Args copy = video ? vp.before : editing::audio_copy_args(ext);
        const editing::Args& coded = video ? vp.segment : segment_codec;
        const editing::Args& after_codec = video ? vp.segment : copy;
        std::vector<editing::SplicePiece> pieces;
        if (parts.before) {
            const std::string a = fresh(piece_ext);
            pieces.push_back({a, editing::part_before_args(src, in, copy, a), in, true});
        }
        const std::string mid = fresh(piece_ext);
        pieces.push_back({mid, audio::speed_middle_args(src, in, out, factor, video, coded, mid), sped_up, false});
        if (parts.after) {
            const std::string b = fresh(piece_ext);
            pieces.push_back({b, editing::part_after_args(src, out, after_codec, b), dur - out, true});
        }
        lanac = editing::splice_chain(pieces, fresh(".txt"), audio::speed_join_codec(codec_ext, own), result);
    }
    MainFrame* fp = &f;
    lanac.done = [fp, poruka](const std::string&) {
        fp->_osvezi_trajanje([fp, poruka] {
            fp->modified = true;
            fp->_ton(1000, 200);
            fp->_status(poruka);
        });
    };
    f._pokreni_lanac(std::move(lanac));
}

// Whether the file holds a picture, as the stream description smart cut
// reads says: a cover picture is no video. Without ffprobe it is taken for
// one.
bool source_has_video(const std::string& src) {
    auto probe = ffprobe_path();
    if (!probe) return true;
    auto r = platform::run_capture(media::probe_command(*probe, editing::video_source_probe_args(path_arg(src))),
                                   std::chrono::seconds(30));
    if (!r.started || r.timed_out || r.exit_code != 0) return true;
    return editing::parse_video_source(r.out).has_value();
}

}  // namespace

void MainFrame::on_speed(wxCommandEvent&, double factor) {
    if (_odbij_ako_radi()) return;
    if (!_check_markers_ili_sve()) return;
    if (!ffmpeg_path()) {
        _status(t("FFmpeg nije pronađen."), true, "greska");
        return;
    }
    _zaustavi_pregled();
    const bool normalna = factor == 1.0;
    const std::string broj = num_text(factor);
    const std::string natpis = normalna ? t("Normalna brzina…") : fmt(t("Ubrzavanje {0}x…"), broj);
    const std::string poruka = normalna ? t("Brzina vraćena na normalnu. Izmene primenjene.")
                                        : fmt(t("Ubrzavanje {0}x završeno. Izmene primenjene."), broj);
    _napravi_backup(audio::strip_ellipsis(natpis));
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(natpis);

    const std::string ext = lower_ext(platform::path_ext(filepath));
    if (audio::speed_is_audio(ext)) {
        start_speed(*this, factor, false, poruka, *marker_in, *marker_out);
        return;
    }
    // A video container may hold sound only (a voice memo, a podcast): the
    // file says, asked off the GUI thread.
    app::for_document(
        *this, app::OneEdit::hold, [src = filepath] { return source_has_video(src); },
        [this, factor, poruka, in = *marker_in, out = *marker_out](bool video) {
            start_speed(*this, factor, video, poruka, in, out);
        });
}
