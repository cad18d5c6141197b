// Command overhead of an audio effect (bass boost) on a selection of a
// one-hour MP3: the handler from its call to the completion status, against
// the same one ffmpeg pass run directly. Rounds alternate, so both meet the
// same load. Also counts the ffmpeg jobs the handler started and the files it
// left in the temporary folder besides the working copy: an effect is one
// pass, with no pieces.
// Needs a display:
//   cmake --build <dir> --target bench_audio_effect_overhead
//   xvfb-run -a <dir>/bench_audio_effect_overhead [seconds, default 3600] [rounds, default 2]
#include <wx/app.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/main_frame.hpp"
#include "bench_support.hpp"
#include "app/wx_text.hpp"
#include "audio/effect_recipes.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/system_sound.hpp"
#include "platform/temp_files.hpp"
#include "platform/tone.hpp"

namespace fs = std::filesystem;
using namespace bench;

static size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3600;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    platform::set_tone_sink([](int, int) {});
    platform::set_system_sound_sink([](bool) {});
    const fs::path dir = bench::start(argv, "audio");
    if (dir.empty()) return 1;
    const std::string src = (dir / "in.mp3").string(), out = (dir / "out.mp3").string();
    if (!ffmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds), "-ac", "2",
                 "-c:a", "libmp3lame", "-q:a", "2", src}))
        return 2;

    auto* frame = new MainFrame();
    frame->_load(src);
    bench::wait_for_edit(frame);
    // The middle third of the file.
    const double in = seconds / 3.0, end = 2.0 * seconds / 3.0;
    const double dur = frame->duration.value_or(0.0);
    double handler = 0, straight = 0;
    size_t jobs = 0, left = 0;
    for (int i = 0; i < rounds; ++i) {
        frame->marker_in = in;
        frame->marker_out = end;
        frame->lbl_status->SetLabel("");
        frame->txt_log->Clear();
        const auto temp = platform::temp_dir();
        wxCommandEvent ev;
        auto t0 = Clock::now();
        frame->on_bassboost(ev);
        bench::wait_for_edit(frame);
        handler += secs(t0);
        if (u8(frame->lbl_status->GetLabel()) != "Bass boost završen. Izmene primenjene.") {
            std::fprintf(stderr, "bass boost failed: %s\n", u8(frame->lbl_status->GetLabel()).c_str());
            return 3;
        }
        jobs += count_of(u8(frame->txt_log->GetValue()), "FFmpeg: ");
        // What stays in the temporary folder: the working copy and its undo
        // snapshot, nothing else.
        for (const auto& e : fs::directory_iterator(temp)) {
            if (e.path() == fs::path(frame->filepath)) continue;
            bool undo = false;
            for (const auto& u : frame->_undo_stek)
                if (e.path() == fs::path(u.fajl) || e.path() == fs::path(u.radna_kopija)) undo = true;
            if (!undo) {
                ++left;
                std::fprintf(stderr, "left in the temporary folder: %s\n", e.path().c_str());
            }
        }
        frame->on_undo(ev);

        t0 = Clock::now();
        const std::string graph = audio::fx_filter_graph(in, end, dur, audio::BASSBOOST_FILTER);
        auto args = audio::fx_args(frame->filepath, graph, false, audio::fx_encoder_args(".mp3"), out);
        if (!ffmpeg(args)) return 4;
        straight += secs(t0);
        fs::remove(out);
    }
    std::printf(
        "%d s MP3, bass boost on %.0f..%.0f s: handler %.2f s, the same ffmpeg pass %.2f s, ratio %.3f (target <= "
        "1.10); ffmpeg jobs per effect %.1f, other files left %zu\n",
        seconds, in, end, handler / rounds, straight / rounds, handler / straight, double(jobs) / rounds, left);
    bench::finish(frame, dir);
    return 0;
}
