#pragma once
// Finding the FFmpeg tools and probing durations. Nothing is cached: every
// look-up starts again from kelvora.ini (section "FFmpeg", key "path"), so a
// path set in the dialog or found by a search counts at once.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace media {

// kelvora.ini in the program directory.
std::filesystem::path _ffmpeg_ini_path();

// The stored ffmpeg path if it is set, not empty and names an existing path.
std::optional<std::string> _ffmpeg_read_ini();

// Stores `path` as the ffmpeg path; every other section and key of the file is
// written back as the file holds it. A failure to write is ignored.
void _ffmpeg_write_ini(const std::string& path);

// Places where a tool named `ime` ("ffmpeg", "ffprobe") is looked for, in
// order: {program dir}/ffmpeg/bin/{ime}, {program dir}/ffmpeg/{ime},
// {program dir}/{ime}, what the search path finds for {ime}, then, when
// FFMPEG_PATH is set and not empty, {FFMPEG_PATH}/{ime} and FFMPEG_PATH itself
// (the latter only when its file name contains {ime}, so that a FFMPEG_PATH
// naming ffmpeg itself never passes for ffprobe).
std::vector<std::filesystem::path> _ffmpeg_kandidati(const std::string& ime);

}  // namespace media

// The path of ffmpeg (stored, else found and stored), or no value.
std::optional<std::string> ffmpeg_path();
// The path of ffprobe: beside ffmpeg, else the candidates. Nothing is stored.
std::optional<std::string> ffprobe_path();
// The rule of the preview player: {program dir}/ffmpeg/bin/ffplay if it
// exists, else the bare name "ffplay" when the search path has it.
std::optional<std::string> ffplay_path();

// The duration of a media file in seconds by ffprobe (15 s time-out), or no
// value (no tool, time-out, "N/A", not a number). Blocks the calling thread.
std::optional<double> ffprobe_duration(const std::string& filepath);

// Parses a probed value: the text trimmed of white space as a finite number,
// or no value ("N/A", empty, trailing garbage).
std::optional<double> parse_probe_number(const std::string& text);

// A path as an argument of the tools: a name starting with "-" gets "./" so
// that it is never read as an option.
std::string path_arg(const std::string& path);
