// Finding a place by ear: fine steps that play a snippet of what they reach,
// jumps to the next sound or pause, and the two stretches a cut would join.
// The pauses come from one silence analysis of the working copy in the
// background; an edit that only removes or inserts a stretch moves them.
#include <sys/stat.h>

#include <wx/timer.h>

#include <algorithm>
#include <map>
#include <thread>

#include "app/main_frame.hpp"
#include "editing/cut_recipes.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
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

// One voice per window, gone with it.
StepVoice& voice_of(MainFrame* frame) {
    static std::map<const MainFrame*, StepVoice*> voices;
    auto& voice = voices[frame];
    if (!voice) {
        voice = new StepVoice(frame);
        frame->Bind(wxEVT_DESTROY, [frame](wxWindowDestroyEvent& e) {
            e.Skip();
            if (e.GetEventObject() != frame) return;
            auto it = voices.find(frame);
            if (it == voices.end()) return;
            it->second->Stop();
            delete it->second;
            voices.erase(it);
        });
    }
    return *voice;
}

}  // namespace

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
    auto ff = ffmpeg_path();
    if (!ff) return;
    auto [start, length] = playback::snippet_span(_play_pos, pomak > 0, duration);
    if (!_isecak) _isecak = std::make_shared<playback::SnippetPlayer>();
    if (length > 0.0)
        _isecak->play(*ff, filepath, start, length);
    else
        _isecak->stop();
}

void MainFrame::_skok_na_zvuk(int smer) { _skok(true, smer); }

void MainFrame::_skok_na_pauzu(int smer) { _skok(false, smer); }

void MainFrame::_skok(bool na_zvuk, int smer) {
    if (_odbij_bez_fajla()) return;
    _pauze_proveri();
    if (!_pauze_poznate) {
        // Said once; the jump is made when the analysis has ended.
        const bool vec_ceka = _pauze_skok_ceka.has_value();
        _pauze_skok_ceka = std::pair{na_zvuk, smer};
        if (!vec_ceka) _status(fmt(t("Tražim pauze… {0} %"), _pauze_pct), false);
        return;
    }
    const bool napred = smer > 0;
    auto skok = na_zvuk ? playback::sound_jump(_pauze, _play_pos, napred, duration)
                        : playback::pause_jump(_pauze, _play_pos, napred);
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
    if (auto ff = ffmpeg_path()) {
        auto [start, length] = playback::snippet_span(_play_pos, na_zvuk, duration);
        if (!_isecak) _isecak = std::make_shared<playback::SnippetPlayer>();
        if (length > 0.0) _isecak->play(*ff, filepath, start, length);
    }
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
        _pauze.clear();
        _pauze_poznate = _pauze_u_toku = false;
        _pauze_fajl.clear();
        _pauze_pomak = {};
        ++_pauze_analiza;
        return;
    }
    const std::string id = file_identity(filepath);
    if (id == _pauze_fajl && (_pauze_poznate || _pauze_u_toku)) return;
    auto pomak = std::move(_pauze_pomak);
    _pauze_pomak = {};
    if (pomak && _pauze_poznate && _pauze_fajl == _pauze_pomak_izvor) {
        // The edit only removed or inserted a stretch: the pauses move with
        // it (the move reads the new file's length, off the window's thread).
        // A newer analysis makes this move stale.
        const unsigned long broj = _pauze_analiza;
        _pauze_fajl = id;
        _pauze_poznate = false;
        _pauze_u_toku = true;
        std::thread([this, owner = alive_token(), broj, pomak = std::move(pomak), stare = _pauze] {
            auto nove = pomak(stare);
            platform::post_to_gui(owner, [this, broj, nove = std::move(nove)] {
                if (broj != _pauze_analiza) return;
                _pauze = nove;
                _pauze_poznate = true;
                _pauze_u_toku = false;
                auto ceka = _pauze_skok_ceka;
                _pauze_skok_ceka.reset();
                if (ceka) _skok(ceka->first, ceka->second);
            });
        }).detach();
        return;
    }
    auto ff = ffmpeg_path();
    if (!ff) return;
    const unsigned long broj = ++_pauze_analiza;
    _pauze_fajl = id;
    _pauze_poznate = false;
    _pauze_u_toku = true;
    _pauze_pct = 0;
    _trajanje_slike.reset();
    run_ffmpeg(
        playback::pause_analysis_args(filepath),
        [this, broj](int rc, const std::string& err) {
            if (broj != _pauze_analiza) return;
            _pauze_u_toku = false;
            auto ceka = _pauze_skok_ceka;
            _pauze_skok_ceka.reset();
            if (rc != 0) {
                _pauze_fajl.clear();
                if (ceka) _status(t("Pauze se ne mogu naći."), true, "greska");
                return;
            }
            _pauze = playback::pauses_from_output(err, duration);
            _pauze_poznate = true;
            if (ceka) _skok(ceka->first, ceka->second);
        },
        {}, duration,
        [this, broj](double obradeno, std::optional<double> ukupno) {
            if (broj != _pauze_analiza || !ukupno || *ukupno <= 0) return;
            _pauze_pct = std::clamp(static_cast<int>(obradeno / *ukupno * 100.0), 0, 99);
        },
        alive_token());
    // The picture's duration for the small steps, beside it.
    if (auto probe = ffprobe_path()) {
        std::thread([this, owner = alive_token(), broj, args = playback::frame_rate_probe_args(*probe, filepath)] {
            auto res = platform::run_capture(args, std::chrono::seconds(30));
            auto slika = res.exit_code == 0 ? playback::frame_duration_from_probe(res.out) : std::nullopt;
            platform::post_to_gui(owner, [this, broj, slika] {
                if (broj == _pauze_analiza) _trajanje_slike = slika;
            });
        }).detach();
    }
}
