#pragma once
// Encoder arguments by output extension, the H.264 quality rule and the media
// kinds. MainFrame::_kodek_za_ext and MainFrame::_tip_fajla call these.
#include <optional>
#include <string>
#include <vector>

// ".mp3" → ".mp3", ".MP3" → ".mp3" (ASCII letters only).
std::string lower_ext(const std::string& ext);

// The sound extensions ".mp3", ".wav", ".flac", ".ogg", ".aac", ".m4a",
// ".oga", ".opus", ".aiff", ".wma" (any letter case): stream copy, and the
// kind of a file that cannot be probed.
bool is_audio_ext(const std::string& ext);
// The nine video containers ".ts", ".avi", ".flv", ".mkv", ".mov", ".mp4",
// ".vob", ".wmv", ".webm" (any letter case).
bool is_video_container_ext(const std::string& ext);
// "audio" for ".aac", ".m4a", ".mp3", ".ogg", ".wav", ".wma", ".flac", ".oga",
// ".opus", ".aiff" (any letter case), "video" for everything else, no
// extension included.
std::string tip_fajla(const std::string& ext);

// The encoder arguments for `ext` (with its dot). `crf` is used only by the
// H.264 row ("18" or "22"); `stream_copy` picks the copy lists of audio rows.
std::vector<std::string> kodek_za_ext(const std::string& ext, const std::string& crf, bool stream_copy);

// The crf for a bit-rate text as ffprobe prints it: "18" above 8000 kbit/s,
// else "22"; nullopt when the text is not a positive whole number (the caller
// then tries the next probe, finally "22").
std::optional<std::string> crf_for_bitrate(const std::string& probed);

// The crf for `src`: the first video stream's bit rate, else the container's,
// by the ffprobe beside the located ffmpeg (5 s time-outs); "22" on any failure.
// The answer is remembered for the file as it is (path, inode, size, time),
// so a probe made ahead on a worker thread spares the window the wait.
std::string crf_for_source(const std::string& src);
// Whether the answer for `src` as it is now is remembered.
bool crf_known(const std::string& src);

// Whether ffprobe's "codec_type,attached_pic" lines (csv, one stream a line)
// name a picture: a video stream that is not a cover. Nothing when there is
// no stream line at all.
std::optional<bool> picture_in_probe(const std::string& out);
// Whether `src` holds a picture, by its probed streams (remembered for the
// file as it is, as the crf is); nothing when the probe fails.
std::optional<bool> has_picture(const std::string& src);

// ---- the sound of a working copy -------------------------------------------

// What the first sound stream is made of, as ffprobe names it.
struct SoundFormat {
    std::string codec;            // codec_name: "pcm_s24le", "flac", "vorbis", "mp3", …
    std::string sample_fmt;       // "s16", "s32", "fltp", …
    int bits_per_raw_sample = 0;  // 0 where the probe names none
    int sample_rate = 0;
    int channels = 0;
};

// Reads "key=value" lines of `-show_entries stream=codec_name,sample_fmt,
// bits_per_raw_sample,sample_rate,channels`; nothing without a codec name.
std::optional<SoundFormat> parse_sound_format(const std::string& probed);

// How an edit cuts a sound stream of `codec`. PCM, the lossless codecs and
// Vorbis and Opus are cut to the sample and written again (PCM and lossless
// lose nothing by it; Vorbis and Opus packets overlap, so a copied packet at
// a cut always brings sound from beyond the cut); MP3, AAC and the rest are
// stream-copied, cut on the packet edge nearest the marker.
enum class SoundCut { Exact, FrameCopy };
SoundCut sound_cut_kind(const std::string& codec);

// The encoder that writes sound of format `f` again as it was: the same PCM
// codec, FLAC/ALAC with the same bits per sample, Vorbis and Opus at a
// quality well above what speech and music recordings are made with. Empty
// for a codec this has no row for (the caller keeps its own encoder).
std::vector<std::string> same_format_encoder(const SoundFormat& f);

// How an export of a selection into a file of extension `dest_ext` writes
// sound of format `f` when that file is of the same kind: lossless sound
// into a WAV, AIFF or FLAC keeps its bits per sample, Vorbis and Opus go
// into Ogg as they are, MP3 into MP3. An empty list: packets are copied and
// cut on their edges (as a delete cuts them); otherwise the cut is exact and
// this list writes the sound. Nothing: another kind of file, whose own
// encoder the export uses.
std::optional<std::vector<std::string>> export_sound_encoder(const SoundFormat& f, const std::string& dest_ext);

// The encoder of an exact cut of sound in format `f`: same_format_encoder
// where the codec is cut exactly, else empty (the cut copies packets).
std::vector<std::string> exact_cut_encoder(const std::optional<SoundFormat>& f);

// Samples in one packet of a stream-copied codec (MP3: 1152, or 576 below
// 32 kHz; AAC: 1024; AC-3: 1536); 0 where it is not known.
int copy_frame_samples(const SoundFormat& f);

// The sound format of `src` by the ffprobe beside the located ffmpeg;
// nothing on any failure. Remembered for the file as it is, like the crf.
std::optional<SoundFormat> sound_format_for_source(const std::string& src);
