// Joining: a copied segment or file inserted at a position of the working
// copy, and several files joined into one new file.
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/background.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/keep_ranges.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "join/join_recipes.hpp"
#include "media/concat_list.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "media/texts.hpp"
#include "platform/clipboard.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;

namespace {
using platform::fresh;
std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// The streams of a file by ffprobe (nothing known when it fails). Blocks:
// called on a worker thread.
join::MediaFacts probe_facts(const std::string& path) {
    auto probe = ffprobe_path();
    if (!probe) return {};
    join::Args argv{*probe};
    auto a = join::probe_args(path);
    argv.insert(argv.end(), a.begin(), a.end());
    auto r = platform::run_capture(argv, std::chrono::seconds(15));
    if (!r.started || r.timed_out) return {};
    return join::parse_media_facts(r.out);
}

// GTK matches file dialog patterns with regard to letter case; "*.[mM][pP]3"
// also shows TRACK.MP3.
std::string any_case(const std::string& patterns) {
    std::string out;
    for (char c : patterns) {
        if (c >= 'a' && c <= 'z') {
            out += '[';
            out += c;
            out += static_cast<char>(c - 'a' + 'A');
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// What the worker thread learns before the join at a position can be built.
struct HostGuest {
    join::MediaFacts host, guest;
    join::Args codec;  // the part after and the join
    SoundCutPlan plan_zvuka;  // set for a sound host only
};
}  // namespace

std::string MainFrame::_clipboard_fajl() {
    auto files = platform::files_on_clipboard();
    return files.empty() ? std::string() : files.front();
}

void MainFrame::on_spoji(wxCommandEvent&, const std::string& pozicija) {
    if (_odbij_bez_fajla()) return;
    if (_odbij_ako_radi()) return;
    std::error_code ec;
    // A segment copied in the editor comes first, then a file copied in a
    // file manager.
    std::string gost = !_clipboard_tmp.empty() && fs::exists(_clipboard_tmp, ec) ? _clipboard_tmp : _clipboard_fajl();
    if (gost.empty()) {
        _status(t("Nema ničega u privremenoj memoriji. Kopirajte ili isecite segment, ili kopirajte fajl u menadžeru fajlova."),
                true, "greska");
        return;
    }
    if (!fs::exists(gost, ec)) {
        _status(fmt(t("Fajl ne postoji: {0}"), gost), true, "greska");
        return;
    }
    const auto slika_gosta = has_picture(gost);
    const std::string vrsta_gosta =
        slika_gosta ? (*slika_gosta ? "video" : "audio") : _tip_fajla(lower_ext(platform::path_ext(gost)));
    const bool zvuk = _zvucni_fajl();
    const std::string vrsta_domacina = zvuk ? "audio" : "video";
    if (vrsta_gosta != vrsta_domacina) {
        _status(fmt(t("Ne mogu spojiti {0} na {1}. Lepljenje audio na video (ili obrnuto) nije dozvoljeno."),
                    vrsta_gosta, vrsta_domacina),
                true, "greska");
        return;
    }
    const join::Spot spot = join::spot_of(pozicija);
    const auto pos = join::join_position(spot, marker_in, marker_out, duration);
    if (!pos) {
        _status(spot == join::Spot::MarkerIn ? t("Postavite početni marker (Ctrl+Shift+Q) pre lepljenja.")
                                             : t("Postavite završni marker (Ctrl+Shift+E) pre lepljenja."),
                true, "greska");
        return;
    }
    std::string opis;
    switch (spot) {
        case join::Spot::MarkerIn: opis = fmt(t("na početni marker ({0})"), seconds_to_hms(*pos)); break;
        case join::Spot::MarkerOut: opis = fmt(t("na završni marker ({0})"), seconds_to_hms(*pos)); break;
        case join::Spot::Start: opis = t("na početak datoteke"); break;
        case join::Spot::End: opis = t("na kraj datoteke"); break;
    }
    _log_ui(fmt(t("Lepim: {0} {1}"), file_name(gost), opis));
    _zaustavi_pregled();
    _napravi_backup(t("Spajanje"));
    _ton(880, 100);
    gauge->SetValue(0);
    _faza(t("Spajanje u toku…"));

    // The formats of host and guest, and the video encoder's quality, are
    // probed on a worker thread: the window stays responsive meanwhile.
    const std::string src = filepath;
    const std::string ext = lower_ext(platform::path_ext(src));
    const double p = *pos;
    const std::optional<double> dur = duration;
    app::for_document(
        *this, app::OneEdit::hold,
        [src, gost, ext, zvuk] {
            auto hg = std::make_shared<HostGuest>();
            hg->host = probe_facts(src);
            hg->guest = probe_facts(gost);
            hg->codec = zvuk ? editing::audio_copy_args(ext) : kodek_za_ext(ext, crf_for_source(src), false);
            if (zvuk) hg->plan_zvuka = sound_cut_plan(src);
            return hg;
        },
        [this, src, gost, ext, p, dur, zvuk](std::shared_ptr<HostGuest> hg) {
            const SoundCutPlan& plan_zvuka = hg->plan_zvuka;
            const bool audio_host = zvuk;
            const std::string g = fresh(ext), a = fresh(ext), b = fresh(ext), list = fresh(".txt"), r = fresh(ext);
            const auto plan = join::join_plan(p, dur);
            // The joined length is the host's and the guest's together: no
            // probe of the result is needed where both are known.
            std::optional<double> novo;
            if (dur && hg->guest.duration) novo = *dur + *hg->guest.duration;
            auto gotovo = [this, novo](const std::string&) {
                _osvezi_trajanje(
                    [this] {
                        modified = true;
                        _ton(1000, 200);
                        _status(fmt(t("Spajanje završeno. Novo trajanje: {0}"), seconds_to_hms(duration)));
                    },
                    novo);
            };
            if (audio_host && !plan_zvuka.encoder.empty()) {
                // Sound cut to the sample: the guest, whatever its format,
                // is written into the host's with the host's stretches.
                std::vector<editing::SoundStretch> stretches;
                if (plan.before) stretches.push_back({src, 0.0, p, plan_zvuka.rate});
                stretches.push_back({gost, 0.0, std::nullopt, 0});
                if (plan.after) stretches.push_back({src, p, std::nullopt, plan_zvuka.rate});
                auto lanac = editing::sound_stretches_chain(stretches, src, plan_zvuka.encoder, plan_zvuka.frame, list, r, novo);
                lanac.done = gotovo;
                _pokreni_lanac(std::move(lanac));
                return;
            }
            // A guest in the host's format is copied as it is; any other is
            // converted to it, or the stream copy of the join would fail.
            const bool sama = join::guest_matches_host(hg->host, hg->guest);
            if (!sama) _log_ui(t("Gost se prevodi u format datoteke."));
            std::vector<editing::SplicePiece> pieces;
            if (plan.before)
                pieces.push_back({a,
                                  audio_host ? editing::part_before_args(src, p, hg->codec, a)
                                             : editing::paste_before_args(src, p, a),
                                  p, true});
            pieces.push_back({g,
                              sama ? join::guest_copy_args(gost, g)
                                   : join::guest_convert_args(gost, hg->host, kodek_za_ext(ext, "18", false), g),
                              std::nullopt, false});
            if (plan.after)
                pieces.push_back({b, editing::part_after_args(src, p, hg->codec, b), dur.value_or(0.0) - p, true});
            auto lanac = editing::splice_chain(pieces, list, hg->codec, r);
            lanac.done = gotovo;
            _pokreni_lanac(std::move(lanac));
        });
}

void MainFrame::on_spoji_vise(wxCommandEvent&) {
    const std::string video = "*.mp4;*.mkv;*.avi;*.mov;*.vob", audio = "*.mp3;*.wav;*.ogg;*.aac;*.flac;*.m4a";
    const std::string filter = t("Svi podržani fajlovi") + "|" + any_case(video + ";" + audio) + "|" +
                               t("Video datoteke") + "|" + any_case(video) + "|" + t("Audio datoteke") + "|" +
                               any_case(audio) + "|" + t("Svi fajlovi") + "|*.*";
    wxArrayString izabrano;
    {
        wxFileDialog dlg(this, wxs(t("Izaberi datoteke za spajanje (redom)")), wxEmptyString, wxEmptyString,
                         wxs(filter), wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
        if (dlg.ShowModal() != wxID_OK) return;
        dlg.GetPaths(izabrano);
    }
    std::vector<std::string> ulazi;
    for (const auto& s : izabrano) ulazi.push_back(u8(s));
    _spoji_vise(ulazi);
}

void MainFrame::_spoji_vise(const std::vector<std::string>& ulazi) {
    if (ulazi.size() < 2) {
        _status(t("Izaberi najmanje dve datoteke za spajanje."), true, "greska");
        return;
    }
    const std::string ext = lower_ext(platform::path_ext(ulazi.front()));
    std::string izlaz;
    {
        wxFileDialog dlg(this, wxs(t("Sačuvaj spojenu datoteku kao")), wxs(fs::path(ulazi.front()).parent_path().string()),
                         wxs(join::proposed_join_name(ext)),
                         wxs(t("Isti format") + " (*" + ext + ")|" + any_case("*" + ext) + "|" + t("Svi fajlovi") +
                             "|*.*"),
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dlg.ShowModal() != wxID_OK) return;
        izlaz = join::join_output_path(u8(dlg.GetPath()), ext);
    }
    if (izlaz.empty()) {
        _status(t("Nije upisano ime datoteke."), true, "greska");
        return;
    }
    const size_t broj = ulazi.size();
    const std::string list = fresh(".txt");
    // Written beside the output and renamed over it only when complete, so
    // a failure never leaves a half-written file under the chosen name.
    const std::string privremeni = join::join_temp_output(izlaz);
    _zaustavi_pregled();
    gauge->SetValue(0);
    _faza(fmt(t("Spajanje {0} datoteka…"), broj));
    _ton(880, 100);
    // The user hears what will be joined, in which order, before it is built.
    _status(fmt(t("Spajam redom: {0}"), join::join_order_text(ulazi)), false);
    // A name the list cannot hold is read through a link with a safe name;
    // the links go with the list.
    std::vector<std::string> veze;
    auto pocisti = [](const std::string& list, const std::vector<std::string>& veze) {
        platform::remove_quietly(list);
        for (const auto& v : veze) platform::remove_quietly(v);
    };
    auto imena = join::concat_names(ulazi, fresh, &veze);
    if (!imena) {
        _progress_done();
        pocisti(list, veze);
        // The first name that got no link.
        std::string ime;
        size_t linked = 0;
        for (const auto& u : ulazi)
            if (!join::concat_can_name(u) && linked++ == veze.size()) ime = join::join_order_text({u});
        _status(fmt(t("Datoteka sa prelomom reda u imenu ne može da se spoji: {0}"), ime), true, "greska");
        return;
    }
    std::vector<fs::path> delovi(imena->begin(), imena->end());
    std::string why;
    if (!write_concat_list(list, delovi, &why)) {
        _progress_done();
        pocisti(list, veze);
        _status(fmt(t("Greška: {0}"), why), true, "greska");
        return;
    }
    struct Plan {
        join::Args args;
        double ukupno = 0.0;
    };
    platform::in_background(alive_token(), [ulazi, ext, list, privremeni] {
        double ukupno = 0.0;
        for (const auto& u : ulazi) ukupno += ffprobe_duration(u).value_or(0.0);
        // Sound in an exactly cut format is written again in the first
        // file's format (the others converted to it), keeping its tags; the
        // rest is copied, with the first file's tags and cover.
        join::Args args;
        if (is_audio_ext(ext)) {
            const SoundCutPlan zvuk = sound_cut_plan(ulazi.front());
            if (!zvuk.encoder.empty()) {
                std::vector<editing::SampleStretch> whole;
                for (size_t i = 0; i < ulazi.size(); ++i) whole.push_back({static_cast<int>(i), 0, std::nullopt});
                args = editing::sample_stretches_args(ulazi, whole, zvuk.encoder, privremeni);
            } else {
                args = editing::sound_copy_join_args(list, ulazi.front(), privremeni);
            }
        } else {
            args = editing::concat_args(list, kodek_za_ext(ext, crf_for_source(ulazi.front()), false), privremeni);
        }
        return Plan{std::move(args), ukupno};
    }, [this, list, veze, pocisti, privremeni, izlaz, broj](Plan plan) {
            run_ffmpeg(
                plan.args,
                [this, list, veze, pocisti, privremeni, izlaz, broj](int rc, const std::string& err) {
                    _progress_done();
                    pocisti(list, veze);
                    if (rc != 0) {
                        platform::remove_quietly(privremeni);
                        _ffmpeg_error(err);
                        return;
                    }
                    struct stat st{};
                    if (::stat(izlaz.c_str(), &st) == 0) ::chmod(privremeni.c_str(), st.st_mode & 07777);
                    if (std::rename(privremeni.c_str(), izlaz.c_str()) != 0) {
                        std::string e = platform::errno_text(errno);
                        platform::remove_quietly(privremeni);
                        _status(fmt(t("Greska pri cuvanju: {0}"), e), true, "greska");
                        return;
                    }
                    // The joined file's length is read off the GUI thread.
                    platform::in_background(
                        alive_token(), [izlaz] { return ffprobe_duration(izlaz); },
                        [this, izlaz, broj](std::optional<double> trajanje) {
                            _ton(1000, 200);
                            _status(fmt(t("Spajanje završeno. Spojeno {0} datoteka. Trajanje: {1}. Sačuvano: {2}"),
                                        broj, seconds_to_hms(trajanje), file_name(izlaz)));
                        });
                },
                [this](const std::string& line) { _log_ui(line); }, plan.ukupno,
                [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
    });
}
