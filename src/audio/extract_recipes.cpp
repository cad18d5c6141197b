/*
 * Builds the FFmpeg argument lists for exporting a selection as sound or as a smaller copy, and
 * works out the sizes and bitrates behind the second. The functions share no state: the caller
 * passes one's result to the next, from size estimate to quality step or typed target, then to the
 * arguments. Encoders are chosen from the extension of the output name, which is why the temporary
 * name repeats the extension of the final one.
 */
#include "audio/extract_recipes.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "media/args.hpp"
#include "media/encoding.hpp"
#include "media/texts.hpp"

namespace audio {

namespace {
using media::append;

std::string ext_of(const std::string& path) {
    return lower_ext(std::filesystem::path(path).extension().string());
}

std::string trim(const std::string& s) {
    // Text of blanks alone must leave here, since substr() throws when it starts at npos.
    size_t a = s.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(a, b - a + 1);
}
}  // namespace

// "interview" becomes "interview.mp3"; a name with any extension, even an unlisted one, is kept.
std::string extract_dest(const std::string& chosen) {
    if (std::filesystem::path(chosen).extension().empty()) return chosen + ".mp3";
    return chosen;
}

// "-vn" drops picture streams, so a video source gives a file with sound alone. AIFF gets the
// big-endian PCM codec where WAV gets the little-endian one. Extensions not listed share the MP3
// encoder at the end.
Args extract_codec(const std::string& dest) {
    const std::string e = ext_of(dest);
    if (e == ".wav") return {"-vn", "-c:a", "pcm_s16le"};
    if (e == ".flac") return {"-vn", "-c:a", "flac"};
    if (e == ".aac" || e == ".m4a") return {"-vn", "-c:a", "aac", "-b:a", "192k"};
    if (e == ".ogg" || e == ".oga") return {"-vn", "-c:a", "libvorbis", "-q:a", "4"};
    // Ogg Opus takes nothing but Opus.
    if (e == ".opus") return {"-vn", "-c:a", "libopus", "-b:a", "160k"};
    if (e == ".aiff" || e == ".aif") return {"-vn", "-c:a", "pcm_s16be"};
    if (e == ".wma") return {"-vn", "-c:a", "wmav2", "-b:a", "192k"};
    return {"-vn", "-c:a", "libmp3lame", "-q:a", "2"};
}

Args extract_args(const std::string& src, double in, double out, const std::string& dest) {
    // "-ss" after the input is an output option: FFmpeg decodes from the beginning and discards
    // everything before `in`. shrink_args seeks on the input instead.
    Args a{"-y", "-i", src, "-ss", num_text(in), "-t", duration_arg(in, out), "-avoid_negative_ts", "make_zero"};
    append(a, extract_codec(dest));
    a.push_back(dest);
    return a;
}

// Takes the selection's share of the file by time, as if the bitrate were even throughout. An
// unknown or zero duration gives the whole file's size, which also avoids dividing by zero.
double shrink_estimate_mb(unsigned long long file_bytes, double sel_length, std::optional<double> duration) {
    double mb = static_cast<double>(file_bytes) / 1048576.0;
    if (!duration || *duration == 0.0) return mb;
    return mb * sel_length / *duration;
}

// A higher CRF means stronger compression, so larger selections are squeezed harder. The bounds
// are exclusive: 499 MB gives CRF 26 and 299 MB, while 500 MB already takes CRF 28 and 225 MB.
ShrinkStep shrink_step(double s) {
    if (s < 500) return {"26", static_cast<int>(s * 0.6), "~{0} MB (smanjenje ~40%)"};
    if (s < 1500) return {"28", static_cast<int>(s * 0.45), "~{0} MB (smanjenje ~55%)"};
    if (s < 3000) return {"30", static_cast<int>(s * 0.35), "~{0} MB (smanjenje ~65%)"};
    return {"32", static_cast<int>(s * 0.25), "~{0} MB (smanjenje ~75%)"};
}

std::optional<double> parse_target_mb(const std::string& text) {
    const std::string s = trim(text);
    if (s.empty()) return std::nullopt;
    double v = 0;
    // from_chars ignores the locale: only a point separates decimals.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    // The whole text must be a number: "700 MB", "1,5" and "1e3" stop early and are refused.
    // from_chars also accepts "inf" and "nan", hence the isfinite test.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

std::optional<long long> shrink_video_kbps(double target_mb, double sel_length) {
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths.
    if (!(sel_length > 0) || !std::isfinite(sel_length)) return std::nullopt;
    const double total = std::floor(target_mb * 8 * 1024 / sel_length);
    // Must precede the cast, because converting a double that does not fit into long long is
    // undefined.
    if (!std::isfinite(total) || total > 1e12) return std::nullopt;
    // The 128 kbps taken off are the sound that shrink_args encodes. 50 MB over 3600 s gives 113 -
    // 128 = -15, raised to the floor of 200, so the result may exceed the requested size.
    const long long v = static_cast<long long>(total) - 128;
    return v < 200 ? 200 : v;
}

Args shrink_args(const std::string& src, double in, double out, std::optional<long long> video_kbps,
                 const std::string& crf, const std::string& dest) {
    Args a{"-y", "-ss", num_text(in), "-i", src, "-t", duration_arg(in, out)};
    const std::string e = ext_of(dest);
    // For these sound extensions both `video_kbps` and `crf` are ignored and the bitrate is fixed.
    if (e == ".mp3" || e == ".ogg" || e == ".oga" || e == ".opus" || e == ".aac" || e == ".m4a") {
        const char* enc = e == ".mp3"                  ? "libmp3lame"
                          : e == ".ogg" || e == ".oga" ? "libvorbis"
                          : e == ".opus"               ? "libopus"
                                                       : "aac";
        append(a, {"-vn", "-c:a", enc, "-b:a", "128k", dest});
        return a;
    }
    append(a, {"-c:v", "libx264", "-preset", "fast"});
    if (video_kbps) {
        const long long v = *video_kbps;
        // The peak rate is one and a half times the average and the buffer twice it: 1464 gives
        // 2196k and 2928k.
        append(a, {"-b:v", std::to_string(v) + "k", "-maxrate", std::to_string(v * 3 / 2) + "k", "-bufsize",
                   std::to_string(v * 2) + "k"});
    } else {
        append(a, {"-crf", crf});
    }
    append(a, {"-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", dest});
    return a;
}

// For "a.mp3" it tries "a.mp3.tmp.mp3", then "a.mp3.tmp1.mp3" and so on until `exists` denies one.
std::string temp_beside(const std::string& dest, bool (*exists)(const std::string&)) {
    const std::string ext = ext_of(dest);
    std::string tmp = dest + ".tmp" + ext;
    for (int n = 1; exists(tmp); ++n) tmp = dest + ".tmp" + std::to_string(n) + ext;
    return tmp;
}

}  // namespace audio
