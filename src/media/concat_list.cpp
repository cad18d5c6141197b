/*
 * Builds the text of a concat list, stores it and gives the ffmpeg input arguments that read it.
 * Both kinds of list quote their paths through file_line, and both writers hand a finished text to
 * platform::write_scratch_file, whose result and error they pass on unchanged. A list must be
 * written before ffmpeg runs with concat_input_args for the same path.
 */
#include "media/concat_list.hpp"

#include <cstdio>

#include "media/texts.hpp"
#include "platform/files.hpp"

namespace {
// A time as the list reads it: never in exponent form (a start half a
// sample in is 1.1e-05 s, which the concat demuxer refuses).
std::string time_text(double seconds) {
    std::string t = num_text(seconds);
    if (t.find_first_of("eE") == std::string::npos) return t;
    char buf[64];
    // Nine decimals keep such a short time readable: 1.1e-05 becomes "0.000011000".
    std::snprintf(buf, sizeof buf, "%.9f", seconds);
    return buf;
}

std::string file_line(const std::filesystem::path& p) {
    std::string out = "file '";
    for (char c : p.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'\n";
}
}  // namespace

std::string concat_list_text(const std::vector<std::filesystem::path>& pieces) {
    std::string out;
    for (const auto& p : pieces) out += file_line(p);
    return out;
}

std::string concat_entries_text(const std::vector<ConcatEntry>& entries, std::optional<int> stream_id) {
    std::string out;
    if (stream_id) out += "stream\nexact_stream_id " + std::to_string(*stream_id) + "\n";
    for (const auto& e : entries) {
        // The file line must come first: the demuxer applies the inpoint, outpoint and duration
        // lines to the file named last before them.
        out += file_line(e.path);
        if (e.inpoint) out += "inpoint " + time_text(*e.inpoint) + "\n";
        if (e.outpoint) out += "outpoint " + time_text(*e.outpoint) + "\n";
        if (e.duration) out += "duration " + time_text(*e.duration) + "\n";
    }
    return out;
}

bool write_concat_entries(const std::filesystem::path& list_file, const std::vector<ConcatEntry>& entries,
                          std::string* error, std::optional<int> stream_id) {
    return platform::write_scratch_file(list_file, concat_entries_text(entries, stream_id), error);
}

bool write_concat_list(const std::filesystem::path& list_file, const std::vector<std::filesystem::path>& pieces,
                       std::string* error) {
    return platform::write_scratch_file(list_file, concat_list_text(pieces), error);
}

std::vector<std::string> concat_input_args(const std::filesystem::path& list_file) {
    // "-safe 0" is needed for absolute paths, which the demuxer refuses by default.
    return {"-f", "concat", "-safe", "0", "-i", list_file.string()};
}
