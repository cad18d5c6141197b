#pragma once
// The excerpt of an FFmpeg error output that the failure dialog shows.
#include <string>
#include <vector>

// Lines at LF, CR and CRLF.
std::vector<std::string> split_output_lines(const std::string& text);

// The first 30 lines that hold one of the error keywords (exact letter case),
// joined with "\n"; without any such line the first 15 lines, "..." and the
// last 10 lines (overlapping when the text is short).
std::string ffmpeg_error_excerpt(const std::string& err);
