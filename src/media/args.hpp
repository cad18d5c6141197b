#pragma once
// The argument lists of ffmpeg and ffprobe, built piece by piece.
#include <string>
#include <vector>

namespace media {

using Args = std::vector<std::string>;

// Adds `more` at the end of `a`.
inline void append(Args& a, const Args& more) { a.insert(a.end(), more.begin(), more.end()); }

}  // namespace media
