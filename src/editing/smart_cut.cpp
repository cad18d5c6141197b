#include "editing/smart_cut.hpp"

#include "media/encoding.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

namespace editing {

namespace {

void append(Args& a, const Args& more) { a.insert(a.end(), more.begin(), more.end()); }

// Times as ffmpeg reads them, to the microsecond.
std::string sec(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", x);
    return buf;
}

std::string json_text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

// A tag of the stream, whatever the case of its name (Matroska's are
// upper case in the file, lower case once ffmpeg wrote them).
std::string stream_tag(const nlohmann::json& stream, const std::string& key) {
    auto tags = stream.find("tags");
    if (tags == stream.end() || !tags->is_object()) return {};
    for (auto it = tags->begin(); it != tags->end(); ++it) {
        std::string k = it.key();
        std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
        if (k == key && it->is_string()) return it->get<std::string>();
    }
    return {};
}

int json_int(const nlohmann::json& j, const char* key, int none = 0) {
    auto it = j.find(key);
    if (it == j.end()) return none;
    if (it->is_number_integer()) return it->get<int>();
    if (it->is_string()) {
        try {
            return std::stoi(it->get<std::string>());
        } catch (...) {
            return none;
        }
    }
    return none;
}

// A display matrix that turns the picture (0 or 360 degrees turn nothing).
bool turns_picture(const nlohmann::json& stream) {
    auto side = stream.find("side_data_list");
    if (side != stream.end() && side->is_array()) {
        for (const auto& s : *side) {
            auto r = s.find("rotation");
            if (r != s.end() && r->is_number() && std::fmod(std::abs(r->get<double>()), 360.0) != 0.0) return true;
        }
    }
    auto tags = stream.find("tags");
    if (tags != stream.end() && tags->is_object()) {
        std::string rotate = json_text(*tags, "rotate");
        if (!rotate.empty() && rotate != "0") return true;
    }
    return false;
}

// "High" → "high", "Constrained Baseline" → "baseline", "Main 10" → "main10".
std::optional<std::string> encoder_profile(const VideoSource& v) {
    if (v.codec == "h264") {
        if (v.profile == "High") return "high";
        if (v.profile == "Main") return "main";
        if (v.profile == "Baseline" || v.profile == "Constrained Baseline") return "baseline";
        return std::nullopt;
    }
    if (v.codec == "hevc") {
        if (v.profile == "Main") return "main";
        if (v.profile == "Main 10") return "main10";
    }
    return std::nullopt;
}

// H.264 levels are ten times the level (41 = 4.1); HEVC's thirty times.
std::string level_text(const VideoSource& v) {
    int tenths = v.codec == "hevc" ? v.level / 3 : v.level;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d.%d", tenths / 10, tenths % 10);
    return buf;
}

bool pixel_format_ok(const VideoSource& v) {
    if (v.codec == "h264") return v.pix_fmt == "yuv420p" || v.pix_fmt == "yuvj420p";
    if (vpx_picture(v)) return v.pix_fmt == "yuv420p";
    return v.pix_fmt == "yuv420p" || (v.pix_fmt == "yuv420p10le" && v.profile == "Main 10");
}

}  // namespace

std::optional<VideoSource> parse_video_source(const std::string& json) {
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto streams = j.find("streams");
    if (streams == j.end() || !streams->is_array()) return std::nullopt;
    std::optional<VideoSource> out;
    bool audio = false;
    std::string audio_codec, audio_profile, audio_time_base;
    int audio_index = -1;
    std::string audio_header;
    for (const auto& s : *streams) {
        if (!s.is_object()) continue;
        std::string type = json_text(s, "codec_type");
        if (type == "audio" && !audio) {
            audio = true;
            audio_index = json_int(s, "index", -1);
            audio_header = json_text(s, "start_pts") + "," + json_text(s, "nb_frames");
            audio_codec = json_text(s, "codec_name");
            audio_profile = json_text(s, "profile");
            audio_time_base = json_text(s, "time_base");
        }
        if (type != "video" || out) continue;
        // A cover picture is no stream to cut.
        auto disp = s.find("disposition");
        if (disp != s.end() && disp->is_object() && json_int(*disp, "attached_pic") == 1) continue;
        VideoSource v;
        v.codec = json_text(s, "codec_name");
        v.profile = json_text(s, "profile");
        v.level = json_int(s, "level");
        v.width = json_int(s, "width");
        v.height = json_int(s, "height");
        v.pix_fmt = json_text(s, "pix_fmt");
        v.field_order = json_text(s, "field_order");
        v.time_base = json_text(s, "time_base");
        v.rotated = turns_picture(s);
        const std::string alpha = stream_tag(s, "alpha_mode");
        v.alpha = !alpha.empty() && alpha != "0";
        v.index = json_int(s, "index", -1);
        v.reorder = json_int(s, "has_b_frames");
        // "0x1"
        try {
            v.id = std::stoi(json_text(s, "id"), nullptr, 0);
        } catch (...) {
            v.id = -1;
        }
        out = v;
    }
    if (out) {
        out->has_audio = audio;
        out->audio_codec = audio_codec;
        out->audio_profile = audio_profile;
        out->audio_time_base = audio_time_base;
        out->audio_index = audio_index;
        out->audio_header = audio_header;
    }
    return out;
}

namespace {
// The cells of one line of ffprobe's CSV (a last empty cell, after the
// comma that closes a packet with side data, is not one).
std::vector<std::string> csv_cells(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> f;
    size_t at = 0;
    while (at < line.size()) {
        size_t comma = line.find(',', at);
        if (comma == std::string_view::npos) comma = line.size();
        f.emplace_back(line.substr(at, comma - at));
        at = comma + 1;
    }
    return f;
}

// A number of the whole text ("N/A" and the like: none), whatever the
// locale's decimal separator.
std::optional<double> decimal(std::string_view text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<VideoPacket> video_packet(const std::string& pts, const std::string& dts, const std::string& duration,
                                        const std::string& flags) {
    auto t = decimal(pts);
    if (!t) return std::nullopt;
    VideoPacket p;
    p.pts = *t;
    p.dts = decimal(dts).value_or(std::numeric_limits<double>::quiet_NaN());
    p.duration = decimal(duration).value_or(0.0);
    p.key = !flags.empty() && flags[0] == 'K';
    return p;
}

std::optional<long long> integer(std::string_view text) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<AudioPacket> audio_packet(const std::string& pts, const std::string& duration) {
    auto p = integer(pts);
    auto d = integer(duration);
    if (!p || !d) return std::nullopt;
    return AudioPacket{*p, *d};
}
}  // namespace

std::vector<VideoPacket> parse_video_packets(const std::string& csv) {
    std::vector<VideoPacket> out;
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        auto f = csv_cells(line);
        if (f.size() < 4) continue;
        if (auto p = video_packet(f[0], f[1], f[2], f[3])) out.push_back(*p);
    }
    return out;
}

void parse_packets(const std::string& csv, int video_index, int audio_index, std::vector<VideoPacket>& video,
                   std::vector<AudioPacket>& audio) {
    const std::string v = std::to_string(video_index), a = std::to_string(audio_index);
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        // stream_index, pts, pts_time, dts_time, duration, duration_time,
        // flags, then side data, if any.
        auto f = csv_cells(line);
        if (f.size() < 7) continue;
        if (f[0] == v) {
            if (auto p = video_packet(f[2], f[3], f[5], f[6])) video.push_back(*p);
        } else if (f[0] == a) {
            if (auto p = audio_packet(f[1], f[4])) audio.push_back(*p);
        }
    }
}

