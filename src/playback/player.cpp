// The sound preview: ffplay plays the working copy from the cursor without a
// window. Where marked errors are to be skipped, or where the player alone
// would not start exactly at the cursor, ffmpeg decodes each piece into WAV
// on a pipe for it instead. The player reports no position, so a 50 ms timer
// moves the cursor on a monotonic clock.
#include <fcntl.h>
#include <unistd.h>
#include <wx/panel.h>
#include <wx/stattext.h>


#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/texts.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "playback/playback_recipes.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

std::vector<std::pair<double, double>> MainFrame::_segmenti_bez_gresaka(double od_pozicije) const {
    return playback::segmenti_bez_gresaka(greske, od_pozicije, duration);
}

void MainFrame::_show_pos() {
    std::string text = fmt(t("Pozicija: {0}"), seconds_to_hms(_play_pos));
    // The tick runs every 50 ms: touch the label only when the text changes.
    if (u8(lbl_pos->GetLabel()) != text) _set_label(lbl_pos, text);
}

namespace {

// The player's error output is read without blocking the GUI thread.
void read_errors_without_waiting(platform::ChildProcess& player) {
    int fd = player.fd(platform::ChildProcess::Stream::err);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

bool MainFrame::_start_pipe(double start, std::optional<double> length, std::string* error) {
    auto ff = ffmpeg_path();
    if (!ff) {
        if (error) *error = t("ffplay/ffmpeg nije pronađen.");
        return false;
    }
    return _start_decoder_pipe(playback::decoder_args(*ff, filepath, start, length), error);
}

bool MainFrame::_start_decoder_pipe(const std::vector<std::string>& decoder_argv, std::string* error) {
    auto fp = ffplay_path();
    if (!fp) {
        if (error) *error = t("ffplay/ffmpeg nije pronađen.");
        return false;
    }
    platform::SpawnOptions dec;  // stdin and stderr to /dev/null
    platform::SpawnOptions play;
    play.err = platform::Stdio::pipe;  // read to learn whether a device was found
    auto pair = platform::spawn_pipeline(decoder_argv, dec, playback::player_args(*fp), play, error);
    if (!pair.producer || !pair.consumer) return false;
    read_errors_without_waiting(*pair.consumer);
    _ffplay_err.clear();
    _ffmpeg_pipe_proc = pair.producer;
    _ffplay_proc = pair.consumer;
    return true;
}

bool MainFrame::_start_player_alone(double start, std::optional<double> length, std::string* error) {
    auto fp = ffplay_path();
    if (!fp) {
        if (error) *error = t("ffplay/ffmpeg nije pronađen.");
        return false;
    }
    platform::SpawnOptions play;
    play.err = platform::Stdio::pipe;  // read to learn whether a device was found
    auto player = platform::ChildProcess::spawn(playback::direct_player_args(*fp, filepath, start, length), play, error);
    if (!player) return false;
    read_errors_without_waiting(*player);
    _ffplay_err.clear();
    _ffmpeg_pipe_proc.reset();
    _ffplay_proc = player;
    return true;
}

bool MainFrame::_ffplay_failed() {
    if (!_ffplay_proc) return false;
    int fd = _ffplay_proc->fd(platform::ChildProcess::Stream::err);
    if (fd < 0) return false;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        _ffplay_err.append(buf, static_cast<size_t>(n));
        // The status line repeats all the time; the failure messages come
        // right before the end, so a short tail is enough.
        if (_ffplay_err.size() > 16384) {
            if (playback::player_failed(_ffplay_err)) return true;
            _ffplay_err.erase(0, _ffplay_err.size() - 2048);
        }
    }
    return playback::player_failed(_ffplay_err);
}

bool MainFrame::_start_ffplay() {
    if (filepath.empty() || !ffmpeg_path() || !ffplay_path()) {
        _status(t("ffplay/ffmpeg nije pronađen."));
        return false;
    }
    std::string error;
    bool ok = false;
    if (!greske.empty()) {
        auto pieces = _segmenti_bez_gresaka(_play_pos);
        if (pieces.empty()) {
            _status(t("Kraj datoteke"));
            return false;
        }
        auto [start, length] = pieces.front();
        _play_pos = playback::round_half_even(start, 3);
        _play_start_pos = _play_pos;
        _play_start_time = Clock::now();
        _show_pos();
        // One piece to play: nothing to skip, the player goes alone.
        ok = playback::plays_in_player_alone(filepath, pieces) ? _start_player_alone(start, length, &error)
                                                               : _start_pipe(start, length, &error);
        _greska_segmenti.assign(pieces.begin() + 1, pieces.end());
        _segment_kraj = playback::round_half_even(start + length, 3);
    } else {
        ok = playback::player_alone_starts_exactly(filepath) ? _start_player_alone(_play_pos, std::nullopt, &error)
                                                             : _start_pipe(_play_pos, std::nullopt, &error);
        _greska_segmenti.clear();
        _segment_kraj = duration.value_or(0.0);
    }
    platform::post_to_gui(alive_token(), [this] {
        if (!_zatvaranje && panel) panel->SetFocus();
    });
    if (!ok) {
        _status(fmt(t("Greška pri pokretanju: {0}"), error), true, "greska");
        return false;
    }
    return true;
}

void MainFrame::_stop_ffplay() {
    _preslusavanje_reza = false;
    std::shared_ptr<platform::ChildProcess> player = std::move(_ffplay_proc);
    _ffplay_proc.reset();
    std::shared_ptr<platform::ChildProcess> decoder = _ffmpeg_pipe_proc;  // the exit still kills it
    if (player && player->running()) {
        // The GUI thread never waits for the player to go. The decoder then
        // ends on its failed write; waiting for it here reaps it.
        platform::detached([player, decoder] {
            player->kill();
            if (decoder && !decoder->wait_for(std::chrono::seconds(5))) decoder->kill();
        });
    }
}

void MainFrame::on_play_pause(wxCommandEvent&) {
    if (filepath.empty()) {
        _status(t("Nema otvorene datoteke."));
        return;
    }
    if (_playing) {
        double pos = _play_start_time
                         ? playback::pause_position(_play_start_pos, seconds_since(*_play_start_time), duration)
                         : _play_pos;
        _play_timer.Stop();
        _stop_ffplay();
        _playing = false;
        _pauziran = true;
        _play_start_time.reset();
        _play_start_pos = 0.0;
        _pauza_pos = pos;
        _play_pos = pos;
        _show_pos();
        _ton(600, 80);
        _status(fmt(t("Pauzirano na {0}"), seconds_to_hms(_play_pos)));
        return;
    }
    _pauziran = false;
    // Nothing started (tools missing, the end reached, a failed start): the
    // editor stays stopped instead of running a silent clock.
    if (!_start_ffplay()) return;
    _play_start_pos = _play_pos;
    // The shown position runs 0.15 s ahead of the moment of the command.
    _play_start_time = Clock::now() - std::chrono::milliseconds(150);
    _play_end_seen.reset();
    _play_timer.Start(50);
    _playing = true;
    _ton(1000, 80);
    _status(t("Reprodukcija"));
}

void MainFrame::on_stop(wxCommandEvent&) {
    _pauziran = false;
    _play_timer.Stop();
    _stop_ffplay();
    _playing = false;
    _play_pos = 0.0;
    _play_start_time.reset();
    _show_pos();
    _ton(440, 80);
    _status(t("Zaustavljeno"));
}

void MainFrame::_on_play_tick(wxTimerEvent&) {
    if (_pauziran) return;
    if (_ffplay_proc && !_ffplay_proc->running()) {
        if (_ffplay_failed()) {
            // ffplay ends with code 0 when it finds no audio device: say so
            // instead of moving a cursor over silence.
            _play_timer.Stop();
            _ffplay_proc.reset();
            _playing = false;
            _play_start_time.reset();
            _play_pos = _play_start_pos;
            _show_pos();
            _status(t("Zvuk se ne može pustiti: nijedan zvučni uređaj nije dostupan."), true, "greska");
            return;
        }
        if (_preslusavanje_reza) {
            // Hearing a cut ends where its last stretch ends; the cursor stayed.
            _play_timer.Stop();
            _ffplay_proc.reset();
            _playing = false;
            _preslusavanje_reza = false;
            _status(t("Kraj preslušavanja reza."), false);
            return;
        }
        if (!_greska_segmenti.empty()) {
            auto [start, length] = _greska_segmenti.front();
            _greska_segmenti.erase(_greska_segmenti.begin());
            _play_pos = playback::round_half_even(start, 3);
            _play_start_pos = _play_pos;
            _play_start_time = Clock::now();
            _segment_kraj = playback::round_half_even(start + length, 3);
            _show_pos();
            std::string ignored;
            _start_pipe(start, length, &ignored);  // a failure moves on at the next tick
            return;
        }
        _play_timer.Stop();
        _ffplay_proc.reset();
        _playing = false;
        _play_end_seen.reset();
        _status(t("Kraj datoteke"));
        return;
    }
    if (_preslusavanje_reza) return;
    if (duration && _play_pos >= *duration) {
        // The clock is only an estimate: a player that started late still
        // has the last part of the file to play. It ends on its own
        // (-autoexit); the grace only guards against one that hangs.
        if (_ffplay_proc && _ffplay_proc->running()) {
            if (!_play_end_seen) _play_end_seen = Clock::now();
            if (seconds_since(*_play_end_seen) < 2.0) return;
        }
        _play_end_seen.reset();
        _play_timer.Stop();
        _stop_ffplay();
        _playing = false;
        _play_start_time.reset();
        _play_pos = *duration;
        _show_pos();
        _status(t("Kraj datoteke"));
        return;
    }
    if (_play_start_time) {
        _play_pos = playback::tick_position(_play_start_pos, seconds_since(*_play_start_time), _segment_kraj,
                                            duration);
    }
    _show_pos();
}
