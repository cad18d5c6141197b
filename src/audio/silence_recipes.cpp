/*
 * Builds FFmpeg and ffprobe argument lists, reads the text those runs print and decides from the
 * numbers what to cut or keep. Running them is left to the caller, and nothing is kept between
 * calls. The edge trim goes from the detection list through silence_numbers and edge_trim_points
 * to edge_cut_args, while the removal pairs the numbers into pauses and inverts them into kept
 * stretches. For an insertion the probe parsers fill SoundParams and PictureParams, whose texts go
 * straight into filter strings; the parsers therefore check each value and otherwise leave the
 * default.
 */
#include "audio/silence_recipes.hpp"

#include <algorithm>
#include <charconv>
#include <regex>

#include "editing/cut_recipes.hpp"
#include "media/args.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"

namespace audio {

namespace {

using media::append;

// Rounds to the given number of decimals: 1.5 with two of them is "1.50".
std::string fixed(double x, int decimals) {
    char buf[512];  // room for any double in fixed form
    // to_chars ignores the locale: always a decimal point.
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    // A number too long for the buffer leaves r.ptr at its end with nothing
    // written: no such text may reach an argument list.
    if (r.ec != std::errc()) return "0";
    // to_chars writes no terminating zero, so the text is bounded by r.ptr.
    return std::string(buf, r.ptr);
}

// The carriage return is among the blanks, so lines ending in CR LF come out clean as well.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(a, b - a + 1);
}

// Empty fields are kept, so positions stay fixed: "1280,,30/1" gives three fields with an empty
// middle one. An empty text gives one empty field.
std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
        size_t at = s.find(',', from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return out;
}

// False for an empty text, a sign or a point. The parsers ask this before std::stoi and
// std::stoull, which would throw on a text without digits.
bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first line of a probe's output, trimmed.
std::string first_line(const std::string& output) {
    // Trimmed before the line is cut, so blank lines ahead of the answer are passed over.
    std::string s = trim(output);
    size_t nl = s.find_first_of("\r\n");
    return trim(nl == std::string::npos ? s : s.substr(0, nl));
}

// A channel layout name as the probe prints it ("5.1(side)", "quad"); these
// characters cannot change the filter graph they go into.
bool layout_name(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '(' || c == ')' || c == '+';
    });
}

// A codec or sample format name ("pcm_s24le", "s32").
bool word(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

double slider_seconds(int v) { return v / 100.0; }

std::string two_decimals(double x) { return fixed(x, 2); }
std::string one_decimal(double x) { return fixed(x, 1); }

// The switch lies at one second: 99 gives "990" with the first word, 100 gives "1.00" with the
// second.
std::string slider_value_words(int v, const std::string& ms_word, const std::string& s_word) {
    if (v < 100) return std::to_string(v * 10) + " " + ms_word;
    return two_decimals(v / 100.0) + " " + s_word;
}

std::vector<double> silence_numbers(const std::string& output, const std::string& key, bool strict) {
    // The key goes into the pattern unescaped, so it must not contain characters with a meaning in
    // a regex. The group ends at the first other character: "silence_end: 3.5 | silence_duration:
    // 2" yields 3.5.
    const std::regex re(key + (strict ? " ([\\d.e+]+)" : "\\s*([\\d.]+)"));
    std::vector<double> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), re); it != std::sregex_iterator(); ++it) {
        // A match without a usable number is dropped, so the result can be shorter than the number
        // of matches.
        if (auto v = parse_probe_number((*it)[1].str())) out.push_back(*v);
    }
    return out;
}

Args edge_detect_args(const std::string& src) {
    // The null output makes FFmpeg decode the sound and write no file. The findings of
    // silencedetect appear in its log at the normal level, so a quieter log setting here would
    // hide them.
    return {"-y", "-i", src, "-af", "silencedetect=noise=-50dB:duration=0.2", "-f", "null", "-"};
}

// Example with a duration of 60: starts 0, 20, 58.5 and ends 1.2, 21 give 1.2 to 58.5, as the last
// silence has no end printed. With starts 0, 57 and ends 1.2, 58 the end stays 60, because 58 is
// short of 59.75 and sound follows.
EdgeTrim edge_trim_points(const std::vector<double>& starts, const std::vector<double>& ends, double duration) {
    EdgeTrim p{0.0, duration};
    if (!starts.empty() && !ends.empty() && starts.front() < 0.1) p.start = ends.front();
    if (!starts.empty() && starts.back() > duration - 4.0) {
        // Only a silence that lasts to the end is an edge: sound after a
        // short pause near the end is part of the recording.
        const bool has_end = ends.size() >= starts.size();
        // The last start belongs to the end at the same index. has_end is tested first, so that
        // index exists when it is read.
        if (!has_end || ends[starts.size() - 1] >= duration - END_REACH) p.end = starts.back();
    }
    return p;
}

