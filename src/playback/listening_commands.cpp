// Finding a place by ear: fine steps that play a snippet of what they reach,
// jumps to the next sound or pause, and the two stretches a cut would join.
// The pauses come from one silence analysis of the working copy in the
// background; an edit that only removes or inserts a stretch moves them.
#include <sys/stat.h>

#include <wx/timer.h>

#include <algorithm>
#include <map>

#include "app/main_frame.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "playback/listening_commands.hpp"
#include "playback/listening_recipes.hpp"
#include "playback/pause_map.hpp"
#include "playback/playback_recipes.hpp"
#include "playback/snippet_player.hpp"

namespace {

// Which file a path names now: a replaced working copy (always a rename)
// is a different file under the same name.
std::string file_identity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

playback::TenthsUnits tenths_units() { return {t("{0} h"), t("{0} min"), t("{0} s"), t(",")}; }

// A held key repeats a step some 25 times a second, faster than the screen
// reader can speak: every status it has not spoken yet would still be heard
// after the key is let go. So a step's status waits until the keys have
// rested for a moment, and only the newest is said.
constexpr int STEP_SPEECH_DELAY_MS = 150;

class StepVoice : public wxTimer {
public:
    explicit StepVoice(MainFrame* frame) : frame_(frame) {}
    void say(std::string text) {
        text_ = std::move(text);
        StartOnce(STEP_SPEECH_DELAY_MS);
    }
    void Notify() override { frame_->_status(text_, false); }

private:
    MainFrame* frame_;
    std::string text_;
};

// What a window keeps for listening besides its own members: the voice of
// the steps, the running silence analysis (stopped when a newer one starts)
// and, while it runs, the pauses it has settled and up to where.
struct Ear {
    explicit Ear(MainFrame* frame) : voice(frame) {}
    StepVoice voice;
    FfmpegJobId analysis = 0;
    std::vector<std::pair<double, double>> part;
    double settled = 0.0;
};

// One per window, gone with it.
std::map<const MainFrame*, Ear*>& ears() {
    static std::map<const MainFrame*, Ear*> all;
    return all;
}

Ear& ear_of(MainFrame* frame) {
    auto& ear = ears()[frame];
    if (!ear) {
        ear = new Ear(frame);
        frame->Bind(wxEVT_DESTROY, [frame](wxWindowDestroyEvent& e) {
            e.Skip();
            if (e.GetEventObject() != frame) return;
            auto it = ears().find(frame);
            if (it == ears().end()) return;
            it->second->voice.Stop();
            if (it->second->analysis) kill_ffmpeg_job(it->second->analysis);
            delete it->second;
            ears().erase(it);
        });
    }
    return *ear;
}

// None when the window has never listened (a closing window gets none).
Ear* existing_ear(MainFrame* frame) {
    auto it = ears().find(frame);
    return it == ears().end() ? nullptr : it->second;
}

StepVoice& voice_of(MainFrame* frame) { return ear_of(frame).voice; }

// The snippet at the cursor (forward: what follows it), and the sound
// around it decoded ahead for the next steps.
void play_snippet(MainFrame& f, bool forward, bool silence_when_none) {
    auto ff = ffmpeg_path();
    if (!ff) return;
    auto [start, length] = playback::snippet_span(f._play_pos, forward, f.duration);
    if (!f._isecak) f._isecak = std::make_shared<playback::SnippetPlayer>();
    const std::string version = file_identity(f.filepath);
    if (length > 0.0)
        f._isecak->play(*ff, f.filepath, version, start, length);
    else if (silence_when_none)
        f._isecak->stop();
    f._isecak->prepare(*ff, f.filepath, version, f._play_pos, f.duration);
}

}  // namespace

double settled_pauses_until(MainFrame* frame) { return ear_of(frame).settled; }


void MainFrame::_fini_korak(int smer) { _korak_uz_zvuk(smer * playback::FINE_STEP); }

void MainFrame::_sitni_korak(int smer) {
    _korak_uz_zvuk(smer * _trajanje_slike.value_or(playback::FINE_STEP_SOUND));
}

void MainFrame::_korak_uz_zvuk(double pomak) {
    if (_odbij_bez_fajla()) return;
    _play_pos = playback::fine_step_target(_play_pos, pomak, duration);
    _show_pos();
    // The snippet is the answer: no tone and no alert sound over it.
    voice_of(this).say(playback::tenths_in_words(_play_pos, tenths_units()));
    if (_playing) {
        _pusti_od_kursora();
        return;
    }
    play_snippet(*this, pomak > 0, true);
}

void MainFrame::_skok_na_zvuk(int smer) { _skok(true, smer); }

void MainFrame::_skok_na_pauzu(int smer) { _skok(false, smer); }

