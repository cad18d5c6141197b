#pragma once
// Finding a place by ear: the fine steps and the snippet each step plays,
// the words of a position with tenths, and the two stretches that let the
// listener hear a cut before making it. Plain functions without wxWidgets.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "annotations/time_span.hpp"

namespace playback {

// A fine step moves by a tenth of a second; with Shift by one picture in a
// video, or by 10 ms in sound.
inline constexpr double FINE_STEP = 0.1;
inline constexpr double FINE_STEP_SOUND = 0.01;
inline constexpr double SNIPPET_LENGTH = 0.2;

// cursor + delta, clamped to [0, duration], rounded to microseconds so that
// ten steps of 0.1 from 5.0 land on 6.0 exactly.
double fine_step_target(double cursor, double delta, std::optional<double> duration);

// The stretch a step lets the listener hear: forward the SNIPPET_LENGTH from
// the new cursor, back the SNIPPET_LENGTH just before it (what the step
// crossed). Clamped to the file; (start, length), length 0 when nothing.
std::pair<double, double> snippet_span(double cursor, bool forward, std::optional<double> duration);

// The stretch around the cursor held decoded in memory, so that a step
// whose snippet lies in it plays at once: CACHE_SPAN seconds either side,
// mono 16-bit at the tone device's rate, so at most 2 * CACHE_SPAN * rate
// * 2 bytes (768 KB at 48 kHz). It is fetched anew when the cursor comes
// within CACHE_MARGIN of an end that is not the file's own.
inline constexpr double CACHE_SPAN = 4.0;
inline constexpr double CACHE_MARGIN = 1.5;
// [from, to) to fetch around the cursor, clamped to the file.
std::pair<double, double> cache_range(double cursor, std::optional<double> duration);
// Whether the stretch held (none: nothing held) must be fetched anew for the cursor.
bool cache_needs_refill(std::optional<std::pair<double, double>> held, double cursor,
                        std::optional<double> duration);
// The samples of (start, length) within `count` samples held from `from`
// at `rate`: (first, count), or none when they are not all held.
std::optional<std::pair<size_t, size_t>> cache_slice(double from, size_t count, int rate, double start,
                                                     double length);

// ffmpeg decoding a stretch to raw mono 16-bit PCM at `rate` on its output:
// {ffmpeg} -nostdin -v error -ss {start} -i {file} -vn -sn -t {length} -ac 1 -ar {rate} -f s16le -
std::vector<std::string> snippet_args(const std::string& ffmpeg, const std::string& file, double start,
                                      double length, int rate);

// ffprobe of the first picture stream's frame rate:
// {ffprobe} -v error -select_streams v:0 -show_entries stream=avg_frame_rate,r_frame_rate -of csv=p=0 {file}
std::vector<std::string> frame_rate_probe_args(const std::string& ffprobe, const std::string& file);
// The duration of one picture from that probe's output ("25/1,25/1"): the
// average rate where it is usable, else the stream's base rate; no value
// for a file without pictures (a cover image reports "0/0").
std::optional<double> frame_duration_from_probe(const std::string& output);

// A position with tenths in words, as a listener says it: "12,3 s",
// "1 min 5,0 s", "1 h 2 min 3,4 s". `decimal` is the separator of the
// language; `units` the templates "{0} h", "{0} min", "{0} s".
struct TenthsUnits {
    std::string hours = "{0} h";
    std::string minutes = "{0} min";
    std::string seconds = "{0} s";
    std::string decimal = ",";
};
std::string tenths_in_words(double seconds, const TenthsUnits& units);

// ---- hearing a cut before making it ----------------------------------------
inline constexpr double CUT_CONTEXT = 2.0;
// The pieces that Delete would leave around the markers: the CUT_CONTEXT
// before `in` and the CUT_CONTEXT after `out`, each clamped to the file and
// without what lies inside a marked error. (start, length) in playing order.
std::vector<std::pair<double, double>> cut_preview_pieces(double in, double out, std::optional<double> duration,
                                                          const std::vector<TimeSpan>& errors);
// One decoder for all pieces, joined without a gap, as WAV for the player:
// {ffmpeg} -nostdin [-ss s -t l -i file]... -filter_complex "[0:a][1:a]concat=n=2:v=0:a=1[a]"
//   -map [a] -f wav -ar 44100 -ac 2 -
std::vector<std::string> cut_preview_decoder_args(const std::string& ffmpeg, const std::string& file,
                                                  const std::vector<std::pair<double, double>>& pieces);

}  // namespace playback