bool edge_trim_nothing(const EdgeTrim& p, double duration) {
    // Can be zero or negative. Silence from 0 to 60 in a file of 60 s gives start 60 and end 60,
    // so nothing is kept and the file is left alone rather than emptied.
    const double kept = p.end - p.start;
    return kept <= 0.1 || (p.start < 0.05 && p.end > duration - 0.05);
}

Args edge_cut_args(const std::string& src, const EdgeTrim& p, bool audio_file, const Args& codec,
                   const std::string& result) {
    // "-t" takes a length and not an end time: 1.2 to 58.5 means 57.3.
    const std::string start = num_text(p.start), kept = num_text(p.end - p.start);
    // The place of "-ss" matters: before "-i" FFmpeg jumps within the input, after it the input is
    // read from the beginning and dropped up to that time.
    Args a = audio_file ? Args{"-y", "-accurate_seek", "-i", src, "-ss", start, "-t", kept}
                        : Args{"-y", "-ss", start, "-i", src, "-t", kept};
    append(a, codec);
    a.push_back(result);
    return a;
}

std::optional<double> edge_cut_start(const EdgeTrim& p) {
    // Same tolerance as in edge_trim_nothing, so a shift too small to count as a cut is not
    // reported.
    if (p.start > 0.05) return p.start;
    return std::nullopt;
}

std::optional<double> edge_cut_end(const EdgeTrim& p, double duration) {
    if (p.end < duration - 0.05) return duration - p.end;
    return std::nullopt;
}

Args sound_probe_args(const std::string& src) {
    // Without the wrappers each line is a bare "key=value", the form parse_sound_probe splits at
    // the equals sign.
    return {"-v", "error", "-select_streams", "a:0", "-show_entries",
            "stream=codec_name,sample_fmt,sample_rate,channels,channel_layout", "-of", "default=noprint_wrappers=1",
            path_arg(src)};
}

Args picture_probe_args(const std::string& src) {
    // "p=0" leaves out the section name, so the width is the first field; parse_picture_probe
    // reads width, height and rate by position.
    return {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height,r_frame_rate",
            "-of", "csv=p=0", path_arg(src)};
}

SoundParams parse_sound_probe(const std::string& output) {
    SoundParams s;
    std::string rate, channels, layout;
    size_t from = 0;
    while (from < output.size()) {
        size_t nl = output.find('\n', from);
        std::string line = trim(output.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        // A last line without a line break moves from to the end of the text, which ends the loop.
        from = nl == std::string::npos ? output.size() : nl + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = trim(line.substr(eq + 1));
        // The first value that is not empty wins. Rate, channels and layout are collected raw and
        // judged after the loop, because the layout may need the channel count.
        if (key == "sample_rate" && rate.empty()) rate = value;
        if (key == "channels" && channels.empty()) channels = value;
        if (key == "channel_layout" && layout.empty()) layout = value;
        if (key == "sample_fmt" && s.sample_fmt.empty() && word(value)) s.sample_fmt = value;
        if (key == "codec_name" && s.codec.empty() && word(value)) s.codec = value;
    }
    // Anything but plain digits, such as "N/A", leaves 44100 in place.
    if (all_digits(rate)) s.rate = rate;
    if (layout.find("stereo") != std::string::npos || layout == "2" || layout == "2c") {
        s.layout = "stereo";
    } else if (layout == "mono" || layout == "1" || layout == "1c") {
        s.layout = "mono";
    } else if (layout_name(layout) && layout != "unknown") {
        // A pause with fewer channels than the track would not join with
        // it: 5.1 gets a 5.1 pause.
        s.layout = layout;
    } else if (all_digits(channels) && channels.size() < 3) {
        // No layout named (a WAV without a channel mask): the count decides.
        const int n = std::stoi(channels);
        // 6 becomes "6c", and 0 leaves the default layout. The limit of two digits above keeps
        // std::stoi within range.
        if (n == 1) s.layout = "mono";
        else if (n == 2) s.layout = "stereo";
        else if (n > 2) s.layout = channels + "c";
    }
    return s;
}

Args pause_codec(const std::string& ext, const SoundParams& s, const Args& codec) {
    // rfind with position 0 tests the beginning of the name only. The WAV's own format replaces
    // the given list entirely: a pcm_s24le track gets a pcm_s24le pause, which can be joined by
    // copying.
    if (ext == ".wav" && s.codec.rfind("pcm_", 0) == 0) return {"-vn", "-c:a", s.codec};
    Args a = codec;
    if (ext == ".flac" && (s.sample_fmt == "s16" || s.sample_fmt == "s32")) append(a, {"-sample_fmt", s.sample_fmt});
    return a;
}

// Reads the fields in order and stops at the first size that is not a number, so what was read
// before stays and the rest keeps its default.
PictureParams parse_picture_probe(const std::string& output) {
    PictureParams p;
    auto f = split_commas(first_line(output));
    if (f.size() < 3) return p;
    std::string w = trim(f[0]), h = trim(f[1]), r = trim(f[2]);
    if (!all_digits(w)) return p;
    // This asks only whether the number is zero, which keeps the default. Nine digits are enough
    // for that and cannot overflow.
    if (std::stoull(w.substr(0, 9)) != 0) p.width = w;
    if (!all_digits(h)) return p;
    if (std::stoull(h.substr(0, 9)) != 0) p.height = h;
    // Only a fraction of whole numbers goes into the filter graph.
    const bool fraction = !r.empty() && std::all_of(r.begin(), r.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '/';
    });
    if (fraction) p.rate = r;
    return p;
}

