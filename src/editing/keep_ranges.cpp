// The keep-ranges engine of video edits: delete, trim, the removal of marked
// errors and the clipboard's video pieces keep stretches of a file. Where the
// stream allows it, the untouched picture is copied and only the frames at
// the cuts are encoded again; the one-pass recipe covers every other case.
#include <algorithm>
#include <filesystem>
#include <future>
#include <limits>

#include "editing/keep_ranges.hpp"

#include "app/main_frame.hpp"
#include "editing/job_chain.hpp"
#include "editing/smart_cut/chain.hpp"
#include "editing/smart_cut/check.hpp"
#include "editing/smart_cut/probe.hpp"
#include "editing/smart_cut/sound.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace {

using editing::SourceProbe;

editing::Args tool_args(const std::string& exe, editing::Args args) {
    args.back() = path_arg(args.back());
    args.insert(args.begin(), exe);
    return args;
}

// The sound track of `src` taken out into a file of its own, and that
// file's header (its first time and packet count); nothing when either fails.
std::optional<std::pair<std::string, std::string>> extract_audio(const std::string& ffmpeg,
                                                                 const std::string& ffprobe, const std::string& src) {
    const std::string out = platform::fresh_temp_path(".m4a").string();
    auto args = editing::audio_extract_args(path_arg(src), out);
    args.insert(args.begin(), ffmpeg);
    auto x = platform::run_capture(args, std::chrono::minutes(30));
    if (x.started && !x.timed_out && x.exit_code == 0) {
        auto k = platform::run_capture(tool_args(ffprobe, editing::track_header_probe_args(out)),
                                       std::chrono::seconds(30));
        if (k.started && !k.timed_out && k.exit_code == 0) return std::make_pair(out, k.out);
    }
    platform::remove_quietly(out);
    return std::nullopt;
}

// Reads the stream's description and every packet's time (the container's
// packets only: nothing is decoded), both at once. Where the sound may be
// copied, its packets are read in the same pass, and once the description
// says it can be, its track is taken out beside that pass.
SourceProbe probe_video(const std::string& ffmpeg, const std::string& ffprobe, const std::string& src,
                        const std::string& ext, bool copy_sound) {
    SourceProbe p;
    const bool sound_too = copy_sound && editing::mp4_family(ext);
    auto packets = std::async(std::launch::async, [&] {
        return platform::run_capture(
            tool_args(ffprobe, sound_too ? editing::packets_probe_args(src) : editing::video_packets_probe_args(src)),
            std::chrono::minutes(10));
    });
    auto s = platform::run_capture(tool_args(ffprobe, editing::video_source_probe_args(src)), std::chrono::seconds(30));
    if (s.started && !s.timed_out && s.exit_code == 0) p.source = editing::parse_video_source(s.out);
    const bool both = p.source && sound_too && editing::audio_copy_possible(*p.source, ext) &&
                      p.source->index >= 0 && p.source->audio_index >= 0;
    std::optional<std::pair<std::string, std::string>> track;
    if (both) track = extract_audio(ffmpeg, ffprobe, src);
    const platform::RunResult k = packets.get();
    if (!s.started || s.timed_out || s.exit_code != 0) {
        p.why = "probe";
        return p;
    }
    if (!p.source) {
        p.why = "no video stream";
        return p;
    }
    const bool read = k.started && !k.timed_out && k.exit_code == 0;
    std::vector<editing::AudioPacket> audio;
    if (read && sound_too)
        editing::parse_packets(k.out, p.source->index, both ? p.source->audio_index : -1, p.packets, audio);
    else if (read)
        p.packets = editing::parse_video_packets(k.out);
    // The track's packets were read from the source: the copy must have
    // kept their times.
    if (track && read && editing::track_matches(track->second, *p.source)) {
        p.audio_file = track->first;
        p.audio_packets = std::move(audio);
    } else if (track) {
        platform::remove_quietly(track->first);
    }
    if (!read) {
        p.source.reset();
        p.why = "packet probe";
    }
    return p;
}

// The result read before it replaces anything.
std::optional<std::string> check_result(const std::string& ffmpeg, const std::string& ffprobe,
                                        const std::string& result, const editing::SmartCheck& check) {
    auto args = check.args;
    args.insert(args.begin(), ffmpeg);
    // The length is read from the header beside the check's longer read.
    auto length = std::async(std::launch::async, [&] {
        return platform::run_capture({ffprobe, "-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=noprint_wrappers=1:nokey=1", path_arg(result)},
                                     std::chrono::seconds(30));
    });
    auto r = platform::run_capture(args, std::chrono::minutes(30));
    const std::optional<double> probed = parse_probe_number(length.get().out);
    if (!r.started || r.timed_out) return std::string("check did not run");
    return editing::smart_check_problem(r.err, probed, check.length, check.frame, check.frames);
}

}  // namespace

void keep_video_ranges(MainFrame& f, const std::string& src, const std::vector<std::pair<double, double>>& ranges,
                       const std::string& result, bool replaces, std::function<void()> one_pass,
                       std::function<void(double length)> done) {
    std::vector<VideoStretch> stretches;
    for (auto [a, b] : ranges) stretches.push_back({src, a, b});
    // The last range reaches the end of the picture, whatever the container
    // says of the length.
    if (!stretches.empty() && f.duration && stretches.back().end >= *f.duration - 1e-3)
        stretches.back().end = std::numeric_limits<double>::infinity();
    keep_video_stretches(f, stretches, result, replaces, std::move(one_pass), std::move(done));
}

