// "Dodaj audio podlogu": a bed of music under the sound of the whole working
// copy, with a lead-in where it plays alone and a tail after the recording.
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <chrono>
#include <filesystem>

#include "app/background.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/probe_args.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"
#include "video/overlay_dialogs.hpp"
#include "video/overlay_recipes.hpp"

namespace {

// Carries the results from the probing thread to the GUI thread in one value. Where a probe is not
// wanted its default stands: fps stays "30" and duration stays empty.
struct Probes {
    int rate = 44100;
    std::string fps = "30";
    std::optional<double> bed_duration;
    std::optional<double> duration;
};

// Empty text stands for a probe that did not start or ran out of time, so the parsers take it like
// other output.
std::string probe_stream(const std::string& ffprobe, const std::string& stream, const std::string& entry,
                         const std::string& file, int seconds) {
    auto r = platform::run_capture(media::stream_entry_probe_args(ffprobe, stream, entry, file),
                                   std::chrono::seconds(seconds));
    return (r.started && !r.timed_out) ? r.out : "";
}

// No value covers a failed start and a timeout, before the output is parsed at all.
std::optional<double> probe_duration_with(const std::string& ffprobe, const std::string& file) {
    auto r = platform::run_capture(media::duration_probe_args(ffprobe, file), std::chrono::seconds(15));
    if (!r.started || r.timed_out) return std::nullopt;
    return parse_probe_number(r.out);
}

}  // namespace

// Works in three stages: the dialogs collect the settings, the probes fill in what is unknown
// about both files, and the last callback starts the chain of jobs. The undo step is taken only in
// that callback, so a cancelled dialog or an unknown length leaves the document as it was.
void MainFrame::on_dodaj_audio(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    const std::string ext = lower_ext(platform::path_ext(filepath));
    const bool audio = _zvucni_fajl();

    std::string bed;
    {
        // The inner block destroys this dialog before the next one opens.
        wxFileDialog fd(this, wxs(t("Odaberi audio podlogu")), "", "",
                        wxs(t("Audio datoteke") + "|*.mp3;*.wav;*.ogg;*.aac;*.flac;*.m4a|" + t("Svi fajlovi") +
                            "|*.*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (fd.ShowModal() != wxID_OK) return;
        bed = u8(fd.GetPath());
    }
    overlay::BedInputs in;
    {
        overlay::BedDialog dlg(this, std::filesystem::path(bed).filename().string());
        if (dlg.ShowModal() != wxID_OK) return;
        in.level = dlg.level();
        in.before = dlg.before();
        in.after = dlg.after();
    }
    in.audio = audio;
    in.work = filepath;
    in.bed = bed;
    in.output = platform::fresh_temp_path(ext).string();
    // The lengthened video holds H.264 and AAC, which Matroska takes whatever
    // the working copy's container.
    if (!audio) in.temp = platform::fresh_temp_path(".mkv").string();
    in.codec = audio ? _kodek_za_ext(ext) : _kodek_za_ext(ext, filepath);
    in.duration = duration;

    // The probes may take seconds: they run beside the window, which stays
    // answering; no other edit starts meanwhile.
    const std::string ffprobe = ffprobe_path().value_or("ffprobe");
    // The frame rate matters here only for a video with a lead-in, so other cases skip the probe.
    const bool want_fps = !audio && in.before > 0 && ffprobe_path().has_value();
    // A length of zero or less counts as unknown: 0.0 asks for the probe, 12.5 does not.
    const bool want_duration = !(in.duration && *in.duration > 0.0);
    app::for_document(
        *this, app::OneEdit::hold,
        [ffprobe, want_fps, want_duration, work = in.work, bed = in.bed] {
            Probes p;
            // The probes run one after another. With all four wanted, their time limits add up to
            // 10 + 5 + 15 + 15 = 45 seconds. The lambda works on copies and reads no member of the
            // frame.
            p.rate = overlay::parse_sample_rate(probe_stream(ffprobe, "a:0", "stream=sample_rate", work, 10));
            if (want_fps)
                p.fps = overlay::parse_frame_rate(probe_stream(ffprobe, "v:0", "stream=r_frame_rate", work, 5));
            p.bed_duration = probe_duration_with(ffprobe, bed);
            if (want_duration) p.duration = probe_duration_with(ffprobe, work);
            return p;
        },
        [this, in](Probes p) mutable {
            in.rate = p.rate;
            in.fps = p.fps;
            in.bed_duration = p.bed_duration;
            // A length known beforehand stays, as the probe was then not run and brings no value.
            if (p.duration) in.duration = p.duration;
            // Without the recording's length the bed could not be cut to it.
            if (!(in.duration && *in.duration > 0.0)) {
                _status(t("Trajanje datoteke nije poznato."), true, "greska");
                return;
            }
            // Taken after the last early return, so no undo step is left behind for an edit that
            // never starts.
            _napravi_backup(t("Dodavanje audio podloge"));
            _ton(880, 100);
            gauge->SetValue(0);
            _faza(t("Dodavanje audio podloge…"));
            editing::Chain lanac;
            for (auto& job : overlay::bed_jobs(in)) lanac.steps.push_back({job.args, {}, job.length});
            // `temp` is empty for a sound file, which then has no intermediate file to hand to the
            // chain.
            if (!in.temp.empty()) lanac.temp_files.push_back(in.temp);
            lanac.result = in.output;
            // The document is marked as modified and the success told only once the chain is done
            // and the duration callback runs.
            lanac.done = [this](const std::string&) {
                _osvezi_trajanje([this] {
                    modified = true;
                    _ton(1000, 200);
                    _status(t("Audio podloga dodana."));
                });
            };
            _pokreni_lanac(std::move(lanac));
        });
}