Args pause_audio_args(const SoundParams& s, double length, const Args& codec, const std::string& pause) {
    // anullsrc has no end of its own; "-t" is what makes the pause finish.
    Args a{"-y", "-f", "lavfi", "-i", "anullsrc=r=" + s.rate + ":cl=" + s.layout, "-t", num_text(length)};
    append(a, codec);
    append(a, {"-ar", s.rate, pause});
    return a;
}

Args pause_video_args(const SoundParams& s, const PictureParams& p, double length, const Args& codec,
                      const std::string& pause) {
    // One text for the picture, the sound and "-t", so the three lengths cannot differ.
    const std::string l = num_text(length);
    Args a{"-y",
           "-f",
           "lavfi",
           "-i",
           "color=black:size=" + p.width + "x" + p.height + ":rate=" + p.rate + ":duration=" + l,
           "-f",
           "lavfi",
           "-i",
           "aevalsrc=0:c=" + s.layout + ":s=" + s.rate + ":d=" + l,
           "-t",
           l,
           "-ar",
           s.rate};
    append(a, codec);
    a.push_back(pause);
    return a;
}

// Describes the result as stretches of input number, first sample and end sample, where no end
// means up to the end of the track. With at = 110250 and pause = 44100 these are input 0 from 0 to
// 110250, input 1 from 0 to 44100, and input 0 from 110250 on.
Args pause_insert_args(const std::string& src, const SoundParams& s, long long at, bool after, long long pause,
                       const Args& encoder, const std::string& result) {
    std::vector<editing::SampleStretch> parts;
    // At the very start the first stretch would be empty, so it is left out.
    if (at > 0) parts.push_back({0, 0, at});
    parts.push_back({1, 0, pause});
    if (after) parts.push_back({0, at, std::nullopt});
    // The silence source needs no "-t" here, because its stretch ends after pause samples. It
    // takes the track's rate and layout, so the sample count means the same time in both inputs.
    Args a{"-y", "-i", src, "-f", "lavfi", "-i", "anullsrc=r=" + s.rate + ":cl=" + s.layout,
           "-filter_complex", editing::sample_stretches_graph(parts), "-map", "[aout]"};
    // Cover and tags are taken from input 0, the track; input 1 is generated silence and has none.
    append(a, editing::keep_cover_args(0, platform::path_ext(result)));
    append(a, editing::keep_tags_args(0));
    append(a, encoder);
    a.push_back(result);
    return a;
}

Args pause_join_codec(const std::string& src, const std::string& ext) {
    // Meant to follow the concat list: the list stays input 0 and gives the sound, src becomes
    // input 1 and gives cover and tags, hence the 1 in the calls below.
    Args a{"-i", src, "-map", "0:a", "-c:a", "copy"};
    append(a, editing::keep_cover_args(1, ext));
    append(a, editing::keep_tags_args(1));
    return a;
}

std::string removal_filter(double min_pause) { return "silencedetect=noise=-50dB:d=" + num_text(min_pause); }

Args removal_detect_args(const std::string& src, double min_pause) {
    return {"-i", src, "-af", removal_filter(min_pause), "-f", "null", "-"};
}

std::vector<Range> pair_pauses(const std::vector<double>& starts, const std::vector<double>& ends) {
    std::vector<Range> out;
    // Stops at the shorter list, so a last start without a printed end makes no pause.
    for (size_t i = 0; i < std::min(starts.size(), ends.size()); ++i) out.emplace_back(starts[i], ends[i]);
    return out;
}

// Expects the pauses in ascending order. Pauses 0 to 2, 10 to 12 and 12.3 to 15 in 60 s keep 2 to
// 10 and 15 to 60; the 0.3 s between the last two is dropped with them.
std::vector<Range> kept_between_pauses(const std::vector<Range>& pauses, double duration) {
    std::vector<Range> kept;
    double prev = 0.0;
    for (const auto& [s, e] : pauses) {
        if (s - prev > MIN_SEG) kept.emplace_back(prev, s);
        // Moves on even when the stretch before was too short, otherwise the next stretch would
        // take in this pause.
        prev = e;
    }
    if (duration - prev > MIN_SEG) kept.emplace_back(prev, duration);
    return kept;
}

}  // namespace audio