void MainFrame::_skok(bool na_zvuk, int smer) {
    if (_odbij_bez_fajla()) return;
    _pauze_proveri();
    const bool napred = smer > 0;
    std::optional<playback::Jump> skok;
    if (_pauze_poznate) {
        skok = na_zvuk ? playback::sound_jump(_pauze, _play_pos, napred, duration)
                       : playback::pause_jump(_pauze, _play_pos, napred);
    } else {
        // What the running analysis has settled may hold the answer already.
        const auto& ear = ear_of(this);
        auto deo = playback::jump_in_part(ear.part, ear.settled, na_zvuk, _play_pos, napred, duration);
        if (!_pauze_u_toku || !deo.known) {
            // Said once; the jump is made when the analysis has come that far.
            const bool vec_ceka = _pauze_skok_ceka.has_value();
            _pauze_skok_ceka = std::pair{na_zvuk, smer};
            if (!vec_ceka) _status(fmt(t("Tražim pauze… {0} %"), _pauze_pct), false);
            return;
        }
        _pauze_skok_ceka.reset();
        skok = deo.jump;
    }
    if (!skok) {
        voice_of(this).say(napred ? t("Nema dalje pauze.") : t("Nema ranije pauze."));
        return;
    }
    _play_pos = skok->target;
    _show_pos();
    const auto units = tenths_units();
    const std::string gde = playback::tenths_in_words(skok->target, units);
    const std::string duzina = playback::tenths_in_words(skok->pause.second - skok->pause.first, units);
    voice_of(this).say(na_zvuk ? fmt(t("Zvuk od {0}, posle pauze od {1}."), gde, duzina)
                               : fmt(t("Pauza od {0}, traje {1}."), gde, duzina));
    if (_playing) {
        _pusti_od_kursora();
        return;
    }
    // The listener hears what begins at a sound, and what ends at a pause.
    play_snippet(*this, na_zvuk, false);
}

void MainFrame::on_preslusaj_rez(wxCommandEvent&) {
    if (_odbij_bez_fajla()) return;
    if (!_check_markers()) return;
    auto pieces = playback::cut_preview_pieces(*marker_in, *marker_out, duration, greske);
    auto ff = ffmpeg_path();
    if (!ff || !ffplay_path()) {
        _status(t("ffplay/ffmpeg nije pronađen."), true, "greska");
        return;
    }
    if (pieces.empty()) {
        _status(t("Oko markera nema ničega za preslušavanje."), true, "greska");
        return;
    }
    if (_isecak) _isecak->stop();
    _play_timer.Stop();
    _stop_ffplay();
    _play_start_time.reset();
    std::string error;
    if (!_start_decoder_pipe(playback::cut_preview_decoder_args(*ff, filepath, pieces), &error)) {
        _playing = false;
        _status(fmt(t("Greška pri pokretanju: {0}"), error), true, "greska");
        return;
    }
    // The cursor stays where it is: the clock does not run over the two stretches.
    _greska_segmenti.clear();
    _pauziran = false;
    _playing = true;
    _preslusavanje_reza = true;
    _play_end_seen.reset();
    _play_timer.Start(50);
    _ton(1000, 80);
    _status(t("Preslušavanje reza"));
}

// ---- the pauses of the working copy -----------------------------------------

void MainFrame::_pauze_posle_promene() {
    platform::post_to_gui(alive_token(), [this] {
        if (!_zatvaranje) _pauze_proveri();
    });
}

std::optional<std::vector<std::pair<double, double>>> MainFrame::_pauze_sada() const {
    if (!_pauze_poznate || filepath.empty() || _pauze_fajl != file_identity(filepath)) return std::nullopt;
    return _pauze;
}

void MainFrame::_pauze_zapamti_izmenu(
    std::function<std::vector<std::pair<double, double>>(const std::vector<std::pair<double, double>>&)> pomak) {
    if (!_pauze_sada()) return;
    _pauze_pomak = std::move(pomak);
    _pauze_pomak_izvor = _pauze_fajl;
}