Args packets_probe_args(const std::string& src) {
    return {"-v", "error", "-show_entries", "packet=stream_index,pts,pts_time,dts_time,duration,duration_time,flags",
            "-of", "csv=p=0", src};
}

Args track_header_probe_args(const std::string& src) {
    return {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=start_pts,nb_frames", "-of", "csv=p=0",
            src};
}

bool track_matches(const std::string& header_csv, const VideoSource& v) {
    std::istringstream in(header_csv);
    std::string line;
    std::getline(in, line);
    auto f = csv_cells(line);
    auto g = csv_cells(v.audio_header);
    if (f.size() != 2 || g.size() != 2) return false;
    auto start = integer(f[0]), frames = integer(f[1]);
    return start && frames && *frames > 0 && start == integer(g[0]) && frames == integer(g[1]);
}

Args video_source_probe_args(const std::string& src) {
    return {"-v", "error", "-show_entries",
            "stream=index,id,codec_type,codec_name,profile,level,width,height,pix_fmt,field_order,has_b_frames,"
            "time_base,start_pts,"
            "nb_frames:"
            "stream_tags=rotate,alpha_mode:stream_side_data=rotation:stream_disposition=attached_pic",
            "-of", "json", src};
}

Args video_packets_probe_args(const std::string& src) {
    return {"-v", "error", "-select_streams", "V:0", "-show_entries", "packet=pts_time,dts_time,duration_time,flags",
            "-of", "csv=p=0", src};
}