namespace {

// Probes every source, off the window's thread: the packet reads take a
// while on long files.
std::vector<SourceProbe> probe_sources(const std::string& ff, const std::string& probe_exe,
                                       const std::vector<VideoStretch>& stretches, const std::string& ext) {
    std::vector<int> index;
    const std::vector<std::string> sources = editing::sources_of(stretches, index);
    const bool copy_sound = editing::sound_copy_wanted(stretches, sources.size());
    std::vector<SourceProbe> probes;
    for (const auto& s : sources) probes.push_back(probe_video(ff, probe_exe, s, ext, copy_sound));
    return probes;
}

void keep_stretches(MainFrame& f, const std::vector<VideoStretch>& stretches, const std::string& result,
                    bool replaces, std::function<void()> one_pass, std::function<void(double length)> done,
                    bool direct);

// Runs the chain with its check, its completion and its fallback.
void run_smart_chain(MainFrame& f, editing::SmartChain smart, const std::string& ff, const std::string& probe_exe,
                     const std::vector<VideoStretch>& stretches, const std::string& result, bool replaces,
                     std::function<void()> one_pass, std::function<void(double length)> done) {
    MainFrame* fp = &f;
    editing::Chain lanac = std::move(smart.chain);
    lanac.check = [ff, probe_exe, result, check = smart.check]() {
        return check_result(ff, probe_exe, result, check);
    };
    lanac.fallback = [fp, one_pass, replaces, retry = smart.retry, stretches, result,
                      done](const std::string& why) {
        if (replaces) fp->_obrada_u_toku = true;
        if (retry == editing::SmartRetry::separate_pieces) {
            fp->_log_ui(fmt(t("Pametni rez: nepromenjeni delovi nisu pročitani celi ({0}); kopiraju se posebno."),
                            why));
            keep_stretches(*fp, stretches, result, replaces, one_pass, done, false);
            return;
        }
        fp->_log_ui(fmt(t("Pametni rez nije uspeo ({0}); obrada cele slike."), why));
        one_pass();
    };
    lanac.done = [fp, copied = smart.plan.copied, encoded = smart.plan.encoded, length = smart.plan.length,
                  sound = smart.sound, direct = smart.direct, done](const std::string&) {
        fp->_log_ui(fmt(t("Pametni rez: kopirano {0}, ponovo kodirano {1}."), seconds_to_hms(copied),
                        seconds_to_hms(encoded)));
        if (direct) fp->_log_ui(t("Nepromenjeni delovi su spojeni direktno iz izvora."));
        if (sound == editing::SoundWay::bridged)
            fp->_log_ui(t("Zvuk je kopiran bez ponovnog kodiranja, osim kratkih prelaza na rezovima."));
        if (sound == editing::SoundWay::spliced)
            fp->_log_ui(t("Zvuk do prvog reza je kopiran bez ponovnog kodiranja."));
        done(length);
    };
    fp->_pokreni_lanac(std::move(lanac));
}

// `direct`: the join may read the copied stretches straight from their
// sources (false when redoing a join that did so and failed its check).
void keep_stretches(MainFrame& f, const std::vector<VideoStretch>& stretches, const std::string& result,
                    bool replaces, std::function<void()> one_pass, std::function<void(double length)> done,
                    bool direct) {
    MainFrame* fp = &f;
    auto ff = ffmpeg_path();
    auto probe_tool = ffprobe_path();
    if (!ff || !probe_tool || stretches.empty()) {
        one_pass();
        return;
    }
    const std::string ext = lower_ext(platform::path_ext(result));
    const auto gen = fp->_generacija;
    const bool held = fp->_obrada_u_toku;
    // Only the sound's part: the picture's quality setting is not needed here.
    const editing::Args audio_codec = editing::audio_part(kodek_za_ext(ext, "22", false));
    platform::in_background(
        fp->alive_token(),
        [stretches, ext, ff = *ff, probe_exe = *probe_tool] { return probe_sources(ff, probe_exe, stretches, ext); },
        [fp, gen, held, stretches, result, replaces, one_pass, done, ext, audio_codec, direct, ff = *ff,
         probe_exe = *probe_tool](std::vector<SourceProbe> probes) {
            std::vector<std::filesystem::path> tracks;
            for (const auto& p : probes)
                if (p.audio_file) tracks.push_back(*p.audio_file);
            if (gen != fp->_generacija) {
                // Another document is open by now; a result would belong to none.
                platform::remove_soon(tracks);
                if (held) fp->_obrada_u_toku = false;
                return;
            }
            std::vector<int> index;
            const std::vector<std::string> sources = editing::sources_of(stretches, index);
            editing::SmartPlan plan = editing::plan_stretches(stretches, index, probes, ext);
            if (plan.refusal) {
                platform::remove_soon(tracks);
                fp->_log_ui(fmt(t("Obrada cele slike ({0})."), *plan.refusal));
                one_pass();
                return;
            }
            auto fresh = [](const std::string& suffix) { return platform::fresh_temp_path(suffix).string(); };
            editing::SmartChain smart = editing::smart_cut_chain(sources, probes, std::move(plan), ext, audio_codec,
                                                                 result, replaces, direct, fresh);
            run_smart_chain(*fp, std::move(smart), ff, probe_exe, stretches, result, replaces, one_pass, done);
        });
}

}  // namespace

void keep_video_stretches(MainFrame& f, const std::vector<VideoStretch>& stretches, const std::string& result,
                          bool replaces, std::function<void()> one_pass, std::function<void(double length)> done) {
    keep_stretches(f, stretches, result, replaces, std::move(one_pass), std::move(done), true);
}

SoundCutPlan sound_cut_plan(const std::string& src) {
    const auto f = sound_format_for_source(src);
    SoundCutPlan plan{f ? f->sample_rate : 0, exact_cut_encoder(f), {}};
    if (f) plan.frame = {copy_frame_samples(*f), f->codec == "aac"};
    return plan;
}
