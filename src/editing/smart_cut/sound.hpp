#pragma once
// The sound of a smart cut on the picture's frame-aligned ranges: copied
// with short bridges at the cuts where it can be, else copied up to the
// first cut, else encoded whole beside the picture. Plain functions.
#include <optional>
#include <string>
#include <vector>

#include "editing/smart_cut/plan.hpp"
#include "media/concat_list.hpp"

namespace editing {

// The sound encoded for a result of extension `ext`: Opus stays Opus in
// WebM and Matroska (both hold it; Vorbis would cost quality for nothing),
// else `table` (the encoding table's "-c:a" part for the extension).
Args smart_sound_codec(const VideoSource& v, const std::string& ext, const Args& table);
// The extension of the encoded sound's file before the join: MP4's own
// for the MP4 family, Matroska sound (which takes Opus and Vorbis) else.
std::string sound_temp_ext(const std::string& ext);

// options) into `out`.
Args smart_audio_args(const std::vector<std::string>& sources, const std::vector<AudioStretch>& audio,
                      const Args& audio_codec, const std::string& out);
// Where the copied sound ends and the encoded sound begins.
struct SoundSplice {
    double copy_until = 0;  // the packet edge (seconds of the source) where the copy ends
    double encode_from = 0;  // where the encoder starts reading: a few packets before
    double skip = 0;  // the encoded packets of that lead-in, dropped (seconds)
    double offset = 0;  // what the copied packets' times are moved by in the result
};
// The splice for `plan` (one source) over the sound `packets` (time base
// `time_base`, "1/<rate>"), or no value where the copy cannot apply: the
// kept sound does not start with the picture, the first cut is too near
// the start, or the packets are not whole AAC frames of 1024 samples.
std::optional<SoundSplice> sound_splice(const std::vector<AudioPacket>& packets, const std::string& time_base,
                                        const SmartPlan& plan);
// The sound's input to the join: the copied part of `audio_file` then the
// encoded rest `encoded`, through the concat list `list`.
std::vector<ConcatEntry> sound_splice_entries(const SoundSplice& s, const std::string& audio_file,
                                              const std::string& encoded);
Args sound_splice_input(const SoundSplice& s, const std::string& list);
// The kept sound from the splice on (the first stretch starts at its lead-in).
std::vector<AudioStretch> encoded_sound(const SoundSplice& s, const std::vector<AudioStretch>& audio);

// The sound of a video copied nearly whole where it is AAC-LC in MP4/MOV:
// the packets of every kept stretch are copied, and only a short bridge
// around each cut is encoded again. Copied packets can only follow each
// other on their own 1024-sample grid, so a bridge is a whole number of
// packets long, and the last frame before the cut stays on screen longer
// by what the bridge adds (under one packet: at 48 kHz at most 21 ms).
// Sound and picture stay together to the sample after every cut, however
// many edits follow; nothing of the sound is encoded twice.
struct SoundBridge {
    std::vector<Range> parts;  // source seconds the encoder reads, one after another
    // What is kept of the encoded bridge, in its own time: the encoder's
    // lead-in and lead-out are dropped.
    double keep_from = 0;
    double keep_to = 0;
};
struct SoundCopy {
    // The copied stretches of the source track, in source seconds: the
    // first from the track's start, the last to its end.
    std::vector<Range> copies;
    std::vector<SoundBridge> bridges;  // one between every two copies
    std::vector<double> holds;         // seconds, one per cut
    double offset = 0;                 // as in SoundSplice
};
// `frame`: seconds of one picture frame. No value where a stretch is too
// short for the bridges, a cut is too near the end, the packets around a
// bridge are not whole consecutive frames, or the holds would add up to
// more than three quarters of a frame (many cuts at once, or a high frame
// rate with a low sample rate).
std::optional<SoundCopy> sound_copy(const std::vector<AudioPacket>& packets, const std::string& time_base,
                                    const SmartPlan& plan, double frame);
// The holds on the pieces that end each kept range but the last, and the
// plan's length with them.
void apply_holds(SmartPlan& plan, const std::vector<double>& holds);
// One run that encodes every bridge of `src` into `outs` (one file each).
Args sound_bridges_args(const std::string& src, const std::vector<SoundBridge>& bridges, const Args& audio_codec,
                        const std::vector<std::string>& outs);
// The sound's concat entries: copies of `audio_file` and the bridges.
std::vector<ConcatEntry> sound_copy_entries(const SoundCopy& s, const std::string& audio_file,
                                            const std::vector<std::string>& bridge_files);
// The picture's nominal frame: the most common packet duration (0: none).
double nominal_frame(const std::vector<VideoPacket>& packets);
// A concat list of sound read with its first packet moved by `offset`.
Args sound_list_input(double offset, const std::string& list);

// The "-c:a" part of a codec list ({} when it has none).
Args audio_part(const Args& codec);

}  // namespace editing
