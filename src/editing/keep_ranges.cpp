// The keep-ranges engine of video edits: delete, trim, the removal of marked
// errors and the clipboard's video pieces keep stretches of a file. Where the
// stream allows it, the untouched picture is copied and only the frames at
// the cuts are encoded again; the one-pass recipe covers every other case.
#include <algorithm>
#include <limits>
#include <thread>

#include "editing/keep_ranges.hpp"

#include "app/main_frame.hpp"
#include "editing/job_chain.hpp"
#include "editing/smart_cut.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/texts.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace {

struct Probe {
    std::optional<editing::VideoSource> source;
    std::vector<editing::VideoPacket> packets;
    std::string why;  // when it failed
};

// Reads the stream's description and every packet's time (the container's
// index only: nothing is decoded).
Probe probe_video(const std::string& ffprobe, const std::string& src) {
    Probe p;
    auto with = [&](editing::Args args) {
        args.back() = path_arg(args.back());
        args.insert(args.begin(), ffprobe);
        return args;
    };
    auto s = platform::run_capture(with(editing::video_source_probe_args(src)), std::chrono::seconds(30));
    if (!s.started || s.timed_out || s.exit_code != 0) {
        p.why = "probe";
        return p;
    }
    p.source = editing::parse_video_source(s.out);
    if (!p.source) {
        p.why = "no video stream";
        return p;
    }
    auto k = platform::run_capture(with(editing::video_packets_probe_args(src)), std::chrono::minutes(10));
    if (!k.started || k.timed_out || k.exit_code != 0) {
        p.source.reset();
        p.why = "packet probe";
        return p;
    }
    p.packets = editing::parse_video_packets(k.out);
    return p;
}

// The result read before it replaces anything.
std::optional<std::string> check_result(const std::string& ffmpeg, const std::string& ffprobe,
                                        const std::string& result, const editing::SmartPlan& plan) {
    auto args = editing::smart_check_args(result, plan);
    args.insert(args.begin(), ffmpeg);
    auto r = platform::run_capture(args, std::chrono::minutes(30));
    if (!r.started || r.timed_out) return std::string("check did not run");
    auto length = platform::run_capture({ffprobe, "-v", "error", "-show_entries", "format=duration", "-of",
                                         "default=noprint_wrappers=1:nokey=1", path_arg(result)},
                                        std::chrono::seconds(30));
    std::optional<double> probed = parse_probe_number(length.out);
    double frame = 0.0;
    for (const auto& p : plan.pieces)
        if (p.frames > 0) frame = std::max(frame, p.length / p.frames);
    // The sound's last encoder frame may reach past the picture's end.
    return editing::smart_check_problem(r.err, probed, plan.length, frame + 0.025);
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

// The sources in order of first use, and each stretch's index among them.
std::vector<std::string> sources_of(const std::vector<VideoStretch>& stretches, std::vector<int>& index) {
    std::vector<std::string> sources;
    for (const auto& s : stretches) {
        auto it = std::find(sources.begin(), sources.end(), s.source);
        index.push_back(static_cast<int>(it - sources.begin()));
        if (it == sources.end()) sources.push_back(s.source);
    }
    return sources;
}

// The plan for every stretch, or why there is none.
editing::SmartPlan plan_stretches(const std::vector<VideoStretch>& stretches, const std::vector<int>& index,
                                  const std::vector<Probe>& probes, const std::string& ext) {
    editing::SmartPlan plan;
    for (const auto& p : probes) {
        if (!p.source) {
            plan.refusal = p.why;
            return plan;
        }
        if (auto why = editing::smart_cut_refusal(*p.source, ext)) {
            plan.refusal = why;
            return plan;
        }
        if (auto why = editing::sources_mismatch(*probes.front().source, *p.source)) {
            plan.refusal = why;
            return plan;
        }
    }
    for (size_t i = 0; i < stretches.size(); ++i) {
        const int k = index[i];
        auto part = editing::plan_smart_cut(probes[static_cast<size_t>(k)].packets,
                                            {{stretches[i].start, stretches[i].end}});
        editing::append_plan(plan, part, k);
        if (plan.refusal) return plan;
    }
    return plan;
}

}  // namespace

