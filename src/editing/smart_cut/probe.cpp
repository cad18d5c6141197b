// Reading what ffprobe says of a video: its streams and its packets.
#include "editing/smart_cut/probe.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "editing/smart_cut/shared.hpp"

namespace editing {

using namespace cut_detail;

namespace {

// Takes both strings and whole numbers, so a caller gets start_pts 0 as "0". A missing key or a
// value of another kind gives the empty string.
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
        // Only the file's spelling is lowered, not `key`, so callers must pass lower case: a
        // file's "ALPHA_MODE" is found with "alpha_mode".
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
            // stoi throws on text without a leading number and on a value too large for int; both
            // end as `none`, so no exception leaves the probe's reading.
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
            // The sign does not matter: -90 gives 90 and counts as turned, while -360 leaves a
            // remainder of 0 and does not.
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

}  // namespace

std::optional<VideoSource> parse_video_source(const std::string& json) {
    // With exceptions off, broken text comes back as a discarded value, which the next line turns
    // into no value.
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto streams = j.find("streams");
    if (streams == j.end() || !streams->is_array()) return std::nullopt;
    std::optional<VideoSource> out;
    bool audio = false;
    // The sound stream can be listed before or after the picture, so its facts wait here and join
    // the result after the loop.
    std::string audio_codec, audio_profile, audio_time_base;
    int audio_index = -1;
    std::string audio_header;
    for (const auto& s : *streams) {
        if (!s.is_object()) continue;
        std::string type = json_text(s, "codec_type");
        if (type == "audio" && !audio) {
            audio = true;
            audio_index = json_int(s, "index", -1);
            // Same two fields in the same order as track_header_probe_args asks for, so
            // track_matches can compare them cell by cell, for example "0,469". A missing
            // nb_frames leaves "0,", which splits into one cell and never matches.
            audio_header = json_text(s, "start_pts") + "," + json_text(s, "nb_frames");
            audio_codec = json_text(s, "codec_name");
            audio_profile = json_text(s, "profile");
            audio_time_base = json_text(s, "time_base");
        }
        // Once a picture is found the loop still runs on, because the sound may come later.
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
            // Base 0 lets stoi read the hexadecimal prefix, so "0x1" gives 1. A stream without an
            // id gives empty text, which throws and leaves -1.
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

// Only the display time is required. An unknown decode time stays NaN and reaches a copy's
// next_dts that way; an unknown duration becomes 0, and when no packet reaches past the last frame
// plan_smart_cut takes the last gap between frames instead: 1.96 and 2.00 end at 2.04.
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

// Times stay whole ticks of the stream's time base, so no rounding to seconds enters. A packet
// lacking either number is dropped.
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
        // Guards the four reads below; further cells, such as side data, are ignored. Packets keep
        // the order of the text, which plan_smart_cut needs as decode order to find clean
        // keyframes.
        if (f.size() < 4) continue;
        if (auto p = video_packet(f[0], f[1], f[2], f[3])) out.push_back(*p);
    }
    return out;
}

// Appends to both lists without clearing them. The indices are those parse_video_source found; an
// unknown one, -1, matches no line, since ffprobe counts streams from 0.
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
            // The picture takes the cells in seconds (2, 3 and 5), the sound below the cells in
            // ticks (1 and 4).
            if (auto p = video_packet(f[2], f[3], f[5], f[6])) video.push_back(*p);
        } else if (f[0] == a) {
            if (auto p = audio_packet(f[1], f[4])) audio.push_back(*p);
        }
    }
}

Args packets_probe_args(const std::string& src) {
    // No stream is selected, so one read serves picture and sound. "p=0" leaves out the leading
    // section name, which would shift every cell parse_packets reads by one.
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
    // Both numbers must be readable before they are compared, since two empty optionals would
    // count as equal. "0,469" matches "0,469", but not "0,470" or "N/A,469".
    return start && frames && *frames > 0 && start == integer(g[0]) && frames == integer(g[1]);
}

Args video_source_probe_args(const std::string& src) {
    // parse_video_source looks these names up as JSON keys; one dropped here would not fail there
    // but quietly read as empty text or a default.
    return {"-v", "error", "-show_entries",
            "stream=index,id,codec_type,codec_name,profile,level,width,height,pix_fmt,field_order,has_b_frames,"
            "time_base,start_pts,"
            "nb_frames:"
            "stream_tags=rotate,alpha_mode:stream_side_data=rotation:stream_disposition=attached_pic",
            "-of", "json", src};
}

Args video_packets_probe_args(const std::string& src) {
    // Capital V passes over attached pictures, as parse_video_source does, so the packets belong
    // to the stream it described.
    return {"-v", "error", "-select_streams", "V:0", "-show_entries", "packet=pts_time,dts_time,duration_time,flags",
            "-of", "csv=p=0", src};
}

bool mp4_family(const std::string& ext) { return ext == ".mp4" || ext == ".mov" || ext == ".m4v"; }

bool audio_copy_possible(const VideoSource& v, const std::string& ext) {
    return v.has_audio && v.audio_codec == "aac" && v.audio_profile == "LC" &&
           v.audio_time_base.rfind("1/", 0) == 0 && mp4_family(ext);
}

Args audio_extract_args(const std::string& src, const std::string& out) {
    // Without -copyts ffmpeg would move the start time towards zero, and track_matches compares
    // that start with the source's. The format is named outright, so the extension of `out` does
    // not decide it.
    return {"-y", "-copyts", "-i", src, "-map", "0:a:0", "-c", "copy", "-f", "mp4", out};
}

bool vpx_picture(const VideoSource& v) { return v.codec == "vp8" || v.codec == "vp9"; }

}  // namespace editing
