/*
 * Chooses ffmpeg encoder arguments, either from a target extension or from the sound format a
 * source already has, and asks ffprobe for the facts those choices need. The probing functions run
 * ffprobe with a timeout and hand its text to parsers that start no process themselves. Quality,
 * picture and sound answers are remembered in three maps, each behind its own mutex and keyed by
 * file identity. A lookup takes the key, probes without holding the lock, and stores the answer
 * only when the key is still the same afterwards. Sound facts then pass through sound_cut_kind,
 * same_format_encoder and export_sound_encoder, which work on the parsed values alone.
 */
#include "media/encoding.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include <sys/stat.h>

#include "media/ffmpeg_tools.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;

// Changes only ASCII A to Z, so the result does not depend on the locale and keeps its length;
// probe_crf relies on that length.
std::string lower_ext(const std::string& ext) {
    std::string s = ext;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

namespace {
// The entries of `set` must be lower case and start with the dot, because only `ext` is lowered:
// ".MP3" finds ".mp3", "mp3" finds nothing.
template <size_t N>
bool in_set(const std::array<std::string_view, N>& set, const std::string& ext) {
    std::string e = lower_ext(ext);
    return std::find(set.begin(), set.end(), e) != set.end();
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(a, b - a + 1);
}
}  // namespace

bool is_audio_ext(const std::string& ext) {
    static constexpr std::array<std::string_view, 10> AUDIO{".mp3", ".wav", ".flac", ".ogg", ".aac",
                                                            ".m4a", ".oga", ".opus", ".aiff", ".wma"};
    return in_set(AUDIO, ext);
}

bool is_video_container_ext(const std::string& ext) {
    static constexpr std::array<std::string_view, 9> VIDEO{".ts",  ".avi", ".flv", ".mkv", ".mov",
                                                           ".mp4", ".vob", ".wmv", ".webm"};
    return in_set(VIDEO, ext);
}

// Whatever is not a listed sound extension counts as "video", an empty or unknown one too. The
// list holds the same ten extensions as is_audio_ext, so a new one belongs in both.
std::string tip_fajla(const std::string& ext) {
    static constexpr std::array<std::string_view, 10> AUDIO{".aac", ".m4a", ".mp3",  ".ogg",  ".wav",
                                                            ".wma", ".flac", ".oga", ".opus", ".aiff"};
    return in_set(AUDIO, ext) ? "audio" : "video";
}

// `stream_copy` matters only for sound extensions, and `crf` only for the H.264 fallback at the
// end, which also serves extensions not named here. "-vn" keeps a cover picture out of the sound
// outputs.
std::vector<std::string> kodek_za_ext(const std::string& ext, const std::string& crf, bool stream_copy) {
    std::string e = lower_ext(ext);
    if (is_audio_ext(e) && stream_copy) return {"-vn", "-c:a", "copy"};
    if (e == ".mp3") return {"-vn", "-c:a", "libmp3lame", "-q:a", "2"};
    if (e == ".wav") return {"-vn", "-c:a", "pcm_s16le"};
    if (e == ".flac") return {"-vn", "-c:a", "flac"};
    if (e == ".ogg" || e == ".oga") return {"-vn", "-c:a", "libvorbis", "-q:a", "4"};
    if (e == ".aac" || e == ".m4a") return {"-vn", "-c:a", "aac", "-b:a", "256k"};
    // Ogg Opus takes Opus alone, AIFF big-endian PCM, ASF WMA.
    if (e == ".opus") return {"-vn", "-c:a", "libopus", "-b:a", "160k"};
    if (e == ".aiff") return {"-vn", "-c:a", "pcm_s16be"};
    if (e == ".wma") return {"-vn", "-c:a", "wmav2", "-b:a", "192k"};
    // With libvpx-vp9, "-b:v 0" makes the CRF value a constant quality instead of a cap on a
    // target bit rate.
    if (e == ".webm") return {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-c:a", "libvorbis"};
    if (e == ".avi") return {"-c:v", "libxvid", "-q:v", "4", "-c:a", "libmp3lame", "-q:a", "2"};
    if (e == ".vob") return {"-c:v", "mpeg2video", "-q:v", "3", "-c:a", "ac3", "-b:a", "192k"};
    return {"-c:v", "libx264", "-preset", "fast", "-crf", crf, "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"};
}

// No value means that the text tells no rate (empty, "N/A" or 0), so that probe_crf can ask
// elsewhere; it is not a quality choice.
std::optional<std::string> crf_for_bitrate(const std::string& probed) {
    std::string v = trim(probed);
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    // Compare as text of digits: no overflow however long the number is.
    size_t nz = v.find_first_not_of('0');
    if (nz == std::string::npos) return std::nullopt;  // 0
    // Leading zeros must go before the length is compared, or "0000500000" would pass for a
    // ten-digit rate.
    v = v.substr(nz);
    // kbit/s = bit/s / 1000 cut to a whole number; above 8000 means
    // bit/s >= 8 001 000.
    if (v.size() > 7) return std::string("18");
    // At most seven digits are left, so the conversion cannot overflow; eight digits already mean
    // at least 10 000 000. For example, 8 000 999 is cut to 8000 and gives "22", while 8 001 000
    // gives "18".
    long long bps = std::stoll(v);
    return std::string(bps / 1000 > 8000 ? "18" : "22");
}

namespace {
// Asks for the rate of the first video stream, then for that of the whole container when the
// stream tells none. Each obstacle on the way ends in "22", so the caller gets a usable value in
// any case. The two runs have five seconds each, so a call can block for about ten.
std::string probe_crf(const std::string& src) {
    std::error_code ec;
    if (src.empty() || !fs::exists(src, ec)) return "22";
    auto ffmpeg = ffmpeg_path();
    if (!ffmpeg) return "22";
    // The ffprobe beside the located ffmpeg, its name that of ffmpeg with
    // "ffmpeg" replaced (ffmpeg-6 → ffprobe-6).
    fs::path ff(*ffmpeg);
    std::string name = ff.filename().string();
    std::string lname = lower_ext(name);
    // Searched in the lowered copy but replaced in the original: both have the same length, so the
    // position fits both.
    size_t at = lname.find("ffmpeg");
    if (at == std::string::npos) return "22";
    name.replace(at, 6, "ffprobe");
    std::string probe = (ff.parent_path() / name).string();
    const auto timeout = std::chrono::seconds(5);

    auto r = platform::run_capture({probe, "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=bit_rate",
                                    "-of", "default=noprint_wrappers=1:nokey=1", path_arg(src)},
                                   timeout);
    if (!r.started || r.timed_out) return "22";
    if (auto crf = crf_for_bitrate(r.out)) return *crf;
    r = platform::run_capture({probe, "-v", "error", "-show_entries", "format=bit_rate", "-of",
                               "default=noprint_wrappers=1:nokey=1", path_arg(src)},
                              timeout);
    if (!r.started || r.timed_out) return "22";
    return crf_for_bitrate(r.out).value_or("22");
}

// One file's identity: a replaced working copy is another inode, an edited
// one has another size or time.
using FileKey = std::tuple<std::string, dev_t, ino_t, off_t, long long, long>;

// stat follows symbolic links, so a link's key changes when its target is edited or replaced. No
// value when the file cannot be examined; callers then neither look up nor store an answer.
std::optional<FileKey> key_of(const std::string& src) {
    struct stat st{};
    if (::stat(src.c_str(), &st) != 0) return std::nullopt;
    return FileKey{src, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Guards g_crf only. It is not held while ffprobe runs, so a slow probe does not block lookups of
// other files; two threads may therefore probe the same file at once and store the same key.
std::mutex g_crf_mutex;
std::map<FileKey, std::string> g_crf;
}  // namespace

std::string crf_for_source(const std::string& src) {
    auto before = key_of(src);
    if (before) {
        std::lock_guard lock(g_crf_mutex);
        if (auto it = g_crf.find(*before); it != g_crf.end()) return it->second;
    }
    std::string crf = probe_crf(src);
    // Kept only when the file did not change under the probe.
    if (before && key_of(src) == before) {
        std::lock_guard lock(g_crf_mutex);
        // Bounds the map without tracking age: it grows to 65 entries, and the next store empties
        // it first. A dropped entry only costs another probe.
        if (g_crf.size() > 64) g_crf.clear();
        g_crf[*before] = crf;
    }
    return crf;
}

// Reads one "codec_type,attached_pic" line per stream. "video,0" with "audio,0" gives true,
// "audio,0" with "video,1" gives false, and text without a filled line gives no value, since it
// says nothing about the file.
std::optional<bool> picture_in_probe(const std::string& out) {
    bool any = false, picture = false;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = trim(out.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        any = true;
        // A cover picture ("video,1") is no picture to edit.
        if (line.rfind("video,", 0) == 0 && line.substr(6) != "1") picture = true;
    }
    if (!any) return std::nullopt;
    return picture;
}

namespace {
std::mutex g_kind_mutex;
std::map<FileKey, bool> g_kind;
}  // namespace

// No value means unknown (no such file, no ffprobe, a failed or late run) and must be kept apart
// from false. Unknown answers are not stored, so the next call probes again.
std::optional<bool> has_picture(const std::string& src) {
    auto before = key_of(src);
    if (!before) return std::nullopt;
    {
        std::lock_guard lock(g_kind_mutex);
        if (auto it = g_kind.find(*before); it != g_kind.end()) return it->second;
    }
    auto probe = ffprobe_path();
    if (!probe) return std::nullopt;
    auto r = platform::run_capture({*probe, "-v", "error", "-show_entries",
                                    "stream=codec_type:stream_disposition=attached_pic", "-of", "csv=p=0",
                                    path_arg(src)},
                                   std::chrono::seconds(15));
    if (!r.started || r.timed_out || r.exit_code != 0) return std::nullopt;
    auto picture = picture_in_probe(r.out);
    if (picture && key_of(src) == before) {
        std::lock_guard lock(g_kind_mutex);
        if (g_kind.size() > 64) g_kind.clear();
        g_kind[*before] = *picture;
    }
    return picture;
}

// Starts no process: it tells whether crf_for_source has an answer stored for the file as it is
// now. An edit after the probe changes the key and makes this false again.
bool crf_known(const std::string& src) {
    auto key = key_of(src);
    if (!key) return false;
    std::lock_guard lock(g_crf_mutex);
    return g_crf.count(*key) > 0;
}

// ---- the sound of a working copy -------------------------------------------

std::optional<SoundFormat> parse_sound_format(const std::string& probed) {
    SoundFormat f;
    // Gives 0, the value for unknown, when a character is not a digit, as in "N/A". The bound is
    // tested before each further digit: from 100 000 000 one more gives at most 1 000 000 009,
    // which fits an int.
    auto number = [](const std::string& v) {
        int n = 0;
        for (char c : v) {
            if (c < '0' || c > '9' || n > 100000000) return 0;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    size_t at = 0;
    while (at < probed.size()) {
        size_t end = probed.find('\n', at);
        if (end == std::string::npos) end = probed.size();
        const std::string line = trim(probed.substr(at, end - at));
        at = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // Only the first stream counts: a second one starts with its codec.
        if (key == "codec_name") {
            // This rests on codec_name being the first line of a stream. Without the break, the
            // values of a second stream would overwrite those of the first.
            if (!f.codec.empty()) break;
            f.codec = value;
        } else if (key == "sample_fmt") {
            f.sample_fmt = value;
        } else if (key == "bits_per_raw_sample") {
            f.bits_per_raw_sample = number(value);
        } else if (key == "sample_rate") {
            f.sample_rate = number(value);
        } else if (key == "channels") {
            f.channels = number(value);
        }
    }
    // Only the codec is required; other facts that were not told stay at their defaults, and the
    // functions below have to cope with them.
    if (f.codec.empty()) return std::nullopt;
    return f;
}

// Exact is for codecs that same_format_encoder can write again, so a cut need not fall on a packet
// boundary. Anything else, an empty name included, is FrameCopy. A codec added to EXACT needs a
// branch in same_format_encoder too, or exact_cut_encoder returns an empty list for it.
SoundCut sound_cut_kind(const std::string& codec) {
    if (codec.rfind("pcm_", 0) == 0) return SoundCut::Exact;
    static constexpr std::array<std::string_view, 6> EXACT{"flac", "alac", "wavpack", "tta", "vorbis", "opus"};
    return std::find(EXACT.begin(), EXACT.end(), codec) != EXACT.end() ? SoundCut::Exact : SoundCut::FrameCopy;
}

namespace {
// Bits per sample as stored; a decoder that names none gives it by its
// sample format.
int stored_bits(const SoundFormat& f) {
    // A told width wins over the sample format, because 24-bit sound is commonly decoded into
    // 32-bit samples: "s32" with 24 raw bits is 24, not 32.
    if (f.bits_per_raw_sample > 0) return f.bits_per_raw_sample;
    return (f.sample_fmt == "s16" || f.sample_fmt == "s16p" || f.sample_fmt == "u8") ? 16 : 24;
}

// "pcm_s24le" → 24; 0 for a name without a width.
int pcm_width(const std::string& codec) {
    // Index 5 is the first character after "pcm_" and the type letter. "pcm_mulaw" has no digit
    // there and gives 0.
    int bits = 0;
    for (size_t i = 5; i < codec.size() && codec[i] >= '0' && codec[i] <= '9'; ++i) bits = bits * 10 + (codec[i] - '0');
    return bits;
}
}  // namespace

// An empty list means that there is no encoder here for the codec. PCM needs no table, since
// ffmpeg's PCM encoders bear the codec names. FLAC and ALAC have no 24-bit sample format in
// ffmpeg, so anything above 16 bits goes in as 32-bit samples, planar for ALAC.
std::vector<std::string> same_format_encoder(const SoundFormat& f) {
    const int bits = stored_bits(f);
    if (f.codec.rfind("pcm_", 0) == 0) return {"-c:a", f.codec};
    if (f.codec == "flac") return {"-c:a", "flac", "-sample_fmt", bits <= 16 ? "s16" : "s32"};
    if (f.codec == "alac") return {"-c:a", "alac", "-sample_fmt", bits <= 16 ? "s16p" : "s32p"};
    if (f.codec == "wavpack") return {"-c:a", "wavpack"};
    if (f.codec == "tta") return {"-c:a", "tta"};
    if (f.codec == "vorbis") return {"-c:a", "libvorbis", "-q:a", "8"};
    if (f.codec == "opus") {
        // 96 kbit/s a channel: well past the point where Opus is transparent.
        const int ch = std::clamp(f.channels, 1, 5);
        return {"-c:a", "libopus", "-b:a", std::to_string(96 * ch) + "k"};
    }
    return {};
}

// Three answers must be kept apart: arguments to encode with, an empty list for MP3 into .mp3,
// which names no encoder, and no value when the source's format has no counterpart in the target.
// AAC into .m4a, for example, gives no value.
std::optional<std::vector<std::string>> export_sound_encoder(const SoundFormat& f, const std::string& dest_ext) {
    const std::string e = lower_ext(dest_ext);
    const bool pcm = f.codec.rfind("pcm_", 0) == 0;
    const bool lossless = pcm || f.codec == "flac" || f.codec == "alac" || f.codec == "wavpack" || f.codec == "tta";
    const bool wav = e == ".wav", aiff = e == ".aiff" || e == ".aif";
    if (lossless && (wav || aiff)) {
        const std::string endian = wav ? "le" : "be";
        if (pcm && f.codec.size() > 5 && (f.codec[4] == 's' || f.codec[4] == 'f')) {
            // The same samples, in the byte order of the container.
            const std::string base = f.codec.substr(0, f.codec.size() - 2);
            // "pcm_s16le" into .aiff splits into "pcm_s16" and "le" and becomes "pcm_s16be".
            // "pcm_s8" has no byte order to swap, so it falls through to the choice by width.
            const std::string tail = f.codec.substr(f.codec.size() - 2);
            if (tail == "le" || tail == "be") return std::vector<std::string>{"-c:a", base + endian};
        }
        if (pcm && f.codec == "pcm_u8" && wav) return std::vector<std::string>{"-c:a", "pcm_u8"};
        const int bits = pcm ? pcm_width(f.codec) : stored_bits(f);
        // A PCM name without a width, such as "pcm_alaw", ends here.
        if (bits <= 0) return std::nullopt;
        // The width is rounded up to the next of 16, 24 and 32, so no bits are lost: 20-bit FLAC
        // into .wav gives "pcm_s24le", and "pcm_u8" into .aiff gives "pcm_s16be".
        return std::vector<std::string>{"-c:a", "pcm_s" + std::to_string(bits <= 16 ? 16 : bits <= 24 ? 24 : 32) + endian};
    }
    if (lossless && e == ".flac") {
        // FLAC holds whole numbers of at most 24 bits (floats would be rounded).
        if (f.sample_fmt == "flt" || f.sample_fmt == "fltp" || f.sample_fmt == "dbl" || f.sample_fmt == "dblp")
            return std::nullopt;
        SoundFormat as = f;
        as.codec = "flac";
        // For PCM the name decides: "pcm_s24le" gives FLAC with 32-bit samples, and "pcm_s32le" is
        // turned away by the next test. A name without a width sets 0, and stored_bits then goes
        // by the sample format.
        if (pcm) as.bits_per_raw_sample = pcm_width(f.codec);
        if (as.bits_per_raw_sample > 24) return std::nullopt;
        return same_format_encoder(as);
    }
    // Ogg carries both codecs, so Opus stays Opus in an .ogg file instead of becoming the Vorbis
    // that kodek_za_ext would choose. Both are encoded anew, not copied.
    if ((f.codec == "vorbis" || f.codec == "opus") && (e == ".ogg" || e == ".oga")) return same_format_encoder(f);
    if (f.codec == "opus" && e == ".opus") return same_format_encoder(f);
    if (f.codec == "mp3" && e == ".mp3") return std::vector<std::string>{};
    return std::nullopt;
}

// An empty list covers both an unknown format and a codec that is cut by copying frames.
std::vector<std::string> exact_cut_encoder(const std::optional<SoundFormat>& f) {
    if (!f || sound_cut_kind(f->codec) != SoundCut::Exact) return {};
    return same_format_encoder(*f);
}

// Samples per channel in one packet, the smallest step of a cut by copying. MP3 halves its frame
// below 32 kHz: 1152 samples at 44 100 Hz and 576 at 22 050 Hz both last about 26 ms. 0 means that
// no frame length is given here, so it must not be used as a divisor.
int copy_frame_samples(const SoundFormat& f) {
    if (f.codec == "mp3") return f.sample_rate >= 32000 ? 1152 : 576;
    if (f.codec == "mp2") return 1152;
    if (f.codec == "aac") return 1024;
    if (f.codec == "ac3" || f.codec == "eac3") return 1536;
    return 0;
}

namespace {
// Looks at the first sound stream only. A file without sound prints no codec_name, so the parser
// gives no value, just as after a failed run.
std::optional<SoundFormat> probe_sound_format(const std::string& src) {
    auto probe = ffprobe_path();
    if (!probe || src.empty()) return std::nullopt;
    auto r = platform::run_capture({*probe, "-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name,sample_fmt,bits_per_raw_sample,sample_rate,channels", "-of",
                                    "default=noprint_wrappers=1", path_arg(src)},
                                   std::chrono::seconds(10));
    if (!r.started || r.timed_out || r.exit_code != 0) return std::nullopt;
    return parse_sound_format(r.out);
}

std::mutex g_sound_mutex;
std::map<FileKey, SoundFormat> g_sound;
}  // namespace

std::optional<SoundFormat> sound_format_for_source(const std::string& src) {
    auto before = key_of(src);
    if (before) {
        std::lock_guard lock(g_sound_mutex);
        if (auto it = g_sound.find(*before); it != g_sound.end()) return it->second;
    }
    auto f = probe_sound_format(src);
    // Only a parsed format is stored; after a failure the next call runs ffprobe again, for up to
    // ten seconds.
    if (f && before && key_of(src) == before) {
        std::lock_guard lock(g_sound_mutex);
        if (g_sound.size() > 64) g_sound.clear();
        g_sound[*before] = *f;
    }
    return f;
}