void keep_video_stretches(MainFrame& f, const std::vector<VideoStretch>& stretches, const std::string& result,
                          bool replaces, std::function<void()> one_pass, std::function<void(double length)> done) {
    MainFrame* fp = &f;
    auto ff = ffmpeg_path();
    auto probe_tool = ffprobe_path();
    if (!ff || !probe_tool || stretches.empty()) {
        one_pass();
        return;
    }
    const std::string ext = lower_ext(editing::path_ext(result));
    const auto gen = fp->_generacija;
    const bool held = fp->_obrada_u_toku;
    // Only the sound's part: the picture's quality setting is not needed here.
    const editing::Args audio_codec = editing::audio_part(kodek_za_ext(ext, "22", false));
    std::thread([fp, gen, held, stretches, result, replaces, one_pass, done, ext, audio_codec, ff = *ff,
                 probe_exe = *probe_tool, owner = fp->alive_token()] {
        std::vector<int> index;
        const std::vector<std::string> sources = sources_of(stretches, index);
        std::vector<Probe> probes;
        for (const auto& s : sources) probes.push_back(probe_video(probe_exe, s));
        platform::post_to_gui(owner, [fp, gen, held, stretches, result, replaces, one_pass, done, ext, audio_codec,
                                      ff, probe_exe, index, sources, probes = std::move(probes)] {
            if (gen != fp->_generacija) {
                // Another document is open by now; a result would belong to none.
                if (held) fp->_obrada_u_toku = false;
                return;
            }
            const editing::SmartPlan plan = plan_stretches(stretches, index, probes, ext);
            if (plan.refusal) {
                fp->_log_ui(fmt(t("Obrada cele slike ({0})."), *plan.refusal));
                one_pass();
                return;
            }
            const editing::VideoSource v = *probes.front().source;
            editing::Chain lanac;
            // The sound is encoded beside the picture's pieces: two cores
            // share the edit.
            std::optional<std::string> zvuk;
            if (v.has_audio && !plan.audio.empty()) {
                zvuk = platform::fresh_temp_path(".m4a").string();
                editing::ChainStep step{editing::smart_audio_args(sources, plan.audio, audio_codec, *zvuk), {}, {}};
                step.side_job = true;
                lanac.steps.push_back(step);
                lanac.temp_files.push_back(*zvuk);
            }
            std::vector<std::string> paths;
            for (const auto& piece : plan.pieces) {
                paths.push_back(platform::fresh_temp_path(".ts").string());
                lanac.steps.push_back({editing::smart_piece_args(sources[static_cast<size_t>(piece.source)], v,
                                                                 piece, paths.back()),
                                       {},
                                       piece.length});
                lanac.temp_files.push_back(paths.back());
            }
            const std::string list = platform::fresh_temp_path(".txt").string();
            lanac.temp_files.push_back(list);
            editing::ChainStep join{{},
                                    [paths, plan, list, zvuk, v, ext, result](const std::string&, editing::Args& args,
                                                                             std::string& why) {
                                        if (!write_concat_entries(list, editing::smart_piece_entries(paths, plan),
                                                                  &why))
                                            return false;
                                        args = editing::smart_join_args(list, zvuk, v, ext, result);
                                        return true;
                                    },
                                    plan.length};
            join.after_side_jobs = true;
            lanac.steps.push_back(join);
            // A result that replaces nothing (a clipboard piece) is the
            // caller's file; a failed attempt is overwritten by the fallback.
            if (replaces) lanac.result = result;
            lanac.check = [ff, probe_exe, result, plan]() { return check_result(ff, probe_exe, result, plan); };
            lanac.fallback = [fp, one_pass, replaces](const std::string& why) {
                fp->_log_ui(fmt(t("Pametni rez nije uspeo ({0}); obrada cele slike."), why));
                if (replaces) fp->_obrada_u_toku = true;
                one_pass();
            };
            lanac.done = [fp, plan, done](const std::string&) {
                fp->_log_ui(fmt(t("Pametni rez: kopirano {0}, ponovo kodirano {1}."), seconds_to_hms(plan.copied),
                                seconds_to_hms(plan.encoded)));
                done(plan.length);
            };
            fp->_pokreni_lanac(std::move(lanac));
        });
    }).detach();
}