void MainFrame::_pauze_proveri() {
    if (filepath.empty()) {
        if (Ear* ear = existing_ear(this)) {
            if (ear->analysis) kill_ffmpeg_job(ear->analysis);
            ear->analysis = 0;
            ear->part.clear();
        }
        _pauze.clear();
        _pauze_poznate = _pauze_u_toku = false;
        _pauze_fajl.clear();
        _pauze_pomak = {};
        if (_isecak) _isecak->forget();
        ++_pauze_analiza;
        return;
    }
    const std::string id = file_identity(filepath);
    if (id == _pauze_fajl && (_pauze_poznate || _pauze_u_toku)) return;
    auto& ear = ear_of(this);
    // What runs for an older content is stopped; its late answers are dropped
    // by their number.
    if (ear.analysis) kill_ffmpeg_job(ear.analysis);
    ear.analysis = 0;
    ear.part.clear();
    ear.settled = 0.0;
    auto pomak = std::move(_pauze_pomak);
    _pauze_pomak = {};
    if (auto ff = ffmpeg_path(); ff && !_playing) {
        // The sound around the cursor of the new content, for the next step.
        if (!_isecak) _isecak = std::make_shared<playback::SnippetPlayer>();
        _isecak->prepare(*ff, filepath, id, _play_pos, duration);
    }
    if (pomak && _pauze_poznate && _pauze_fajl == _pauze_pomak_izvor) {
        // The edit only removed or inserted a stretch: the pauses move with
        // it (the move reads the new file's length, off the window's thread).
        // A newer analysis makes this move stale.
        const unsigned long broj = _pauze_analiza;
        _pauze_fajl = id;
        _pauze_poznate = false;
        _pauze_u_toku = true;
        platform::in_background(
            alive_token(), [pomak = std::move(pomak), stare = _pauze] { return pomak(stare); },
            [this, broj](std::vector<std::pair<double, double>> nove) {
                if (broj != _pauze_analiza) return;
                _pauze = std::move(nove);
                _pauze_poznate = true;
                _pauze_u_toku = false;
                auto ceka = _pauze_skok_ceka;
                _pauze_skok_ceka.reset();
                if (ceka) _skok(ceka->first, ceka->second);
            });
        return;
    }
    if (!ffmpeg_path()) return;
    const unsigned long broj = ++_pauze_analiza;
    _pauze_fajl = id;
    _pauze_poznate = false;
    _pauze_u_toku = true;
    _pauze_pct = 0;
    _trajanje_slike.reset();
    // The output is read and parsed on the job's thread, and what it has
    // settled so far reaches the window a few times a second: a long file
    // prints tens of thousands of lines.
    struct Citanje {
        playback::PauseAnalysis analiza;
        std::chrono::steady_clock::time_point poslato{};
        size_t poslato_pauza = 0;
    };
    auto citanje = std::make_shared<Citanje>();
    const std::optional<double> trajanje = duration;
    ear.analysis = run_ffmpeg_watched(
        playback::pause_analysis_args(filepath),
        [this, owner = alive_token(), broj, citanje, trajanje](const std::string& line) {
            auto& c = *citanje;
            const double bilo = c.analiza.analysed;
            playback::read_pause_line(c.analiza, line);
            if (c.analiza.analysed == bilo) return;
            const auto sada = std::chrono::steady_clock::now();
            if (sada - c.poslato < std::chrono::milliseconds(100)) return;
            c.poslato = sada;
            auto deo = playback::pauses_so_far(c.analiza);
            const double do_ = playback::settled_until(c.analiza);
            int pct = 0;
            if (trajanje && *trajanje > 0)
                pct = std::clamp(static_cast<int>(c.analiza.analysed / *trajanje * 100.0), 0, 99);
            platform::post_to_gui(owner, [this, broj, deo = std::move(deo), do_, pct]() mutable {
                if (broj != _pauze_analiza || !_pauze_u_toku) return;
                auto& ear = ear_of(this);
                ear.part = std::move(deo);
                ear.settled = do_;
                _pauze_pct = pct;
                // A jump that waits may have its answer now.
                if (!_pauze_skok_ceka) return;
                auto [na_zvuk, smer] = *_pauze_skok_ceka;
                if (playback::jump_in_part(ear.part, ear.settled, na_zvuk, _play_pos, smer > 0, duration).known) {
                    _pauze_skok_ceka.reset();
                    _skok(na_zvuk, smer);
                }
            });
        },
        [this, broj, citanje](int rc, const std::string&) {
            if (broj != _pauze_analiza) return;
            auto& ear = ear_of(this);
            ear.analysis = 0;
            ear.part.clear();
            _pauze_u_toku = false;
            auto ceka = _pauze_skok_ceka;
            _pauze_skok_ceka.reset();
            if (rc != 0) {
                _pauze_fajl.clear();
                if (ceka) _status(t("Pauze se ne mogu naći."), true, "greska");
                return;
            }
            // The job's thread has handed over its last line before this runs.
            const auto& a = citanje->analiza;
            _pauze = playback::pauses_of_channel(a, playback::threshold_channel(a.mean_volume), duration);
            _pauze_poznate = true;
            if (ceka) _skok(ceka->first, ceka->second);
        },
        alive_token());
    // The picture's duration for the small steps, beside it.
    if (auto probe = ffprobe_path()) {
        platform::in_background(
            alive_token(),
            [args = playback::frame_rate_probe_args(*probe, filepath)] {
                auto res = platform::run_capture(args, std::chrono::seconds(30));
                return res.exit_code == 0 ? playback::frame_duration_from_probe(res.out) : std::nullopt;
            },
            [this, broj](std::optional<double> slika) {
                if (broj == _pauze_analiza) _trajanje_slike = slika;
            });
    }
}
