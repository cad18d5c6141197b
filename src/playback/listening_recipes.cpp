/*
 * Works out positions, stretches and command lines for listening around the cursor, keeping no
 * state between calls. A step's target goes through snippet_span to become the stretch to play;
 * cache_range and cache_needs_refill choose what to hold decoded around the cursor, and
 * cache_slice finds the one inside the other. For a cut, cut_preview_pieces gathers the stretches
 * beside the markers and cut_preview_decoder_args joins them in one ffmpeg run. Times are seconds,
 * and a missing duration means that the upper end is not clamped.
 */
#include "playback/listening_recipes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "i18n/text_format.hpp"
#include "media/texts.hpp"
#include "playback/playback_recipes.hpp"

namespace playback {

double fine_step_target(double cursor, double delta, std::optional<double> duration) {
    double pos = std::round((cursor + delta) * 1e6) / 1e6;
    // Written as a negated test so that a position that is not a number also becomes 0.
    if (!(pos >= 0.0)) pos = 0.0;
    if (duration && pos > *duration) pos = *duration;
    return pos;
}

std::pair<double, double> snippet_span(double cursor, bool forward, std::optional<double> duration) {
    // Near the start a backward snippet gets shorter instead of moving: at 0.05 it is (0, 0.05),
    // so it still ends at the cursor.
    double start = forward ? cursor : std::max(0.0, cursor - SNIPPET_LENGTH);
    double end = forward ? cursor + SNIPPET_LENGTH : cursor;
    if (duration) end = std::min(end, *duration);
    // Going forward from the very end leaves length 0, which play_snippet takes as nothing to
    // play.
    return {start, std::max(0.0, end - start)};
}

std::pair<double, double> cache_range(double cursor, std::optional<double> duration) {
    double from = std::max(0.0, cursor - CACHE_SPAN);
    double to = cursor + CACHE_SPAN;
    if (duration) to = std::min(to, *duration);
    // A cursor more than CACHE_SPAN past the end would put `to` before `from`; the range is then
    // empty, not reversed.
    return {from, std::max(from, to)};
}

bool cache_needs_refill(std::optional<std::pair<double, double>> held, double cursor,
                        std::optional<double> duration) {
    if (!held) return true;
    auto [from, to] = *held;
    if (cursor < from || cursor > to) return true;
    // At an edge of the file there is nothing more to fetch, so the margin does not count there;
    // otherwise a cursor resting near the start would ask for a refill at each step.
    const bool start_is_file = from <= 1e-9;
    const bool end_is_file = duration && to >= *duration - 1e-9;
    if (!start_is_file && cursor - from < CACHE_MARGIN) return true;
    // With 6 to 14 held in a longer file, a cursor at 12.4 is still fine (1.6 left), while 12.6
    // leaves 1.4 and asks for a refill.
    if (!end_is_file && to - cursor < CACHE_MARGIN) return true;
    return false;
}

std::optional<std::pair<size_t, size_t>> cache_slice(double from, size_t count, int rate, double start,
                                                     double length) {
    if (rate <= 0 || length <= 0.0) return std::nullopt;
    // Rounded, not cut off, because a difference such as 10.1 - 6.0 may fall just below the exact
    // value. At 48000 that start is sample 196800, and a length of 0.2 is 9600 samples.
    const long long first = std::llround((start - from) * rate);
    const long long n = std::llround(length * rate);
    // A stretch that is only partly held is refused whole. The sign of `first` is tested before
    // the cast, which would turn a negative sum into a huge count.
    if (first < 0 || n <= 0 || static_cast<unsigned long long>(first + n) > count) return std::nullopt;
    return std::pair{static_cast<size_t>(first), static_cast<size_t>(n)};
}

std::vector<std::string> snippet_args(const std::string& ffmpeg, const std::string& file, double start,
                                      double length, int rate) {
    // -ss stands before -i, so ffmpeg seeks in the input instead of decoding everything up to the
    // start; -t after it limits the output.
    return {ffmpeg, "-nostdin", "-v", "error", "-ss", num_text(start), "-i", file, "-vn", "-sn",
            "-t", num_text(length), "-ac", "1", "-ar", std::to_string(rate), "-f", "s16le", "-"};
}

std::vector<std::string> frame_rate_probe_args(const std::string& ffprobe, const std::string& file) {
    return {ffprobe, "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=avg_frame_rate,r_frame_rate",
            "-of", "csv=p=0", file};
}

namespace {

// "25/1" or "30000/1001" as pictures per second; no value for 0/0 and the like.
std::optional<double> rate_of(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    long long num = 0, den = 0;
    auto a = text.substr(0, slash), b = text.substr(slash + 1);
    if (std::from_chars(a.data(), a.data() + a.size(), num).ec != std::errc{}) return std::nullopt;
    if (std::from_chars(b.data(), b.data() + b.size(), den).ec != std::errc{}) return std::nullopt;
    // Catches 0/0 before the division.
    if (num <= 0 || den <= 0) return std::nullopt;
    double rate = double(num) / double(den);
    // Above 1000 pictures a second the number is a time base, not a rate.
    if (rate > 1000.0) return std::nullopt;
    return rate;
}

}  // namespace

std::optional<double> frame_duration_from_probe(const std::string& output) {
    std::string_view line(output);
    line = line.substr(0, line.find('\n'));
    // The order of the fields is the stream's own: r_frame_rate, avg_frame_rate.
    auto comma = line.find(',');
    // Without a comma the whole line is taken as the one rate, and there is no average.
    std::optional<double> r = rate_of(line.substr(0, comma));
    std::optional<double> avg = comma == std::string_view::npos ? std::nullopt : rate_of(line.substr(comma + 1));
    // 30000/1001 is about 29.97 pictures a second, so one picture lasts about 0.0334 s.
    if (avg) return 1.0 / *avg;
    if (r) return 1.0 / *r;
    return std::nullopt;
}

std::string tenths_in_words(double seconds, const TenthsUnits& units) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    // Rounded to tenths before it is split, so that the carry reaches the minutes: 59.96 gives 600
    // tenths and is said as 1 min 0,0 s, not 60,0 s.
    const long long tenths = std::llround(seconds * 10.0);
    const long long whole = tenths / 10, tenth = tenths % 10;
    const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    std::string out;
    auto add = [&out](const std::string& part) {
        if (!out.empty()) out += ' ';
        out += part;
    };
    if (h > 0) add(fmt(units.hours, h));
    if (m > 0) add(fmt(units.minutes, m));
    // The seconds are said even when they are zero, so the text is not empty at position 0.
    add(fmt(units.seconds, std::to_string(s) + units.decimal + std::to_string(tenth)));
    return out;
}

