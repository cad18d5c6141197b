#pragma once
// The preview's and the navigation's rules as plain functions: the decoder
// and player command lines, the pieces that skip marked errors, the clock,
// the go-to time parser and the words of a step announcement.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "annotations/time_span.hpp"

namespace playback {

// {ffmpeg} -nostdin -ss {start} -i {file} -vn -f wav -ar 44100 -ac 2 [-t {length}] -
// A length that is not finite means "to the end" (no "-t").
std::vector<std::string> decoder_args(const std::string& ffmpeg, const std::string& file, double start,
                                      std::optional<double> length);
// {ffplay} -nodisp -autoexit -
std::vector<std::string> player_args(const std::string& ffplay);

// The player alone, reading the file itself:
// {ffplay} -nodisp -autoexit -vn -sn -ss {start} [-t {length}] -af atrim=start={start} -i {file}
// The player's seek lands on a key frame or a packet boundary before the
// position; the trim drops what lies before it, so the first sound is the
// one the decoder would give. A length that is not finite means "to the end".
std::vector<std::string> direct_player_args(const std::string& ffplay, const std::string& file, double start,
                                            std::optional<double> length);

// True for the files whose sound the player alone starts exactly at the
// position (their timestamps begin at zero): MP3, WAV, FLAC, OGG, M4A, AAC,
// MP4, MOV. Others (MKV, TS, ...) keep the decoder in front of the player.
bool player_alone_starts_exactly(const std::string& file);

// The pieces a start plays need the decoder only when a marked error is to
// be skipped between them; one piece plays in the player alone where it
// starts exactly.
bool plays_in_player_alone(const std::string& file, const std::vector<std::pair<double, double>>& pieces);

// The (start, length) pieces from `od_pozicije` to the end that are not
// inside any error. Without errors: one piece to the end. Without a
// duration the last piece has an infinite length (played to the end).
std::vector<std::pair<double, double>> segmenti_bez_gresaka(const std::vector<TimeSpan>& greske,
                                                           double od_pozicije,
                                                           std::optional<double> duration);

// Round to `decimals` places, halves to even.
double round_half_even(double x, int decimals);

// The clock: origin + elapsed, capped at the duration when there is one,
// rounded to 3 decimals.
double pause_position(double origin, double elapsed, std::optional<double> duration);
// The tick: origin + elapsed, capped at the piece's end when above 0 and at
// the duration, rounded to 2 decimals.
double tick_position(double origin, double elapsed, double segment_kraj, std::optional<double> duration);

// True when the player's error output says it played nothing: no audio
// device could be opened, SDL did not start, or the stream could not be read.
bool player_failed(std::string_view stderr_text);

// Go to time: "90", "1:20", "1:20:30", "1.30" (hours.minutes), commas as points.
struct GotoTime {
    enum Kind { Ok, BadFormat, BadTime } kind = BadFormat;
    double seconds = 0.0;
};
GotoTime parse_goto_time(std::string_view text);

// A decimal number with optional surrounding white space and sign; no
// "inf"/"nan", no trailing text. Locale-independent.
std::optional<double> parse_decimal(std::string_view text);
// A whole number (sign allowed, white space around ignored), as a double so
// that long digit strings cannot overflow.
std::optional<double> parse_whole(std::string_view text);

// The three words of a step announcement: amount, unit, direction
// ("1", "sekundi", "unazad"; "1", "minut", "unapred").
struct SeekWords {
    std::string amount, unit, direction;
};
SeekWords seek_words(int delta);

// The seek target: cursor + delta, clamped to [0, duration] when there is one.
double seek_target(double cursor, int delta, std::optional<double> duration);

}  // namespace playback
