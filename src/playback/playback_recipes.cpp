/*
 * Computes argument lists, pieces and positions from the parameters alone, so no state is shared
 * and no call order is needed. With marked errors, segmenti_bez_gresaka turns a cursor into
 * (start, length) pieces, and an infinite length among them makes the argument builders leave out
 * "-t". The clock functions share round_half_even, which lets such infinities through. Typed times
 * go from parse_goto_time through parse_whole to parse_decimal, and bad text comes back as an
 * empty optional or a GotoTime kind, not as an exception.
 */
#include "playback/playback_recipes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "media/encoding.hpp"
#include "media/texts.hpp"

namespace playback {

namespace {

// The result is a view into the caller's text, so it lives only as long as that text; white space
// alone gives an empty view.
std::string_view strip(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

}  // namespace

std::vector<std::string> decoder_args(const std::string& ffmpeg, const std::string& file, double start,
                                      std::optional<double> length) {
    // "-ss" before "-i" seeks in the input instead of decoding everything up to the start; "-t",
    // added after "-i", limits the output.
    std::vector<std::string> a{ffmpeg, "-nostdin", "-ss", num_text(start), "-i", file, "-vn", "-f", "wav",
                               "-ar",  "44100",    "-ac", "2"};
    if (length && std::isfinite(*length)) {
        a.push_back("-t");
        a.push_back(num_text(*length));
    }
    a.push_back("-");
    return a;
}

std::vector<std::string> player_args(const std::string& ffplay) { return {ffplay, "-nodisp", "-autoexit", "-"}; }

std::vector<std::string> direct_player_args(const std::string& ffplay, const std::string& file, double start,
                                            std::optional<double> length) {
    std::vector<std::string> a{ffplay, "-nodisp", "-autoexit", "-vn", "-sn", "-ss", num_text(start)};
    if (length && std::isfinite(*length)) {
        a.push_back("-t");
        a.push_back(num_text(*length));
    }
    // The trim takes the same absolute start as "-ss" because ffplay keeps the file's timestamps
    // after a seek. That is why timestamps have to begin at zero.
    a.insert(a.end(), {"-af", "atrim=start=" + num_text(start), "-i", file});
    return a;
}

bool player_alone_starts_exactly(const std::string& file) {
    std::string ext;
    // Searching for the slash too keeps a dot in a folder name from counting: "/a.b/song" stops at
    // the slash, has no extension and gives false.
    size_t dot = file.find_last_of("./");
    if (dot != std::string::npos && file[dot] == '.') ext = lower_ext(file.substr(dot));
    for (const char* e : {".mp3", ".wav", ".flac", ".ogg", ".m4a", ".aac", ".mp4", ".mov"})
        if (ext == e) return true;
    return false;
}

bool plays_in_player_alone(const std::string& file, const std::vector<std::pair<double, double>>& pieces) {
    return pieces.size() == 1 && player_alone_starts_exactly(file);
}

std::vector<std::pair<double, double>> segmenti_bez_gresaka(const std::vector<TimeSpan>& greske,
                                                           double od_pozicije,
                                                           std::optional<double> duration) {
    const double inf = HUGE_VAL;
    if (greske.empty()) return {{od_pozicije, duration ? *duration - od_pozicije : inf}};
    // The sweep below needs ascending starts, and the marks may come in any order.
    std::vector<TimeSpan> sorted = greske;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TimeSpan& a, const TimeSpan& b) { return a.start < b.start; });
    std::vector<std::pair<double, double>> out;
    // `c` is the first position not yet played or skipped. From 0 with errors 2-4 and 3-5 and a
    // duration of 10: piece (0, 2), `c` goes to 4, the overlap only moves it to 5, and the rest is
    // (5, 5).
    double c = od_pozicije;
    for (const auto& g : sorted) {
        // Errors wholly behind the position, or inside one already skipped, must not add a piece.
        if (g.end <= c) continue;
        if (g.start > c) out.emplace_back(c, g.start - c);
        c = std::max(c, g.end);
    }
    if (!duration) {
        // A rest of 0.05 s or less is dropped, so the list can come back empty: the caller then
        // has nothing to play.
        out.emplace_back(c, inf);
    } else if (c < *duration - 0.05) {
        out.emplace_back(c, *duration - c);
    }
    return out;
}

double round_half_even(double x, int decimals) {
    // The end of a piece without a known length is infinite and has to stay so.
    if (!std::isfinite(x)) return x;
    // The fixed form rounds the exact binary value (a true half goes to the
    // even digit); reading it back gives the nearest double of that decimal.
    char buf[512];
    // 2.675 to 2 decimals gives 2.67, as its binary value lies just below the half. If the text
    // does not fit the buffer, `x` is returned unrounded.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return x;
    double out = x;
    std::from_chars(buf, res.ptr, out);
    return out;
}

double pause_position(double origin, double elapsed, std::optional<double> duration) {
    double p = origin + elapsed;
    if (duration) p = std::min(p, *duration);
    return round_half_even(p, 3);
}

