#pragma once
// The ffprobe command lines the commands run to learn about a file before an
// edit: whole argument lists, the program first, a file name that starts with
// "-" made safe. Plain code without wxWidgets.
#include <string>

#include "media/args.hpp"

namespace media {

// One entry of one stream, the bare values one a line:
// {ffprobe} -v error -select_streams {stream} -show_entries {entries}
// -of default=noprint_wrappers=1:nokey=1 {file}
Args stream_entry_probe_args(const std::string& ffprobe, const std::string& stream, const std::string& entries,
                             const std::string& file);

// The container's duration in seconds:
// {ffprobe} -v error -show_entries format=duration
// -of default=noprint_wrappers=1:nokey=1 {file}
Args duration_probe_args(const std::string& ffprobe, const std::string& file);

// The first picture stream's size, frame rate and turn, as key=value lines
// (what video::parse_picture_format reads).
Args picture_probe_args(const std::string& ffprobe, const std::string& file);

// A probe's own options (`options`, which name the file last) run by `ffprobe`.
Args probe_command(const std::string& ffprobe, const Args& options);

}  // namespace media
