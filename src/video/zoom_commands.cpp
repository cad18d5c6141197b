// Zoom of the selection: the picture between the markers enlarged around
// its centre, spliced back between the untouched parts before and after.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <chrono>

#include "app/background.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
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
#include "video/video_recipes.hpp"
#include "video/zoom_dialog.hpp"

namespace {

using platform::fresh;

// The picture's size and frame rate, so the zoomed piece matches the others
// (a header read: quick, bounded by a short time-out).
std::optional<video::PictureFormat> probe_picture(const std::string& src) {
    auto probe = ffprobe_path();
    // Without ffprobe, after a time-out or with unreadable output the answer is nullopt. The zoom
    // still runs then, but its filter carries no size or rate.
    if (!probe) return std::nullopt;
    auto r = platform::run_capture(media::picture_probe_args(*probe, src), std::chrono::seconds(5));
    if (!r.started || r.timed_out) return std::nullopt;
    return video::parse_picture_format(r.out);
}

}  // namespace

void MainFrame::on_uvecaj(wxCommandEvent&) {
    // This check must stay first: the markers are dereferenced below without another test.
    if (!_check_markers()) return;
    if (_odbij_ako_radi()) return;
    double zoom = 0.0;
    {
        ZoomDialog dlg(this, seconds_to_hms(marker_in), seconds_to_hms(marker_out));
        if (dlg.ShowModal() != wxID_OK) return;
        zoom = dlg.faktor();
    }

    // Markers, duration and path are copied now, because the work continues in callbacks after
    // this handler has returned and the window's own values may have changed by then.
    const double in = *marker_in, out = *marker_out, dur = duration.value_or(0.0);
    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    const bool slika = !_zvucni_fajl();
    // The picture's format and quality are read off the window's thread.
    app::for_document(
        *this, app::OneEdit::hold,
        [src, slika] {
            // This part works only on its captured copies and touches no member of the window,
            // since it runs off the window's thread.
            std::optional<video::PictureFormat> format;
            if (slika) {
                format = probe_picture(src);
                crf_for_source(src);
            }
            return format;
        },
        [this, src, slika, zoom, in, out, dur, ext](std::optional<video::PictureFormat> format) {
            // For a sound file the filter stays unset, and zoom_selection_args then copies the
            // stream instead of encoding it.
            std::optional<std::string> filter;
            if (slika) filter = video::zoom_filter(zoom, format);
            // An unknown format counts as not rotated, so the part before the selection is then
            // copied as it is.
            _uvecaj_dalje(src, ext, in, out, dur, zoom, filter, format && format->rotation != 0);
        });
}

void MainFrame::_uvecaj_dalje(const std::string& src, const std::string& ext, double in, double out, double dur,
                              double zoom, const std::optional<std::string>& filter, bool okrenuta) {
    // One codec list serves the zoomed piece, the upright piece before it, the part after and the
    // join, so that the pieces match one another.
    const auto codec = _kodek_za_ext(ext, src, false);
    // A picture stored turned is encoded upright before the selection too.
    std::optional<video::Args> upright;
    if (okrenuta) upright = codec;
    // In order: the part before, the zoomed selection, the part after, the list file for the join
    // and the joined result. Part names that the plan leaves out are simply not used.
    const std::string a = fresh(ext), z = fresh(ext), b = fresh(ext), list = fresh(".txt"), r = fresh(ext);

    _napravi_backup(t("Uvećavanje označenog dela"));
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Uvećavanje označenog dela…"));

    // With markers at 4 and 9 in a file of 30 seconds, the pieces are 0 to 4 from the start, 5
    // seconds zoomed, and the rest from 9.
    const auto plan = video::zoom_plan(in, out, dur);
    // The pieces must be added in playing order. The selection is added unconditionally, so the
    // list is never empty, even when the markers span the whole file.
    std::vector<editing::SplicePiece> pieces;
    if (plan.before) pieces.push_back({a, video::zoom_before_args(src, in, a, upright), std::nullopt, true});
    pieces.push_back({z, video::zoom_selection_args(src, in, out, filter, codec, z), out - in, false});
    if (plan.after) pieces.push_back({b, editing::part_after_args(src, out, codec, b), std::nullopt, true});
    auto lanac = editing::splice_chain(pieces, list, codec, r);
    // The zoom changes no timing, so the last step is given the length of the whole file; an
    // unknown duration leaves it unset.
    lanac.steps.back().length = dur > 0 ? std::optional<double>(dur) : std::nullopt;
    // The duration is refreshed first, and the success tone and message wait for that to finish.
    lanac.done = [this, zoom](const std::string&) {
        _osvezi_trajanje([this, zoom] {
            modified = true;
            _ton(1000, 200);
            _status(fmt(t("Uvećavanje završeno ({0}x)."), video::zoom_text(zoom)));
        });
    };
    _pokreni_lanac(std::move(lanac));
}