double tick_position(double origin, double elapsed, double segment_kraj, std::optional<double> duration) {
    double p = origin + elapsed;
    // Zero or less means no piece end is known; an infinite end leaves `p` as it is.
    if (segment_kraj > 0) p = std::min(p, segment_kraj);
    if (duration) p = std::min(p, *duration);
    return round_half_even(p, 2);
}

bool player_failed(std::string_view err) {
    // The needles are matched literally, so output read in chunks must be joined before the call
    // or a split message is missed.
    for (std::string_view needle : {"audio open failed", "Could not initialize SDL", "Failed to open file 'pipe:'",
                                    "Couldn't open audio device"}) {
        if (err.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

std::optional<double> parse_decimal(std::string_view text) {
    std::string_view s = strip(text);
    bool neg = false;
    // from_chars takes no leading plus, so the sign is removed here and put back at the end.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // Digits with at most one point, at least one digit, then an optional exponent.
    size_t i = 0, digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // ".5" and "5." pass, while an empty text, a lone sign or a lone point fail. The scan also
    // keeps out "inf" and "nan", which from_chars would accept.
    if (digits == 0) return std::nullopt;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j >= s.size()) return std::nullopt;
        for (; j < s.size(); ++j)
            if (s[j] < '0' || s[j] > '9') return std::nullopt;
    }
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Huge values become infinite and tiny ones zero; callers clamp.
        std::string copy(s);
        // strtod needs a terminated string, which a view does not promise.
        v = std::strtod(copy.c_str(), nullptr);
    } else if (ec != std::errc() || ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return neg ? -v : v;
}

std::optional<double> parse_whole(std::string_view text) {
    std::string_view s = strip(text);
    std::string_view digits = s;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    // Rejects the point and exponent that parse_decimal would allow, so "1.5" and "1e3" are not
    // whole.
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return parse_decimal(s);
}

GotoTime parse_goto_time(std::string_view text) {
    std::string s(strip(text));
    std::replace(s.begin(), s.end(), ',', '.');
    // The parts are views into `s`, which must not change from here on.
    std::vector<std::string_view> parts;
    std::string_view rest(s);
    for (;;) {
        size_t colon = rest.find(':');
        parts.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    GotoTime bad_format{GotoTime::BadFormat, 0.0};
    std::optional<double> value;
    // A point without a colon separates hours from minutes and is no decimal fraction: "1.30" is
    // 3600 + 1800 = 5400 s and "1.5" is 1 h 5 min. An empty side counts as zero, so ".5" is 300 s.
    if (parts.size() == 1 && parts[0].find('.') != std::string_view::npos) {
        std::string_view p = parts[0];
        size_t dot = p.find('.');
        std::string_view h = p.substr(0, dot), m = p.substr(dot + 1);
        std::optional<double> hours = strip(h).empty() ? std::optional<double>(0.0) : parse_whole(h);
        std::optional<double> minutes = strip(m).empty() ? std::optional<double>(0.0) : parse_whole(m);
        if (!hours || !minutes) return bad_format;
        value = *hours * 3600 + *minutes * 60;
    } else if (parts.size() == 1) {
        value = parse_decimal(parts[0]);
        if (!value) return bad_format;
    } else if (parts.size() == 2) {
        // Only the last field may have a fraction, and no field is limited to 59: "1:90" gives 60
        // + 90 = 150 s.
        auto m = parse_whole(parts[0]);
        auto sec = parse_decimal(parts[1]);
        if (!m || !sec) return bad_format;
        value = *m * 60 + *sec;
    } else if (parts.size() == 3) {
        auto h = parse_whole(parts[0]);
        auto m = parse_whole(parts[1]);
        auto sec = parse_decimal(parts[2]);
        if (!h || !m || !sec) return bad_format;
        value = *h * 3600 + *m * 60 + *sec;
    }
    // Four or more parts, a negative result, or one that is not a number
    // (infinite minus infinite) are no time at all.
    if (!value || std::isnan(*value) || *value < 0) return {GotoTime::BadTime, 0.0};
    // Ok does not mean the time lies within the file; it can even be infinite.
    return {GotoTime::Ok, *value};
}

SeekWords seek_words(int delta) {
    long size = std::labs(static_cast<long>(delta));
    SeekWords w;
    if (size < 60) {
        w.amount = std::to_string(size);
        w.unit = "sekundi";
    } else {
        // Whole minutes only, the rest is dropped: 90 is announced as "1", "minut".
        w.amount = std::to_string(size / 60);
        w.unit = "minut";
    }
    w.direction = delta > 0 ? "unapred" : "unazad";
    return w;
}

double seek_target(double cursor, int delta, std::optional<double> duration) {
    double p = cursor + delta;
    // Without a duration neither limit applies: cursor 3 with delta -5 gives -2.
    if (duration) {
        if (p < 0) p = 0.0;
        if (p > *duration) p = *duration;
    }
    return p;
}

}  // namespace playback
