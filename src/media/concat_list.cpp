#include "media/concat_list.hpp"

#include "media/texts.hpp"
#include "platform/files.hpp"

namespace {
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
        out += file_line(e.path);
        if (e.inpoint) out += "inpoint " + num_text(*e.inpoint) + "\n";
        if (e.outpoint) out += "outpoint " + num_text(*e.outpoint) + "\n";
        if (e.duration) out += "duration " + num_text(*e.duration) + "\n";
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
    return {"-f", "concat", "-safe", "0", "-i", list_file.string()};
}
