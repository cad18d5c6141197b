#pragma once
// What ffprobe says of a video that smart cut needs: its first picture
// stream and its sound, and every packet's time. Plain functions.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editing/cut_recipes.hpp"

namespace editing {

// What the probe of the source says about its first video stream.
struct VideoSource {
    std::string codec;        // "h264", "hevc", "vp8", "vp9"
    std::string profile;      // as ffprobe names it: "High", "Main 10", "Profile 0"
    int level = 0;            // ffprobe's number (H.264: 41 = 4.1; HEVC: 30 x level)
    int width = 0, height = 0;
    std::string pix_fmt;
    std::string field_order;  // "progressive", "unknown" or an interlaced order
    std::string time_base;    // "1/12800"
    bool rotated = false;     // a display matrix that turns the picture
    bool alpha = false;       // a WebM picture with a transparency plane beside it
    bool has_audio = false;
    std::string audio_codec;      // of the first sound stream
    std::string audio_profile;    // "LC"
    std::string audio_time_base;  // "1/48000"
    int index = -1;        // the stream's index in the file (-1: unknown)
    int id = -1;           // its id (an MP4 track's number; -1: unknown)
    int reorder = 0;       // frames a decoder holds back (B-frames)
    int audio_index = -1;  // the first sound stream's
    std::string audio_header;  // its "start_pts,nb_frames"
};

// One video packet in decode order.
struct VideoPacket {
    double pts = 0;
    double duration = 0;
    bool key = false;
    double dts = std::numeric_limits<double>::quiet_NaN();  // NaN: unknown
};

// ffprobe -show_streams (JSON) of the whole file; no value when the text is
// not a probe or has no video stream.
std::optional<VideoSource> parse_video_source(const std::string& json);
// ffprobe -show_entries packet=pts_time,dts_time,duration_time,flags
// -of csv=p=0 of the first video stream; packets without a time are skipped.
std::vector<VideoPacket> parse_video_packets(const std::string& csv);

// The probes' arguments (without the executable).
Args video_source_probe_args(const std::string& src);
Args video_packets_probe_args(const std::string& src);

// One sound packet, in its stream's time base.
struct AudioPacket {
    long long pts = 0;
    long long duration = 0;
};
// Both streams' packets in one read of the file: ffprobe -show_entries
// packet=stream_index,pts,pts_time,dts_time,duration,duration_time,flags
// -of csv=p=0.
Args packets_probe_args(const std::string& src);
void parse_packets(const std::string& csv, int video_index, int audio_index, std::vector<VideoPacket>& video,
                   std::vector<AudioPacket>& audio);
// The first sound stream's first time and packet count (no packet is read).
Args track_header_probe_args(const std::string& src);
// Whether the track taken out of a file (`header_csv`: the output of
// track_header_probe_args) starts on the same time with as many packets as
// the file's own (so the packets read from the file are its packets).
bool track_matches(const std::string& header_csv, const VideoSource& v);

// The sound of a video is copied where it is AAC-LC in an MP4 or MOV file,
// from the start up to the packet edge at or before the first cut, and
// encoded again only from there on: encoding a long track costs more than
// the whole rest of a smart cut, and only an encode keeps every later sound
// on its sample (copied packets can land on their own grid only).
bool audio_copy_possible(const VideoSource& v, const std::string& ext);
// MP4 and its kin, by extension (lower case, with the dot).
bool mp4_family(const std::string& ext);
// The sound track alone, with the source's own times.
Args audio_extract_args(const std::string& src, const std::string& out);

// VP8 or VP9: its pieces are Matroska files, encoded with libvpx.
bool vpx_picture(const VideoSource& v);

}  // namespace editing
