#include "editing/smart_cut/chain.hpp"

#include <algorithm>
#include <utility>

#include "editing/smart_cut/join.hpp"
#include "media/concat_list.hpp"

namespace editing {

std::vector<std::string> sources_of(const std::vector<VideoStretch>& stretches, std::vector<int>& index) {
    std::vector<std::string> sources;
    for (const auto& s : stretches) {
        auto it = std::find(sources.begin(), sources.end(), s.source);
        index.push_back(static_cast<int>(it - sources.begin()));
        if (it == sources.end()) sources.push_back(s.source);
    }
    return sources;
}

bool sound_copy_wanted(const std::vector<VideoStretch>& stretches, size_t sources) {
    return sources == 1 && stretches.size() > 1 && stretches.front().start <= 0.0;
}

SmartPlan plan_stretches(const std::vector<VideoStretch>& stretches, const std::vector<int>& index,
                         const std::vector<SourceProbe>& probes, const std::string& ext) {
    SmartPlan plan;
    for (const auto& p : probes) {
        if (!p.source) {
            plan.refusal = p.why;
            return plan;
        }
        if (auto why = smart_cut_refusal(*p.source, ext)) {
            plan.refusal = why;
            return plan;
        }
        if (auto why = sources_mismatch(*probes.front().source, *p.source)) {
            plan.refusal = why;
            return plan;
        }
    }
    for (size_t i = 0; i < stretches.size(); ++i) {
        const int k = index[i];
        auto part = plan_smart_cut(probes[static_cast<size_t>(k)].packets, {{stretches[i].start, stretches[i].end}});
        append_plan(plan, part, k);
        if (plan.refusal) return plan;
    }
    return plan;
}

SmartRetry smart_retry(bool direct) { return direct ? SmartRetry::separate_pieces : SmartRetry::whole_picture; }

namespace {

// The sound's way and what it needs: the copy with bridges changes the
// plan (the frames before each cut stay a little longer).
struct SoundChoice {
    SoundWay way = SoundWay::none;
    std::optional<SoundCopy> copy;
    std::optional<SoundSplice> splice;
};

// The sound is copied where its packets allow it, with short bridges
// encoded at the cuts; else it is copied up to the first cut and encoded
// from there; else encoded whole.
SoundChoice choose_sound(const SourceProbe& first, SmartPlan& plan) {
    SoundChoice c;
    const VideoSource& v = *first.source;
    if (v.has_audio && first.audio_file) {
        c.copy = sound_copy(first.audio_packets, v.audio_time_base, plan, nominal_frame(first.packets));
        if (c.copy)
            apply_holds(plan, c.copy->holds);
        else
            c.splice = sound_splice(first.audio_packets, v.audio_time_base, plan);
    }
    if (c.copy)
        c.way = SoundWay::bridged;
    else if (v.has_audio && !plan.audio.empty())
        c.way = c.splice ? SoundWay::spliced : SoundWay::encoded;
    return c;
}

// The files the sound's job writes and the join reads.
struct SoundFiles {
    std::vector<std::string> bridges;       // the encoded bridges
    std::optional<std::string> encoded;     // or the encoded sound
    std::optional<std::string> sound_list;  // the copied sound's concat list
    std::string list;                       // the picture's concat list
    std::vector<std::string> temporary() const {
        std::vector<std::string> out = bridges;
        if (encoded) out.push_back(*encoded);
        if (sound_list) out.push_back(*sound_list);
        return out;
    }
};

// The job that encodes the sound's bridges or the sound itself, beside the
// picture's pieces; none where the sound is not encoded at all.
std::optional<ChainStep> sound_step(const std::vector<std::string>& sources, const VideoSource& v,
                                    const SmartPlan& plan, const SoundChoice& sound, const std::string& ext,
                                    const Args& audio_codec, const TempNamer& fresh, SoundFiles& files) {
    std::optional<ChainStep> step;
    if (sound.way == SoundWay::bridged) {
        for (size_t i = 0; i < sound.copy->bridges.size(); ++i) files.bridges.push_back(fresh(".m4a"));
        step = ChainStep{sound_bridges_args(sources.front(), sound.copy->bridges, audio_codec, files.bridges), {}, {}};
        files.sound_list = fresh(".txt");
    } else if (sound.way != SoundWay::none) {
        files.encoded = fresh(sound_temp_ext(ext));
        const auto stretches = sound.splice ? encoded_sound(*sound.splice, plan.audio) : plan.audio;
        step = ChainStep{smart_audio_args(sources, stretches, smart_sound_codec(v, ext, audio_codec), *files.encoded),
                         {},
                         {}};
        if (sound.splice) files.sound_list = fresh(".txt");
    }
    if (step) step->side_job = true;
    return step;
}

// The join, after every side job: it writes its lists when its turn comes.
ChainStep join_step(const std::vector<std::string>& sources, const SourceProbe& first, const SmartPlan& plan,
                    const SoundChoice& sound, SoundFiles& files, const std::string& ext, const std::string& result,
                    bool direct, const std::vector<std::string>& paths, const TempNamer& fresh) {
    files.list = fresh(".txt");
    ChainStep join{{},
                   [paths, plan, files, copy = sound.copy, splice = sound.splice, track = first.audio_file,
                    v = *first.source, ext, result, direct, sources](const std::string&, Args& args, std::string& why) {
                       // Read straight from the sources, the picture alone:
                       // their sound would move the join's start.
                       if (!(direct ? write_concat_entries(files.list, direct_piece_entries(sources, paths, plan),
                                                           &why, DIRECT_STREAM_ID)
                                    : write_concat_entries(files.list, smart_piece_entries(paths, plan), &why)))
                           return false;
                       Args sound_input;
                       if (copy && track) {
                           if (!write_concat_entries(*files.sound_list,
                                                     sound_copy_entries(*copy, *track, files.bridges), &why))
                               return false;
                           sound_input = sound_list_input(copy->offset, *files.sound_list);
                       } else if (splice && files.encoded && track) {
                           if (!write_concat_entries(*files.sound_list,
                                                     sound_splice_entries(*splice, *track, *files.encoded), &why))
                               return false;
                           sound_input = sound_splice_input(*splice, *files.sound_list);
                       } else if (files.encoded) {
                           sound_input = {"-i", *files.encoded};
                       }
                       args = smart_join_args(files.list, sound_input, v, ext, result, sources.front());
                       return true;
                   },
                   plan.length};
    join.after_side_jobs = true;
    return join;
}

}  // namespace

SmartChain smart_cut_chain(const std::vector<std::string>& sources, const std::vector<SourceProbe>& probes,
                           SmartPlan plan, const std::string& ext, const Args& audio_codec,
                           const std::string& result, bool replaces, bool direct, const TempNamer& fresh) {
    SmartChain out;
    Chain& chain = out.chain;
    for (const auto& p : probes)
        if (p.audio_file) chain.temp_files.push_back(*p.audio_file);
    const VideoSource v = *probes.front().source;
    const SoundChoice sound = choose_sound(probes.front(), plan);
    out.sound = sound.way;

    std::vector<VideoSource> streams;
    for (const auto& p : probes) streams.push_back(*p.source);
    out.direct = direct && !direct_refusal(streams, sources, ext, plan);
    out.retry = smart_retry(out.direct);

    // The encodes at the cuts start first: they are the longest jobs, and
    // the sound and the copies fill the places beside them (two cores share
    // the edit).
    std::vector<std::string> paths;
    std::vector<ChainStep> copies;
    for (const auto& piece : plan.pieces) {
        if (out.direct && piece.copy) {
            paths.emplace_back();  // read from its source, no file of its own
            continue;
        }
        paths.push_back(fresh(piece_ext(v, out.direct)));
        const std::string& src = sources[static_cast<size_t>(piece.source)];
        ChainStep step{smart_piece_args(src, v, piece, paths.back(), out.direct), {}, piece.length};
        step.side_job = true;
        (piece.copy ? copies : chain.steps).push_back(step);
        chain.temp_files.push_back(paths.back());
    }

    SoundFiles files;
    if (auto step = sound_step(sources, v, plan, sound, ext, audio_codec, fresh, files)) chain.steps.push_back(*step);
    for (const auto& f : files.temporary()) chain.temp_files.push_back(f);
    chain.steps.insert(chain.steps.end(), copies.begin(), copies.end());

    chain.steps.push_back(join_step(sources, probes.front(), plan, sound, files, ext, result, out.direct, paths, fresh));
    chain.temp_files.push_back(files.list);
    // A result that replaces nothing (a clipboard piece) is the caller's
    // file; a failed attempt is overwritten by the fallback.
    if (replaces) chain.result = result;
    out.check = smart_check(result, plan);
    out.plan = std::move(plan);
    return out;
}

}  // namespace editing
