#pragma once
// Argument lists and rules of the two export commands of the sound
// processing: extracting the sound of the selection and writing a smaller
// copy of it. Plain functions without wxWidgets.
#include <optional>
#include <string>
#include <vector>

namespace audio {

using Args = std::vector<std::string>;

// ---- extraction ------------------------------------------------------------
// The save dialog's filters (the same in every language).
inline constexpr const char* EXTRACT_FILTERS =
    "MP3 (*.mp3)|*.mp3|WAV (*.wav)|*.wav|FLAC (*.flac)|*.flac|AAC (*.aac)|*.aac|OGG (*.ogg)|*.ogg|M4A (*.m4a)|*.m4a";
// A chosen path without an extension gets ".mp3".
std::string extract_dest(const std::string& chosen);
// The encoder for the destination's extension (any letter case); MP3 for
// anything unknown.
Args extract_codec(const std::string& dest);
Args extract_args(const std::string& src, double in, double out, const std::string& dest);

// ---- size reduction ----------------------------------------------------------
// The selection's estimated size in MB: the file's size scaled by the
// selection's share of `duration` (the whole size without a duration).
double shrink_estimate_mb(unsigned long long file_bytes, double sel_length, std::optional<double> duration);

struct ShrinkStep {
    std::string crf;
    int estimate_mb = 0;        // the expected result
    std::string estimate_text;  // Serbian template with {0} = estimate_mb
};
ShrinkStep shrink_step(double estimate_mb);

// A typed target size: trimmed, a decimal with a point, positive and finite.
std::optional<double> parse_target_mb(const std::string& text);
// The video bit rate in kb/s for `target_mb` over `sel_length` seconds: the
// whole part of M × 8 × 1024 / length less 128 for the sound, at least 200.
std::optional<long long> shrink_video_kbps(double target_mb, double sel_length);

// The job. `video_kbps` chooses the bit-rate mode, else the CRF `crf`.
// A destination with a sound extension gets sound only, in that format's
// encoder at 128 kb/s (H.264 and AAC cannot go into those files).
Args shrink_args(const std::string& src, double in, double out, std::optional<long long> video_kbps,
                 const std::string& crf, const std::string& dest);

// A fresh name beside `dest` for the job's output, renamed over `dest` when
// the job succeeded: "{dest}.tmp{ext}" (then .tmp1, .tmp2…), keeping the
// extension that tells FFmpeg the format. `exists` says whether a name is taken.
std::string temp_beside(const std::string& dest, bool (*exists)(const std::string&));

}  // namespace audio