bool mp4_family(const std::string& ext) { return ext == ".mp4" || ext == ".mov" || ext == ".m4v"; }

bool audio_copy_possible(const VideoSource& v, const std::string& ext) {
    return v.has_audio && v.audio_codec == "aac" && v.audio_profile == "LC" &&
           v.audio_time_base.rfind("1/", 0) == 0 && mp4_family(ext);
}

Args audio_extract_args(const std::string& src, const std::string& out) {
    return {"-y", "-copyts", "-i", src, "-map", "0:a:0", "-c", "copy", "-f", "mp4", out};
}

namespace {
// The demuxer reads times to the microsecond: an in point just after a
// packet's start still starts there, an out point just before the next
// packet's start still ends before it.
double up_us(double x) { return std::ceil(x * 1e6 - 1e-3) / 1e6; }
double down_us(double x) { return std::floor(x * 1e6 + 1e-3) / 1e6; }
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

bool vpx_picture(const VideoSource& v) { return v.codec == "vp8" || v.codec == "vp9"; }

std::string piece_ext(const VideoSource& v, bool direct) {
    if (direct) return ".mp4";
    return vpx_picture(v) ? ".mkv" : ".ts";
}

Args smart_sound_codec(const VideoSource& v, const std::string& ext, const Args& table) {
    if ((ext == ".webm" || ext == ".mkv") && v.audio_codec == "opus") return {"-c:a", "libopus", "-b:a", "160k"};
    return table;
}

std::string sound_temp_ext(const std::string& ext) { return mp4_family(ext) ? ".m4a" : ".mka"; }

std::optional<std::string> smart_cut_refusal(const VideoSource& v, const std::string& ext) {
    const bool vpx = vpx_picture(v);
    // WebM holds VP8 and VP9 alone; their pieces are Matroska files, which
    // only a Matroska result takes without rewriting them.
    if (ext == ".webm" ? !vpx : (ext != ".mp4" && ext != ".mov" && ext != ".mkv" && ext != ".m4v"))
        return "container " + ext;
    if (vpx && ext != ".webm" && ext != ".mkv") return "container " + ext;
    if (v.codec != "h264" && v.codec != "hevc" && !vpx) return "codec " + (v.codec.empty() ? "?" : v.codec);
    // VP9's profile 0 is 8-bit 4:2:0; a VP8 stream's profile only sets the
    // decoder's filter, which every frame's header names itself.
    if (vpx ? (v.codec == "vp9" && v.profile != "Profile 0") : !encoder_profile(v)) return "profile " + v.profile;
    if (!pixel_format_ok(v)) return "pixel format " + v.pix_fmt;
    // The transparency travels beside each frame, and libvpx encodes it
    // only from a picture that has it.
    if (v.alpha) return std::string("transparency");
    if (v.width <= 0 || v.height <= 0) return "no picture size";
    // VP8 and VP9 streams name no level.
    if (v.level <= 0 && !vpx) return "no level";
    if (!v.field_order.empty() && v.field_order != "progressive" && v.field_order != "unknown")
        return "interlaced picture";
    if (v.rotated) return "turned picture";
    return std::nullopt;
}

SmartPlan plan_smart_cut(const std::vector<VideoPacket>& packets, const std::vector<Range>& ranges) {
    SmartPlan plan;
    const size_t n = packets.size();
    if (n == 0) {
        plan.refusal = "no video packets";
        return plan;
    }
    // Frames in display order.
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = packets[i].pts;
    std::sort(t.begin(), t.end());
    for (size_t i = 1; i < n; ++i) {
        if (t[i] == t[i - 1]) {
            plan.refusal = "frames with the same time";
            return plan;
        }
    }
    double end_time = t[n - 1];
    for (const auto& p : packets) end_time = std::max(end_time, p.pts + p.duration);
    if (end_time == t[n - 1]) end_time += n > 1 ? t[n - 1] - t[n - 2] : 0.04;
    auto time_of = [&](size_t j) { return j < n ? t[j] : end_time; };
    plan.start = t[0];
    auto index_of = [&](double pts) {
        return static_cast<size_t>(std::lower_bound(t.begin(), t.end(), pts) - t.begin());
    };

    // A keyframe is clean when every packet before it in decode order shows
    // before it and every packet after it shows after it: a copy can start
    // there, and one can end just before it, without leaving a frame out.
    std::vector<double> before_max(n), after_min(n);
    double m = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n; ++i) {
        before_max[i] = m;
        m = std::max(m, packets[i].pts);
    }
    m = std::numeric_limits<double>::infinity();
    for (size_t i = n; i-- > 0;) {
        after_min[i] = m;
        m = std::min(m, packets[i].pts);
    }
    std::vector<size_t> clean;  // display indices of clean keyframes, ascending
    for (size_t i = 0; i < n; ++i) {
        const auto& p = packets[i];
        if (p.key && before_max[i] < p.pts && after_min[i] > p.pts) clean.push_back(index_of(p.pts));
    }
    std::sort(clean.begin(), clean.end());
    std::vector<double> dts_at(n, std::numeric_limits<double>::quiet_NaN());  // by display index
    for (const auto& p : packets) dts_at[index_of(p.pts)] = p.dts;
    std::vector<size_t> keys;  // display indices of every keyframe
    for (const auto& p : packets)
        if (p.key) keys.push_back(index_of(p.pts));
    std::sort(keys.begin(), keys.end());

