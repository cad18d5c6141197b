#pragma once
// Concat lists for ffmpeg's concat demuxer: one line "file '{path}'" per
// piece in playing order, each ended by a line feed. A "'" inside a path is
// written as '\'' (close the quote, an escaped quote, reopen), so names like
// "Don't stop.mp3" join.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The list's text.
std::string concat_list_text(const std::vector<std::filesystem::path>& pieces);

// Writes the list as UTF-8 to `list_file`; false with a reason in *error.
bool write_concat_list(const std::filesystem::path& list_file, const std::vector<std::filesystem::path>& pieces,
                       std::string* error = nullptr);

// "-f", "concat", "-safe", "0", "-i", {list_file}.
std::vector<std::string> concat_input_args(const std::filesystem::path& list_file);

// One entry of a list that plays stretches of files: the file from its
// `inpoint` (the start when none) to its `outpoint` (the end when none).
// One ffmpeg run then reads only the kept stretches, with no piece files.
struct ConcatEntry {
    std::filesystem::path path;
    std::optional<double> inpoint;
    std::optional<double> outpoint;
    // The file's length in the joined timeline, where its own timestamps
    // cannot be trusted to give it (pieces of a stream in transport files).
    std::optional<double> duration;
};

// The list's text: each file line as above, followed by its "inpoint",
// "outpoint" and "duration" lines (number text). With `stream_id` the list
// first declares one stream, taken from every file by that id (an MP4
// track's number); the files' other streams are left out.
std::string concat_entries_text(const std::vector<ConcatEntry>& entries, std::optional<int> stream_id = std::nullopt);
bool write_concat_entries(const std::filesystem::path& list_file, const std::vector<ConcatEntry>& entries,
                          std::string* error = nullptr, std::optional<int> stream_id = std::nullopt);
