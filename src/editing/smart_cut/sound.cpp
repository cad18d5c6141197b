// The sound of a smart cut: copied where its packets allow it, else encoded.
#include "editing/smart_cut/sound.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "editing/smart_cut/shared.hpp"

namespace editing {

using namespace cut_detail;

namespace {

// The encoder starts this many packets before the splice: its first
// packets are not yet like the source's, and a splice onto them is heard.
constexpr int LEAD_PACKETS = 8;
constexpr long long AAC_FRAME = 1024;

// The sample rate of sound that can be copied for `plan`: a "1/<rate>"
// time base, packets in order, and kept stretches of one file with a cut
// between them; no value otherwise.
std::optional<double> copyable_rate(const std::vector<AudioPacket>& packets, const std::string& time_base,
                                    const SmartPlan& plan) {
    if (time_base.rfind("1/", 0) != 0 || packets.size() < 2 || plan.audio.size() < 2) return std::nullopt;
    const double rate = decimal(std::string_view(time_base).substr(2)).value_or(0.0);
    if (rate <= 0) return std::nullopt;
    for (const auto& a : plan.audio)
        if (a.source != 0) return std::nullopt;
    for (size_t i = 0; i + 1 < packets.size(); ++i)
        if (packets[i + 1].pts <= packets[i].pts) return std::nullopt;
    return rate;
}

}  // namespace

std::optional<SoundSplice> sound_splice(const std::vector<AudioPacket>& packets, const std::string& time_base,
                                        const SmartPlan& plan) {
    const auto copyable = copyable_rate(packets, time_base, plan);
    if (!copyable) return std::nullopt;
    const double rate = *copyable;
    // The first stretch must start with the picture: the copy reads from
    // the start of the track.
    const double frame = AAC_FRAME / rate;
    const auto& first = plan.audio.front();
    if (std::abs(first.start - plan.start) > 1e-6 || std::isinf(first.end)) return std::nullopt;
    const double track_start = static_cast<double>(packets.front().pts) / rate;
    // The splice is at the start of the last packet that starts at or
    // before the first cut. The packets before it are copied as they are
    // (joined recordings may have a seam of their own there); the lead-in
    // the encoder reads must be whole frames, one after another, of sound
    // the decoder keeps (at or after 0).
    const long long cut = static_cast<long long>(std::floor(first.end * rate + 1e-6));
    size_t j = static_cast<size_t>(std::upper_bound(packets.begin(), packets.end(), cut,
                                                    [](long long x, const AudioPacket& p) { return x < p.pts; }) -
                                   packets.begin());
    if (j == 0) return std::nullopt;
    --j;
    if (j < static_cast<size_t>(LEAD_PACKETS) || packets[j - LEAD_PACKETS].pts < 0) return std::nullopt;
    for (size_t i = j - LEAD_PACKETS; i < j; ++i)
        if (packets[i].duration != AAC_FRAME || packets[i + 1].pts != packets[i].pts + AAC_FRAME) return std::nullopt;
    const double edge = static_cast<double>(packets[j].pts) / rate;
    const double lead_from = static_cast<double>(packets[j - LEAD_PACKETS].pts) / rate;
    SoundSplice s;
    s.copy_until = edge;
    s.encode_from = lead_from;
    s.skip = LEAD_PACKETS * frame;
    // The copied packets keep their place next to the picture's first frame.
    s.offset = track_start - plan.start;
    return s;
}

std::vector<ConcatEntry> sound_splice_entries(const SoundSplice& s, const std::string& audio_file,
                                              const std::string& encoded) {
    // The encoded file's own first packet (the encoder's delay) and the
    // lead-in are left out: it is read from the packet at `skip`.
    return {{audio_file, std::nullopt, down_us(s.copy_until), std::nullopt},
            {encoded, up_us(s.skip), std::nullopt, std::nullopt}};
}

Args sound_list_input(double offset, const std::string& list) {
    Args a;
    if (std::abs(offset) > 5e-7) append(a, {"-itsoffset", sec(offset)});
    append(a, {"-f", "concat", "-safe", "0", "-i", list});
    return a;
}

Args sound_splice_input(const SoundSplice& s, const std::string& list) { return sound_list_input(s.offset, list); }

std::optional<SoundCopy> sound_copy(const std::vector<AudioPacket>& packets, const std::string& time_base,
                                    const SmartPlan& plan, double frame) {
    const auto copyable = copyable_rate(packets, time_base, plan);
    if (!copyable || frame <= 0) return std::nullopt;
    const double rate = *copyable;
    // The copy reads the track from its start and to its end.
    if (std::abs(plan.audio.front().start - plan.start) > 1e-6 || !std::isinf(plan.audio.back().end))
        return std::nullopt;
    const size_t n = packets.size();
    // Whole frames, one after another, from packet i for `count` packets.
    auto whole = [&](size_t i, size_t count) {
        if (i + count > n) return false;
        for (size_t k = i; k < i + count; ++k) {
            if (packets[k].duration != AAC_FRAME) return false;
            if (k + 1 < n && k + 1 < i + count && packets[k + 1].pts != packets[k].pts + AAC_FRAME) return false;
        }
        return true;
    };
    auto sample = [&](double t) { return static_cast<long long>(std::floor(t * rate + 1e-6)); };
    auto last_at_or_before = [&](long long x) {
        return static_cast<size_t>(std::upper_bound(packets.begin(), packets.end(), x,
                                                    [](long long v, const AudioPacket& p) { return v < p.pts; }) -
                                   packets.begin());  // one past it
    };
    auto first_at_or_after = [&](long long x) {
        return static_cast<size_t>(std::lower_bound(packets.begin(), packets.end(), x,
                                                    [](const AudioPacket& p, long long v) { return p.pts < v; }) -
                                   packets.begin());
    };

    SoundCopy out;
    out.offset = static_cast<double>(packets.front().pts) / rate - plan.start;
    // Holds of up to three quarters of a frame in all keep the result's
    // length within a frame of its frames'.
    const long long most = static_cast<long long>(std::floor(0.75 * frame * rate));
    long long held = 0;    // samples the holds of this edit add up to
    size_t copy_from = 0;  // packet index where the current copy starts
    out.copies.emplace_back(static_cast<double>(packets.front().pts) / rate, 0.0);
    for (size_t k = 0; k + 1 < plan.audio.size(); ++k) {
        const long long a = sample(plan.audio[k].end);
        const long long b = sample(plan.audio[k + 1].start);
        // The copy ends at the last packet edge at or before the cut; the
        // encoder reads its lead-in before that edge.
        size_t p = last_at_or_before(a);
        if (p == 0) return std::nullopt;
        --p;
        if (p < copy_from + LEAD_PACKETS || packets[p - LEAD_PACKETS].pts < 0 || !whole(p - LEAD_PACKETS, LEAD_PACKETS + 1))
            return std::nullopt;
        // The next copy starts at the first edge a packet after the cut, and
        // the encoder reads a lead-out past it, all inside the next stretch.
        const size_t e = first_at_or_after(b + AAC_FRAME);
        if (e + LEAD_PACKETS >= n || !whole(e, LEAD_PACKETS + 1)) return std::nullopt;
        const long long lead_out_end = packets[e].pts + LEAD_PACKETS * AAC_FRAME;
        if (!std::isinf(plan.audio[k + 1].end) && lead_out_end > sample(plan.audio[k + 1].end)) return std::nullopt;
        // The bridge holds whole packets: the sound after the cut starts
        // `d` samples earlier in the source, and the picture after the cut
        // moves by as much. Only ever later: a frame cut short would fall
        // between two ticks of a player that shows a steady frame rate.
        const long long span = (a - packets[p].pts) + (packets[e].pts - b);
        const long long d = (AAC_FRAME - span % AAC_FRAME) % AAC_FRAME;
        const long long frames = (span + d) / AAC_FRAME;
        held += d;
        if (frames <= 0 || held > most) return std::nullopt;
        out.copies.back().second = static_cast<double>(packets[p].pts) / rate;
        SoundBridge br;
        const double lead_from = static_cast<double>(packets[p - LEAD_PACKETS].pts) / rate;
        br.parts.emplace_back(lead_from, static_cast<double>(a) / rate);
        br.parts.emplace_back(static_cast<double>(b - d) / rate, static_cast<double>(lead_out_end) / rate);
        br.keep_from = LEAD_PACKETS * AAC_FRAME / rate;
        br.keep_to = (LEAD_PACKETS + frames) * AAC_FRAME / rate;
        out.bridges.push_back(br);
        out.holds.push_back(static_cast<double>(d) / rate);
        out.copies.emplace_back(static_cast<double>(packets[e].pts) / rate, std::numeric_limits<double>::infinity());
        copy_from = e;
    }
    return out;
}

void apply_holds(SmartPlan& plan, const std::vector<double>& holds) {
    size_t k = 0;
    for (auto& p : plan.pieces) {
        if (!p.ends_range || k >= holds.size()) continue;
        p.hold = holds[k];
        plan.length += holds[k];
        ++k;
    }
}

Args sound_bridges_args(const std::string& src, const std::vector<SoundBridge>& bridges, const Args& audio_codec,
                        const std::vector<std::string>& outs) {
    Args a{"-y"};
    // Each part is read from a little before it: the first packet after a
    // seek decodes without the one before it and is not yet right.
    constexpr double pre = 0.1;
    std::string graph;
    int input = 0;
    for (size_t i = 0; i < bridges.size(); ++i) {
        const auto& parts = bridges[i].parts;
        for (size_t j = 0; j < parts.size(); ++j, ++input) {
            const double from = std::max(0.0, parts[j].first - pre);
            if (from > 0) append(a, {"-seek_timestamp", "1", "-ss", sec(from)});
            append(a, {"-i", src});
            graph += "[" + std::to_string(input) + ":a:0]atrim=start=" + sec(parts[j].first - from) +
                     ":end=" + sec(parts[j].second - from) + ",asetpts=PTS-STARTPTS[b" + std::to_string(i) + "_" +
                     std::to_string(j) + "];";
        }
        for (size_t j = 0; j < parts.size(); ++j) graph += "[b" + std::to_string(i) + "_" + std::to_string(j) + "]";
        graph += "concat=n=" + std::to_string(parts.size()) + ":v=0:a=1[o" + std::to_string(i) + "];";
    }
    graph.pop_back();
    append(a, {"-filter_complex", graph});
    for (size_t i = 0; i < bridges.size() && i < outs.size(); ++i) {
        append(a, {"-map", "[o" + std::to_string(i) + "]"});
        append(a, audio_codec);
        a.push_back(outs[i]);
    }
    return a;
}

std::vector<ConcatEntry> sound_copy_entries(const SoundCopy& s, const std::string& audio_file,
                                            const std::vector<std::string>& bridge_files) {
    std::vector<ConcatEntry> out;
    for (size_t i = 0; i < s.copies.size(); ++i) {
        const auto [from, to] = s.copies[i];
        ConcatEntry c{audio_file, std::nullopt, std::nullopt, std::nullopt};
        if (i > 0) c.inpoint = up_us(from);
        if (!std::isinf(to)) c.outpoint = down_us(to);
        out.push_back(c);
        if (i < s.bridges.size() && i < bridge_files.size())
            out.push_back({bridge_files[i], up_us(s.bridges[i].keep_from), down_us(s.bridges[i].keep_to), std::nullopt});
    }
    return out;
}

double nominal_frame(const std::vector<VideoPacket>& packets) {
    std::vector<long long> us;
    for (const auto& p : packets) us.push_back(std::llround(p.duration * 1e6));
    std::sort(us.begin(), us.end());
    long long best = 0;
    size_t best_count = 0;
    for (size_t i = 0; i < us.size();) {
        size_t j = i;
        while (j < us.size() && us[j] == us[i]) ++j;
        if (j - i > best_count) {
            best_count = j - i;
            best = us[i];
        }
        i = j;
    }
    return static_cast<double>(best) / 1e6;
}

std::vector<AudioStretch> encoded_sound(const SoundSplice& s, const std::vector<AudioStretch>& audio) {
    std::vector<AudioStretch> out = audio;
    if (!out.empty()) out.front().start = s.encode_from;
    return out;
}

Args smart_sound_codec(const VideoSource& v, const std::string& ext, const Args& table) {
    if ((ext == ".webm" || ext == ".mkv") && v.audio_codec == "opus") return {"-c:a", "libopus", "-b:a", "160k"};
    return table;
}

std::string sound_temp_ext(const std::string& ext) { return mp4_family(ext) ? ".m4a" : ".mka"; }

Args audio_part(const Args& codec) {
    for (size_t i = 0; i < codec.size(); ++i)
        if (codec[i] == "-c:a") return Args(codec.begin() + static_cast<long>(i), codec.end());
    return {};
}

Args smart_audio_args(const std::vector<std::string>& sources, const std::vector<AudioStretch>& audio,
                      const Args& audio_codec, const std::string& out) {
    Args a{"-y"};
    for (const auto& s : sources) append(a, {"-i", s});
    std::string graph;
    for (size_t i = 0; i < audio.size(); ++i) {
        graph += "[" + std::to_string(audio[i].source) + ":a:0]atrim=start=" + sec(audio[i].start);
        if (!std::isinf(audio[i].end)) graph += ":end=" + sec(audio[i].end);
        graph += ",asetpts=PTS-STARTPTS";
        graph += audio.size() == 1 ? "[a]" : "[a" + std::to_string(i) + "];";
    }
    if (audio.size() > 1) {
        for (size_t i = 0; i < audio.size(); ++i) graph += "[a" + std::to_string(i) + "]";
        graph += "concat=n=" + std::to_string(audio.size()) + ":v=0:a=1[a]";
    }
    append(a, {"-filter_complex", graph, "-map", "[a]"});
    append(a, audio_codec);
    // The whole sound track is encoded again, so its cost is the edit's.
    // At this rate AAC's default search and its mid/side stereo decision
    // each double the time for no measurable gain (the difference from the
    // source stays at the same level).
    if (std::find(audio_codec.begin(), audio_codec.end(), "aac") != audio_codec.end())
        append(a, {"-aac_coder", "fast", "-aac_ms", "0"});
    a.push_back(out);
    return a;
}

}  // namespace editing