    // Half a microsecond below a time still counts as that time: the probe
    // prints six decimals.
    const double tol = 5e-7;
    auto add = [&](bool copy, size_t from, size_t to) {
        SmartPiece p;
        p.copy = copy;
        p.first_pts = t[from];
        p.frames = static_cast<int>(to - from);
        p.length = time_of(to) - t[from];
        if (from > 0) {
            auto next = std::upper_bound(keys.begin(), keys.end(), from);
            const double next_key = time_of(next == keys.end() ? n : *next);
            // An encode from a keyframe seeks as a copy does where the next
            // keyframe is far enough for the seek not to miss this one.
            p.at_key = !copy && std::binary_search(clean.begin(), clean.end(), from) && next_key - t[from] >= 0.5;
            if (copy || p.at_key) {
                // A copy starts at the keyframe at or before the seek point.
                // Some containers index a keyframe a few frames late (the
                // decoder's delay), so aim halfway to the next keyframe.
                p.seek = (t[from] + next_key) / 2;
            } else {
                // An encode reads from half a frame early: the seek is exact
                // and keeps the frame at first_pts.
                p.seek = t[from] - (t[from] - t[from - 1]) / 2;
            }
        }
        if (copy) p.next_dts = to < n ? dts_at[to] : std::numeric_limits<double>::infinity();
        (copy ? plan.copied : plan.encoded) += p.length;
        plan.length += p.length;
        plan.pieces.push_back(p);
    };

