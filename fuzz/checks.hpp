#pragma once
// What every reader of outside input must hold whatever the bytes: no crash
// or undefined behaviour (the sanitizers watch), and the round trips and
// bounds below. Each check returns "" when all holds, else what broke. The
// fuzz targets stop on a broken check; the sanitizer test run replays every
// kept case through the same checks.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/annotation_files.hpp"
#include "annotations/annotation_paths.hpp"
#include "annotations/annotation_recipes.hpp"
#include "audio/effect_recipes.hpp"
#include "audio/silence_recipes.hpp"
#include "editing/smart_cut/probe.hpp"
#include "i18n/ini.hpp"
#include "join/join_recipes.hpp"
#include "media/ffmpeg_tools.hpp"
#include "platform/clipboard.hpp"
#include "playback/playback_recipes.hpp"
#include "video/overlay_recipes.hpp"

namespace fuzz_checks {

// No media file is longer: a time beyond it in a file beside the media is
// damage, never a position.
inline constexpr double MAX_TIME = 100.0 * 3600.0;

inline bool sane_time(double t) { return std::isfinite(t) && t >= 0.0 && t <= MAX_TIME; }

inline std::string ini(std::string_view data) {
    const IniDialect dialects[] = {{true, true}, {false, false}, {true, false}};
    for (const auto& d : dialects) {
        auto first = parse_ini(data, d);
        if (!first) continue;
        const std::string written = write_ini(*first);
        auto again = parse_ini(written, d);
        if (!again) return "written INI does not read back: " + written;
        if (again->sections() != first->sections()) return "INI changed through write and read: " + written;
        if (write_ini(*again) != written) return "INI writing is not stable";
    }
    return "";
}

// Kept pieces: each a stretch of positive length, ordered, disjoint and
// inside the file.
inline std::string kept_pieces(const std::vector<TimeSpan>& errors, double duration) {
    const auto pieces = sacuvani_komadi(errors, duration);
    double last = 0.0;
    for (const auto& [start, end] : pieces) {
        if (!(start >= last) || !(end > start) || end > duration + 1e-9) return "kept pieces overlap or leave the file";
        last = end;
    }
    return "";
}

inline std::string errors_file(std::string_view text) {
    const auto read = procitaj_greske(text);
    for (const auto& e : read.lista)
        if (!sane_time(e.start) || !sane_time(e.end) || e.start > e.end) return "an impossible error span was read";
    const std::string written = tekst_gresaka(read.lista);
    const auto again = procitaj_greske(written);
    if (!again.potpuno() || again.lista.size() != read.lista.size())
        return "errors file does not read back: " + written;
    if (tekst_gresaka(again.lista) != written) return "errors file changed through write and read";
    return kept_pieces(read.lista, MAX_TIME);
}

inline std::string cues_file(std::string_view text) {
    const auto read = procitaj_oznake(text);
    const auto& cues = read.lista;
    for (size_t i = 0; i < cues.size(); ++i) {
        if (!sane_time(cues[i])) return "an impossible cue point was read";
        if (i > 0 && cues[i - 1] > cues[i]) return "cue points out of order";
    }
    const std::string written = tekst_oznaka(cues);
    const auto again = procitaj_oznake(written);
    if (!again.potpuno() || again.lista.size() != cues.size()) return "cue file does not read back: " + written;
    if (tekst_oznaka(again.lista) != written) return "cue file changed through write and read";
    return "";
}

inline std::string bookmark_file(std::string_view text) {
    auto read = annotations::parse_bookmark(text);
    if (!read) return "";
    if (!std::isfinite(*read)) return "a bookmark that is no number was read";
    const std::string written = annotations::format_bookmark(*read);
    auto again = annotations::parse_bookmark(written);
    if (!again) return "bookmark does not read back: " + written;
    if (annotations::format_bookmark(*again) != written) return "bookmark changed through write and read";
    return "";
}

// The first byte says which file beside the media the rest is.
inline std::string annotation(std::string_view data) {
    if (data.empty()) return "";
    const std::string_view text = data.substr(1);
    switch (static_cast<unsigned char>(data[0]) % 3) {
        case 0: return errors_file(text);
        case 1: return cues_file(text);
        default: return bookmark_file(text);
    }
}

// ffprobe's answers as the program reads them: JSON streams, CSV packets,
// key=value sections and single numbers.
inline std::string probe(std::string_view data) {
    const std::string text(data);
    if (auto v = editing::parse_video_source(text)) {
        if (v->width < 0 || v->height < 0) return "negative picture size read";
        editing::track_matches(text, *v);
    }
    for (const auto& p : editing::parse_video_packets(text))
        if (std::isnan(p.pts) || std::isnan(p.duration)) return "a packet without a time was kept";
    std::vector<editing::VideoPacket> video;
    std::vector<editing::AudioPacket> audio;
    editing::parse_packets(text, 0, 1, video, audio);
    join::parse_media_facts(text);
    audio::parse_sound_probe(text);
    audio::parse_picture_probe(text);
    if (auto n = parse_probe_number(text); n && !std::isfinite(*n)) return "a probed number is not finite";
    return "";
}

inline bool plain_number(const std::string& s) {
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
    return true;
}

// loudnorm's printed block: values that pass the check go into a filter
// graph, so they must be plain numbers.
inline std::string loudnorm(std::string_view data) {
    auto block = audio::loudnorm_json_block(std::string(data));
    if (!block) return "";
    auto values = audio::parse_loudnorm_json(*block);
    if (!values || !audio::measured_usable(*values)) return "";
    for (const auto* s : {&values->input_i, &values->input_lra, &values->input_tp, &values->input_thresh,
                          &values->target_offset})
        if (!plain_number(*s)) return "a usable loudnorm value is not a plain number: " + *s;
    return "";
}

inline std::string uri_list(std::string_view data) {
    const auto paths = platform::parse_uri_list(data);
    for (const auto& p : paths) {
        if (p.empty() || p[0] != '/') return "a clipboard path that is not absolute: " + p;
        if (p.find('\0') != std::string::npos) return "a clipboard path with a NUL byte";
    }
    if (platform::parse_uri_list(platform::uri_list_text(paths)) != paths) return "uri-list does not read back";
    if (platform::parse_uri_list(platform::gnome_copied_files_text(paths)) != paths)
        return "gnome-copied-files does not read back";
    return "";
}

inline std::string text_file(std::string_view data) {
    const std::string decoded = overlay::decode_text(data);
    if (!overlay::is_valid_utf8(decoded)) return "decoded text is not UTF-8";
    const std::string joined = overlay::join_loaded_texts({std::string(data), std::string(data)});
    if (!overlay::is_valid_utf8(joined)) return "joined text is not UTF-8";
    for (const auto& line : overlay::text_lines(joined)) {
        if (line.find_first_of("\r\n") != std::string::npos) return "a caption line holds a line break";
        if (line.find_first_not_of(" \t\v\f") == std::string::npos) return "a blank caption line";
    }
    // Subtitles: the merge of any files is an SRT the merge keeps as it is.
    const std::string merged = overlay::merge_srt({decoded, decoded});
    if (overlay::merge_srt({merged}) != merged) return "merged subtitles change when merged again";
    return "";
}

// A time too large for a number comes back infinite on purpose: the dialog
// takes it to the end of the file.
inline std::string goto_time(std::string_view data) {
    const auto r = playback::parse_goto_time(data);
    if (r.kind == playback::GotoTime::Ok && (std::isnan(r.seconds) || r.seconds < 0.0))
        return "go-to gave an impossible time";
    return "";
}

struct Target {
    const char* name;
    std::string (*check)(std::string_view);
};
inline const std::vector<Target>& targets() {
    static const std::vector<Target> all = {{"ini", ini},           {"annotation", annotation},
                                            {"probe", probe},       {"loudnorm", loudnorm},
                                            {"uri_list", uri_list}, {"text_file", text_file},
                                            {"goto_time", goto_time}};
    return all;
}

}  // namespace fuzz_checks
