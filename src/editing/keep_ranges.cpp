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
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

namespace {

struct Probe {
    std::optional<editing::VideoSource> source;
    std::vector<editing::VideoPacket> packets;
    std::string why;  // when it failed
    // The sound track alone and its packets, where it can be copied.
    std::optional<std::string> audio_file;
    std::vector<editing::AudioPacket> audio_packets;
};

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
Probe probe_video(const std::string& ffmpeg, const std::string& ffprobe, const std::string& src,
                  const std::string& ext, bool copy_sound) {
    Probe p;
    const bool sound_too = copy_sound && editing::mp4_family(ext);
    platform::RunResult k;
    std::thread packets([&] {
        k = platform::run_capture(
            tool_args(ffprobe, sound_too ? editing::packets_probe_args(src) : editing::video_packets_probe_args(src)),
            std::chrono::minutes(10));
    });
    auto s = platform::run_capture(tool_args(ffprobe, editing::video_source_probe_args(src)), std::chrono::seconds(30));
    if (s.started && !s.timed_out && s.exit_code == 0) p.source = editing::parse_video_source(s.out);
    const bool both = p.source && sound_too && editing::audio_copy_possible(*p.source, ext) &&
                      p.source->index >= 0 && p.source->audio_index >= 0;
    std::optional<std::pair<std::string, std::string>> track;
    if (both) track = extract_audio(ffmpeg, ffprobe, src);
    packets.join();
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
                                        const std::string& result, const editing::SmartPlan& plan) {
    auto args = editing::smart_check_args(result, plan);
    args.insert(args.begin(), ffmpeg);
    // The length is read from the header beside the check's longer read.
    platform::RunResult length;
    std::thread header([&] {
        length = platform::run_capture({ffprobe, "-v", "error", "-show_entries", "format=duration", "-of",
                                        "default=noprint_wrappers=1:nokey=1", path_arg(result)},
                                       std::chrono::seconds(30));
    });
    auto r = platform::run_capture(args, std::chrono::minutes(30));
    header.join();
    if (!r.started || r.timed_out) return std::string("check did not run");
    std::optional<double> probed = parse_probe_number(length.out);
    double frame = 0.0;
    for (const auto& p : plan.pieces)
        if (p.frames > 0) frame = std::max(frame, p.length / p.frames);
    int frames = 0;
    for (const auto& p : plan.pieces) frames += p.frames;
    // The sound's last encoder frame may reach past the picture's end.
    return editing::smart_check_problem(r.err, probed, plan.length, frame + 0.025, frames);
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
    const std::string ext = lower_ext(editing::path_ext(result));
    const auto gen = fp->_generacija;
    const bool held = fp->_obrada_u_toku;
    // Only the sound's part: the picture's quality setting is not needed here.
    const editing::Args audio_codec = editing::audio_part(kodek_za_ext(ext, "22", false));
    std::thread([fp, gen, held, stretches, result, replaces, one_pass, done, ext, audio_codec, direct, ff = *ff,
                 probe_exe = *probe_tool, owner = fp->alive_token()] {
        std::vector<int> index;
        const std::vector<std::string> sources = sources_of(stretches, index);
        std::vector<Probe> probes;
        // The sound is copied only up to a first cut that follows kept sound
        // from the start; a paste joins sounds of several files, which are
        // encoded again. Elsewhere taking the track out would be read for
        // nothing.
        const bool copy_sound = sources.size() == 1 && stretches.size() > 1 && stretches.front().start <= 0.0;
        for (const auto& s : sources) probes.push_back(probe_video(ff, probe_exe, s, ext, copy_sound));
        platform::post_to_gui(owner, [fp, gen, held, stretches, result, replaces, one_pass, done, ext, audio_codec,
                                      direct, ff, probe_exe, index, sources, probes = std::move(probes)] {
            std::vector<std::string> izdvojeno;
            for (const auto& p : probes)
                if (p.audio_file) izdvojeno.push_back(*p.audio_file);
            if (gen != fp->_generacija) {
                // Another document is open by now; a result would belong to none.
                platform::remove_soon({izdvojeno.begin(), izdvojeno.end()});
                if (held) fp->_obrada_u_toku = false;
                return;
            }
            editing::SmartPlan plan = plan_stretches(stretches, index, probes, ext);
            if (plan.refusal) {
                platform::remove_soon({izdvojeno.begin(), izdvojeno.end()});
                fp->_log_ui(fmt(t("Obrada cele slike ({0})."), *plan.refusal));
                one_pass();
                return;
            }
            const editing::VideoSource v = *probes.front().source;
            editing::Chain lanac;
            lanac.temp_files.insert(lanac.temp_files.end(), izdvojeno.begin(), izdvojeno.end());
            // The sound is copied where its packets allow it, with short
            // bridges encoded at the cuts; else it is copied up to the first
            // cut and encoded from there; else encoded whole. Encodes run
            // beside the picture's pieces (two cores share the edit).
            std::optional<editing::SoundCopy> kopija;
            std::optional<editing::SoundSplice> splice;
            if (v.has_audio && probes.front().audio_file) {
                kopija = editing::sound_copy(probes.front().audio_packets, v.audio_time_base, plan,
                                             editing::nominal_frame(probes.front().packets));
                if (kopija)
                    editing::apply_holds(plan, kopija->holds);
                else
                    splice = editing::sound_splice(probes.front().audio_packets, v.audio_time_base, plan);
            }
            // The join reads the copied stretches straight from the sources
            // where it can; else each is copied to a piece of its own.
            std::vector<editing::VideoSource> izvori;
            for (const auto& p : probes) izvori.push_back(*p.source);
            const bool izravno = direct && !editing::direct_refusal(izvori, sources, ext, plan);
            // The encodes at the cuts start first: they are the longest jobs,
            // and the sound and the copies fill the places beside them.
            std::vector<std::string> paths;
            std::vector<editing::ChainStep> copies;
            for (const auto& piece : plan.pieces) {
                if (izravno && piece.copy) {
                    paths.emplace_back();  // read from its source, no file of its own
                    continue;
                }
                paths.push_back(platform::fresh_temp_path(editing::piece_ext(v, izravno)).string());
                editing::ChainStep step{editing::smart_piece_args(sources[static_cast<size_t>(piece.source)], v,
                                                                  piece, paths.back(), izravno),
                                        {},
                                        piece.length};
                step.side_job = true;
                (piece.copy ? copies : lanac.steps).push_back(step);
                lanac.temp_files.push_back(paths.back());
            }
            std::optional<std::string> zvuk;
            std::optional<std::string> lista_zvuka;
            std::vector<std::string> mostovi;
            if (kopija) {
                for (size_t i = 0; i < kopija->bridges.size(); ++i) {
                    mostovi.push_back(platform::fresh_temp_path(".m4a").string());
                    lanac.temp_files.push_back(mostovi.back());
                }
                editing::ChainStep step{
                    editing::sound_bridges_args(sources.front(), kopija->bridges, audio_codec, mostovi), {}, {}};
                step.side_job = true;
                lanac.steps.push_back(step);
                lista_zvuka = platform::fresh_temp_path(".txt").string();
                lanac.temp_files.push_back(*lista_zvuka);
            } else if (v.has_audio && !plan.audio.empty()) {
                zvuk = platform::fresh_temp_path(editing::sound_temp_ext(ext)).string();
                const auto audio = splice ? editing::encoded_sound(*splice, plan.audio) : plan.audio;
                editing::ChainStep step{
                    editing::smart_audio_args(sources, audio, editing::smart_sound_codec(v, ext, audio_codec), *zvuk),
                    {},
                    {}};
                step.side_job = true;
                lanac.steps.push_back(step);
                lanac.temp_files.push_back(*zvuk);
                if (splice) {
                    lista_zvuka = platform::fresh_temp_path(".txt").string();
                    lanac.temp_files.push_back(*lista_zvuka);
                }
            }
            lanac.steps.insert(lanac.steps.end(), copies.begin(), copies.end());
            const std::string list = platform::fresh_temp_path(".txt").string();
            lanac.temp_files.push_back(list);
            editing::ChainStep join{{},
                                    [paths, plan, list, zvuk, splice, kopija, mostovi, lista_zvuka,
                                     izvor_zvuka = probes.front().audio_file, v, ext, result, izravno,
                                     sources](const std::string&, editing::Args& args, std::string& why) {
                                        // Read straight from the sources, the picture alone: their
                                        // sound would move the join's start.
                                        if (!(izravno ? write_concat_entries(
                                                            list, editing::direct_piece_entries(sources, paths, plan),
                                                            &why, editing::DIRECT_STREAM_ID)
                                                      : write_concat_entries(
                                                            list, editing::smart_piece_entries(paths, plan), &why)))
                                            return false;
                                        editing::Args sound;
                                        if (kopija && izvor_zvuka) {
                                            if (!write_concat_entries(
                                                    *lista_zvuka,
                                                    editing::sound_copy_entries(*kopija, *izvor_zvuka, mostovi), &why))
                                                return false;
                                            sound = editing::sound_list_input(kopija->offset, *lista_zvuka);
                                        } else if (splice && zvuk && izvor_zvuka) {
                                            if (!write_concat_entries(
                                                    *lista_zvuka,
                                                    editing::sound_splice_entries(*splice, *izvor_zvuka, *zvuk), &why))
                                                return false;
                                            sound = editing::sound_splice_input(*splice, *lista_zvuka);
                                        } else if (zvuk) {
                                            sound = {"-i", *zvuk};
                                        }
                                        args = editing::smart_join_args(list, sound, v, ext, result, sources.front());
                                        return true;
                                    },
                                    plan.length};
            join.after_side_jobs = true;
            lanac.steps.push_back(join);
            // A result that replaces nothing (a clipboard piece) is the
            // caller's file; a failed attempt is overwritten by the fallback.
            if (replaces) lanac.result = result;
            lanac.check = [ff, probe_exe, result, plan]() { return check_result(ff, probe_exe, result, plan); };
            lanac.fallback = [fp, one_pass, replaces, izravno, stretches, result, done](const std::string& why) {
                if (replaces) fp->_obrada_u_toku = true;
                if (izravno) {
                    // A source that stores its sound far ahead of its picture
                    // ends a stretch read straight from it early; copied
                    // pieces of their own do not depend on that.
                    fp->_log_ui(fmt(t("Pametni rez: nepromenjeni delovi nisu pročitani celi ({0}); kopiraju se posebno."),
                                    why));
                    keep_stretches(*fp, stretches, result, replaces, one_pass, done, false);
                    return;
                }
                fp->_log_ui(fmt(t("Pametni rez nije uspeo ({0}); obrada cele slike."), why));
                one_pass();
            };
            lanac.done = [fp, plan, done, copied_sound = splice.has_value(), bridged = kopija.has_value(),
                          izravno](const std::string&) {
                fp->_log_ui(fmt(t("Pametni rez: kopirano {0}, ponovo kodirano {1}."), seconds_to_hms(plan.copied),
                                seconds_to_hms(plan.encoded)));
                if (izravno) fp->_log_ui(t("Nepromenjeni delovi su spojeni direktno iz izvora."));
                if (bridged) fp->_log_ui(t("Zvuk je kopiran bez ponovnog kodiranja, osim kratkih prelaza na rezovima."));
                if (copied_sound) fp->_log_ui(t("Zvuk do prvog reza je kopiran bez ponovnog kodiranja."));
                done(plan.length);
            };
            fp->_pokreni_lanac(std::move(lanac));
        });
    }).detach();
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