std::vector<std::pair<double, double>> cut_preview_pieces(double in, double out, std::optional<double> duration,
                                                          const std::vector<TimeSpan>& errors) {
    std::vector<std::pair<double, double>> stretches;
    const double before = std::max(0.0, in - CUT_CONTEXT);
    // A marker at the very start leaves no stretch before it, and `out` at the end of the file
    // leaves none after it.
    if (in > before) stretches.emplace_back(before, in);
    double after_end = out + CUT_CONTEXT;
    if (duration) after_end = std::min(after_end, *duration);
    if (after_end > out) stretches.emplace_back(out, after_end);
    std::vector<std::pair<double, double>> pieces;
    for (auto [a, b] : stretches) {
        // The preview's own rule for errors, over this stretch only.
        for (auto [s, len] : segmenti_bez_gresaka(errors, a, b)) {
            // Cut to the stretch's end; what remains must be longer than a microsecond, so that
            // rounding leftovers do not become inputs of their own.
            double e = std::min(b, s + len);
            if (e - s > 1e-6) pieces.emplace_back(s, e - s);
        }
    }
    return pieces;
}

// `pieces` must not be empty, since concat needs an input; on_preslusaj_rez returns before this
// call when there are none.
std::vector<std::string> cut_preview_decoder_args(const std::string& ffmpeg, const std::string& file,
                                                  const std::vector<std::pair<double, double>>& pieces) {
    std::vector<std::string> args{ffmpeg, "-nostdin"};
    for (auto [start, length] : pieces) {
        // The options before an -i belong to that input only, so the same file is opened once per
        // piece, and piece i is input i in the graph below.
        args.insert(args.end(), {"-ss", num_text(start), "-t", num_text(length), "-i", file});
    }
    std::string graph;
    for (size_t i = 0; i < pieces.size(); ++i) graph += "[" + std::to_string(i) + ":a]";
    graph += "concat=n=" + std::to_string(pieces.size()) + ":v=0:a=1[a]";
    args.insert(args.end(), {"-filter_complex", graph, "-map", "[a]", "-f", "wav", "-ar", "44100", "-ac", "2", "-"});
    return args;
}

}  // namespace playback