    for (const auto& [a, b] : ranges) {
        size_t fa = a <= 0 ? 0 : index_of(a - tol);
        size_t fb = (std::isinf(b) || b >= end_time - tol) ? n : index_of(b - tol);
        if (fa >= fb) continue;
        auto k1 = std::lower_bound(clean.begin(), clean.end(), fa);
        size_t copy_from = k1 == clean.end() ? n : *k1;
        size_t copy_to = fb;
        if (fb < n) {
            auto k2 = std::upper_bound(clean.begin(), clean.end(), fb);
            copy_to = k2 == clean.begin() ? 0 : *(k2 - 1);
        }
        if (copy_from < copy_to) {
            if (fa < copy_from) add(false, fa, copy_from);
            add(true, copy_from, copy_to);
            if (copy_to < fb) add(false, copy_to, fb);
        } else {
            add(false, fa, fb);
        }
        plan.audio.push_back({0, t[fa], fb == n ? std::numeric_limits<double>::infinity() : t[fb]});
        plan.pieces.back().ends_range = true;
    }
    if (plan.pieces.empty()) plan.refusal = "nothing kept";
    return plan;
}

Args smart_piece_args(const std::string& src, const VideoSource& v, const SmartPiece& p, const std::string& out,
                      bool mp4) {
    Args a{"-y"};
    // The seek point is a timestamp of the stream, not an offset from the
    // file's start (which is not 0 in every file).
    if (p.at_key) a.push_back("-noaccurate_seek");
    if (p.seek > 0) append(a, {"-seek_timestamp", "1", "-ss", sec(p.seek)});
    append(a, {"-i", src, "-map", "0:v:0", "-an", "-sn", "-dn", "-frames:v", std::to_string(p.frames)});
    if (p.copy) {
        append(a, {"-c:v", "copy"});
    } else if (vpx_picture(v)) {
        // The encoder works on the stream's own time base (Matroska's
        // milliseconds), so every frame keeps its time, a variable frame
        // rate too. No hidden reference frames: a piece is a second or two.
        append(a, {"-fps_mode", "passthrough", "-enc_time_base", "-1", "-pix_fmt", v.pix_fmt});
        if (v.codec == "vp9") {
            // VP9's "good" deadline encodes 720p at a few frames a second
            // whatever its speed setting; the real-time one is ten times
            // faster and, at this constant quality, still about 50 dB from
            // the source.
            append(a, {"-c:v", "libvpx-vp9", "-crf", "18", "-b:v", "0", "-row-mt", "1", "-deadline", "realtime",
                       "-cpu-used", "8"});
        } else {
            // VP8's constant quality needs a ceiling of its bit rate, set far
            // above what the quality asks for. One thread: VP8's threads wait
            // for each other by spinning, which on a busy machine costs ten
            // times the work (the pieces run side by side anyway).
            append(a, {"-c:v", "libvpx", "-crf", "6", "-b:v", "100M", "-qmin", "0", "-deadline", "good",
                       "-cpu-used", "5", "-threads", "1"});
        }
        append(a, {"-auto-alt-ref", "0"});
    } else {
        const std::string profile = encoder_profile(v).value_or("main");
        // The frames keep their own times; the quality keeps the seam from
        // showing next to the untouched picture. The fastest preset: these
        // are a second or so of frames, and at this quality the plainer
        // coding costs only bytes.
        append(a, {"-fps_mode", "passthrough", "-pix_fmt", v.pix_fmt});
        if (v.codec == "hevc") {
            append(a, {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "16", "-profile:v", profile,
                       "-x265-params", "level-idc=" + level_text(v) + ":log-level=error"});
        } else {
            // As many B-frames as the source holds back (x264 holds back at
            // most two): the pieces' decode times then run on with the
            // copied picture's at every seam.
            append(a, {"-c:v", "libx264", "-preset", "ultrafast", "-bf", std::to_string(std::clamp(v.reorder, 0, 2)),
                       "-crf", "14", "-profile:v", profile, "-level:v", level_text(v)});
        }
    }
    // A seek that lands before the first frame's time starts the frames
    // below zero, which MP4 cannot keep: they start at zero instead (the
    // join moves every piece to its place anyway).
    if (vpx_picture(v))
        append(a, {"-f", "matroska", out});
    else if (mp4)
        append(a, {"-avoid_negative_ts", "make_zero", "-video_track_timescale", v.time_base.substr(2), "-f", "mp4",
                   out});
    else
        append(a, {"-f", "mpegts", out});
    return a;
}

std::optional<std::string> direct_refusal(const std::vector<VideoSource>& sources,
                                          const std::vector<std::string>& names, const std::string& ext,
                                          const SmartPlan& plan) {
    if (!mp4_family(ext)) return std::string("result not MP4");
    if (sources.empty() || sources.size() != names.size()) return std::string("no sources");
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!mp4_family(::lower_ext(path_ext(names[i])))) return std::string("source not MP4");
        // The join puts each H.264 file's parameter sets before its
        // keyframes; HEVC pieces would be read with the source's.
        if (sources[i].codec != "h264") return std::string("not H.264");
        // The join takes the first file's streams, and the pieces have the
        // picture alone; their times are not moved to another time base.
        if (sources[i].index != 0 || sources[i].id != DIRECT_STREAM_ID)
            return std::string("picture not the first stream");
        if (sources[i].time_base.rfind("1/", 0) != 0 || sources[i].time_base.size() < 3 ||
            sources[i].time_base != sources.front().time_base)
            return std::string("time scale");
    }
    for (const auto& p : plan.pieces) {
        if (p.source < 0 || static_cast<size_t>(p.source) >= names.size()) return std::string("no sources");
        if (p.copy && std::isnan(p.next_dts)) return std::string("decode times");
    }
    return std::nullopt;
}

std::vector<ConcatEntry> direct_piece_entries(const std::vector<std::string>& names,
                                              const std::vector<std::string>& paths, const SmartPlan& plan) {
    std::vector<ConcatEntry> out;
    for (size_t i = 0; i < plan.pieces.size() && i < paths.size(); ++i) {
        const auto& p = plan.pieces[i];
        const double length = p.length + p.hold;
        if (!p.copy) {
            out.push_back({paths[i], std::nullopt, std::nullopt, length});
            continue;
        }
        // The in point is the first frame's time (the demuxer starts at the
        // keyframe there and counts the piece from it); the demuxer ends at
        // the first packet at or after the out point, which is printed to
        // the microsecond and may be up to half of one above the true time.
        ConcatEntry e{names[static_cast<size_t>(p.source)], p.first_pts, std::nullopt, length};
        if (std::isfinite(p.next_dts)) e.outpoint = down_us(p.next_dts - 1e-6);
        out.push_back(e);
    }
    return out;
}

std::vector<ConcatEntry> smart_piece_entries(const std::vector<std::string>& paths, const SmartPlan& plan) {
    std::vector<ConcatEntry> out;
    for (size_t i = 0; i < paths.size() && i < plan.pieces.size(); ++i)
        out.push_back({paths[i], std::nullopt, std::nullopt, plan.pieces[i].length + plan.pieces[i].hold});
    return out;
}

Args audio_part(const Args& codec) {
    for (size_t i = 0; i < codec.size(); ++i)
        if (codec[i] == "-c:a") return Args(codec.begin() + static_cast<long>(i), codec.end());
    return {};
}

void append_plan(SmartPlan& into, const SmartPlan& part, int source) {
    if (into.pieces.empty()) into.start = part.start;
    for (auto p : part.pieces) {
        p.source = source;
        into.pieces.push_back(p);
    }
    for (auto a : part.audio) {
        a.source = source;
        into.audio.push_back(a);
    }
    into.length += part.length;
    into.copied += part.copied;
    into.encoded += part.encoded;
    if (part.refusal && !into.refusal) into.refusal = part.refusal;
}

std::optional<std::string> sources_mismatch(const VideoSource& a, const VideoSource& b) {
    if (a.codec != b.codec) return "codecs " + a.codec + " and " + b.codec;
    if (a.width != b.width || a.height != b.height) return std::string("picture sizes");
    if (a.pix_fmt != b.pix_fmt) return "pixel formats " + a.pix_fmt + " and " + b.pix_fmt;
    if (a.has_audio != b.has_audio) return std::string("sound in one file only");
    return std::nullopt;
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

Args smart_join_args(const std::string& list, const Args& audio_input, const VideoSource& v,
                     const std::string& ext, const std::string& result, const std::string& tags_src) {
    Args a{"-y", "-f", "concat", "-safe", "0", "-i", list};
    append(a, audio_input);
    const std::string tags_input = audio_input.empty() ? "1" : "2";
    if (!tags_src.empty()) append(a, {"-i", tags_src});
    if (!audio_input.empty()) {
        append(a, {"-map", "0:v:0", "-map", "1:a:0", "-c", "copy"});
    } else {
        append(a, {"-map", "0:v:0", "-c:v", "copy"});
    }
    if (!tags_src.empty()) append(a, {"-map_metadata", tags_input});
    // The source's time base keeps every copied timestamp exact.
    if ((ext == ".mp4" || ext == ".mov" || ext == ".m4v") && v.time_base.rfind("1/", 0) == 0)
        append(a, {"-video_track_timescale", v.time_base.substr(2)});
    a.push_back(result);
    return a;
}

Args smart_check_args(const std::string& result, const SmartPlan& plan) {
    // The progress line of the whole container's read counts its frames.
    Args a{"-v", "error", "-stats", "-nostdin", "-i", result};
    // The seams: every encoded piece, read from its own first frame (a
    // keyframe), and half a second of what follows it. The copied stretch
    // before a piece ends at a clean keyframe of the source, so its frames
    // need nothing from the piece.
    size_t seams = 0;
    double at = 0;
    for (const auto& p : plan.pieces) {
        const double len = p.length + p.hold;
        if (!p.copy) {
            // An exact seek starts reading a little early, often a keyframe
            // sooner: a piece long enough for a seek to land on its own
            // first frame is read from there, nothing earlier decoded. A
            // short one is read from a little before it, so frames of it
            // that landed on the times of others show as errors too.
            if (len >= 0.5) {
                append(a, {"-noaccurate_seek", "-ss", sec(at + 0.15), "-t", sec(len + 0.35), "-i", result});
            } else {
                const double from = std::max(0.0, at - 0.1);
                append(a, {"-ss", sec(from), "-t", sec(at + len + 0.5 - from), "-i", result});
            }
            ++seams;
        }
        at += len;
    }
    // The whole container, read without decoding.
    append(a, {"-map", "0", "-c", "copy", "-f", "null", "-"});
    for (size_t i = 0; i < seams; ++i)
        append(a, {"-map", std::to_string(i + 1) + ":v:0", "-f", "null", "-"});
    return a;
}

std::optional<std::string> smart_check_problem(const std::string& check_err, std::optional<double> probed,
                                               double expected, double frame, int frames) {
    // The progress lines ("frame= 1234 fps=...", ended by a carriage
    // return) give the count of the container's picture packets; any other
    // line is an error.
    std::optional<long long> counted;
    size_t at = 0;
    while (at < check_err.size()) {
        size_t end = check_err.find_first_of("\r\n", at);
        if (end == std::string::npos) end = check_err.size();
        std::string line = check_err.substr(at, end - at);
        at = end + 1;
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        if (line.compare(start, 6, "frame=") == 0) {
            const size_t digits = std::min(line.find_first_not_of(' ', start + 6), line.size());
            long long n = 0;
            const char* from = line.data() + digits;
            auto [end, ec] = std::from_chars(from, line.data() + line.size(), n);
            counted = ec == std::errc() && end != from ? std::optional<long long>(n) : std::nullopt;
            continue;
        }
        return "decoding: " + line.substr(start);
    }
    if (frames > 0 && counted != frames) {
        if (!counted) return std::string("no frame count");
        return std::to_string(*counted) + " frames instead of " + std::to_string(frames);
    }
    if (!probed) return "no length";
    if (std::abs(*probed - expected) > frame + 1e-3) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "length %.3f s instead of %.3f s", *probed, expected);
        return std::string(buf);
    }
    return std::nullopt;
}

}  // namespace editing
