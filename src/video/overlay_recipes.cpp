/*
 * Turns user choices, probe output and loaded text into the filter graphs and argument lists for
 * ffmpeg, and reads back what fc-match and the probes print. It starts no process and opens no
 * file; the functions share only constant tables, so they can be called in any order. Raw bytes
 * pass through decode_text and to_lf before they reach the text box or the subtitle merger, and
 * free text and paths enter a graph through filter_value. For the audio bed, bed_recipe picks a
 * case and bed_jobs assembles its commands, which have to run in the order returned.
 */
#include "video/overlay_recipes.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "media/texts.hpp"

namespace overlay {

namespace {

// Has to list the same six characters as is_ws: trim and srt_timing search with this string, while
// blank and filter_value call the function.
constexpr const char* WS = " \t\r\n\v\f";

// Unlike std::isspace, this does not depend on the locale and accepts the negative char values
// that UTF-8 bytes can have.
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Appends one code point, with six payload bits in each byte after the first. U+0160 takes the
// two-byte branch: 0xC0 | 5 gives C5 and 0x80 | 0x20 gives A0.
void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes 0x80..0xFF of code page 1250.
constexpr uint16_t CP1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The result holds at least one element, because the last stretch is pushed even when it is empty:
// "" gives one empty line and "a\n" gives "a" and "". A CR LF pair counts as one break.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    lines.push_back(cur);
    return lines;
}

// An empty string counts as blank, so text_lines drops empty lines as well as lines of spaces.
bool blank(std::string_view s) {
    for (char c : s)
        if (!is_ws(c)) return false;
    return true;
}

}  // namespace

// ---- choices ----------------------------------------------------------------

const std::vector<std::string>& font_names() {
    static const std::vector<std::string> v{"Arial", "Verdana", "Times New Roman", "Courier New", "Tahoma",
                                            "Trebuchet MS"};
    return v;
}

// The position in this list is the colour index that drawtext_filter takes, so reordering the
// entries changes what a stored or passed index means. The ass column has blue first and red last,
// which is why red is &H000000FF and yellow &H0000FFFF.
const std::vector<Colour>& colours() {
    static const std::vector<Colour> v{
        {"Bela", "white", "&H00FFFFFF"}, {"Žuta", "yellow", "&H0000FFFF"}, {"Crvena", "red", "&H000000FF"},
        {"Zelena", "green", "&H0000FF00"}, {"Plava", "blue", "&H00FF0000"}, {"Crna", "black", "&H00000000"},
    };
    return v;
}

// The order is shared with the tables in drawtext_placement and caption_alignment; a new entry
// needs a row in both and a higher upper bound in their range checks.
const std::vector<std::string>& text_positions() {
    static const std::vector<std::string> v{"Dno centar", "Vrh centar", "Centar", "Dno levo", "Dno desno"};
    return v;
}

// The result is two options joined by a bare ":", so it goes into the filter as it is; passing it
// through filter_value would escape that colon. ffmpeg works out w, h, text_w and text_h itself,
// and 60 is the margin in pixels.
std::string drawtext_placement(int index) {
    static const char* const p[] = {"x=(w-text_w)/2:y=h-text_h-60", "x=(w-text_w)/2:y=60",
                                    "x=(w-text_w)/2:y=(h-text_h)/2", "x=60:y=h-text_h-60",
                                    "x=w-text_w-60:y=h-text_h-60"};
    if (index < 0 || index > 4) index = 0;
    return p[index];
}

// The values follow the numeric keypad layout of ASS: 2 is bottom centre, 8 top centre, 5 the
// middle, 1 bottom left and 3 bottom right. An index out of range falls back to bottom centre, as
// in drawtext_placement.
int caption_alignment(int index) {
    static const int a[] = {2, 8, 5, 1, 3};
    if (index < 0 || index > 4) index = 0;
    return a[index];
}

int subtitle_alignment(int index) { return index == 0 ? 2 : 8; }

// ---- text files ---------------------------------------------------------------

bool is_valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int n;
        uint32_t cp;
        // C0 and C1 are left out because they could only begin overlong two-byte forms; that is
        // why the overlong check further down deals with three and four bytes only.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the input makes the whole text invalid.
            if (i + k >= s.size()) return false;
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. For E2 82 AC, cp goes from 2 to 0x82 to
            // 0x20AC, the euro sign.
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string cp1250_to_utf8(std::string_view bytes) {
    std::string out;
    // Two bytes per input byte is only a first guess: characters such as the euro sign need three,
    // and the string then grows by itself.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        put_utf8(out, c < 0x80 ? c : CP1250[c - 0x80]);
    }
    return out;
}

std::string decode_text(std::string_view bytes) {
    // Validity is decided over the whole text, so a single bad byte sends all of it through code
    // page 1250. A lone 8A, for example, cannot begin a UTF-8 sequence and is read as U+0160.
    // Plain ASCII passes as UTF-8 and comes out unchanged.
    if (!is_valid_utf8(bytes)) return cp1250_to_utf8(bytes);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

std::string trim(std::string_view s) {
    auto from = s.find_first_not_of(WS);
    // Without this return, substr would be called with npos and throw for text that is empty or
    // all white space.
    if (from == std::string_view::npos) return "";
    auto to = s.find_last_not_of(WS);
    return std::string(s.substr(from, to - from + 1));
}

std::string join_loaded_texts(const std::vector<std::string>& files) {
    std::string out;
    for (size_t i = 0; i < files.size(); ++i) {
        // The break depends on the index and not on the content, so an empty file still adds one:
        // "a", "" and "b" give "a\n\nb".
        if (i > 0) out += '\n';
        out += trim(to_lf(decode_text(files[i])));
    }
    return out;
}

std::string to_lf(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair so that it does not become a second line break;
            // "a\r\n\rb" gives "a\n\nb".
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// ---- text overlay -----------------------------------------------------------

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> out;
    for (auto& line : split_lines(text))
        if (!blank(line)) out.push_back(line);
    return out;
}

std::string srt_time(double seconds) {
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(seconds > 0.0)) seconds = 0.0;
    // Rounding comes before the split into fields, so a carry reaches the seconds, minutes and
    // hours. 3661.25 becomes 3661250 ms and prints as 01:01:01,250. Hours past 99 simply take more
    // digits.
    const long long ms = std::llround(seconds * 1000.0);
    const long long h = ms / 3600000, m = (ms / 60000) % 60, s = (ms / 1000) % 60, f = ms % 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld,%03lld", h, m, s, f);
    return buf;
}

namespace {
// Milliseconds as seconds with three decimals ("10.000"), whatever the locale.
std::string ms_text(long long ms) {
    // The fraction is padded to three digits, so 5 ms gives "0.005" and 12345 ms gives "12.345".
    // The value must not be negative: the remainder's minus sign would count as a digit, and with
    // four characters the padding length would wrap round.
    std::string frac = std::to_string(ms % 1000);
    return std::to_string(ms / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}
}  // namespace

std::vector<CaptionSpan> caption_spans(size_t count, double duration) {
    // A duration that is zero, negative or NaN gives a share of 0, and every span is then 0 to 0.
    const double span = (duration > 0.0 && count > 0) ? duration / static_cast<double>(count) : 0.0;
    std::vector<CaptionSpan> out;
    // Each boundary is computed from its index instead of by adding up rounded shares, so errors
    // do not build up and one caption ends exactly where the next begins. Three captions in 10
    // seconds get 0 to 3333, 3333 to 6667 and 6667 to 10000.
    for (size_t i = 0; i < count; ++i)
        out.push_back({std::llround(static_cast<double>(i) * span * 1000.0),
                       std::llround(static_cast<double>(i + 1) * span * 1000.0)});
    return out;
}

std::string caption_filters(const std::vector<std::string>& lines, double duration, const std::string& font,
                            bool by_file, int size, int colour, int position) {
    const auto spans = caption_spans(lines.size(), duration);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += ",\n";
        // The last caption stays to the end, whatever the rounding of its start.
        std::string when = "gte(t," + ms_text(spans[i].start_ms) + ")";
        // The product works as a logical "and". The start is included and the end is not, so
        // neighbouring captions are not both drawn on a frame that falls on their boundary. With
        // three lines in 10 seconds the first gets gte(t,0.000)*lt(t,3.333).
        if (i + 1 < lines.size()) when += "*lt(t," + ms_text(spans[i].end_ms) + ")";
        // The condition contains commas, which would separate filters in the graph if filter_value
        // did not quote it.
        out += drawtext_filter(lines[i], font, by_file, size, colour, position) + ":enable=" + filter_value(when);
    }
    return out;
}

std::string filter_value(std::string_view raw) {
    // Option level: what av_get_token reads up to the next ":".
    std::string opt;
    // The bounds lead and tail enclose the text without its outer white space; characters outside
    // them are escaped below. If the input is all white space, both equal its size and every
    // character is escaped.
    size_t lead = 0;
    while (lead < raw.size() && is_ws(raw[lead])) ++lead;
    size_t tail = raw.size();
    while (tail > lead && is_ws(raw[tail - 1])) --tail;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' || c == '\'' || c == ':' || i < lead || i >= tail) opt += '\\';
        opt += c;
    }
    // Graph level: one quoted stretch; a quote inside closes it, is written
    // escaped and opens a new one.
    std::string out = "'";
    for (char c : opt) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

std::string drawtext_filter(const std::string& text, const std::string& font, bool by_file, int size,
                            int colour, int position) {
    const auto& cs = colours();
    // An unknown colour index falls back to the first entry, white. The position gets its own
    // range check in drawtext_placement, but size is written as given.
    if (colour < 0 || colour >= static_cast<int>(cs.size())) colour = 0;
    std::string f = "drawtext=text=" + filter_value(text) + ":expansion=none:";
    f += by_file ? "fontfile=" + filter_value(font) : "font=" + filter_value(font);
    f += ":fontsize=" + std::to_string(size) + ":fontcolor=" + cs[colour].drawtext +
         ":borderw=2:bordercolor=black:" + drawtext_placement(position);
    return f;
}

std::string subtitles_filter(const std::string& path, const std::string& font_family, int size,
                             const std::string& ass_colour, int alignment) {
    // A "," would end the style's entry; the six offered fonts have none.
    std::string family;
    for (char c : font_family)
        if (c != ',') family += c;
    // The commas here separate style entries. The whole style goes through filter_value as one
    // value, so they do not end the subtitles filter in the graph.
    const std::string style = "FontName=" + family + ",FontSize=" + std::to_string(size) +
                              ",PrimaryColour=" + ass_colour +
                              ",OutlineColour=&H00000000,BorderStyle=1,Outline=2,Alignment=" +
                              std::to_string(alignment);
    return "subtitles=filename=" + filter_value(path) + ":force_style=" + filter_value(style);
}

Args overlay_script_args(const std::string& src, const std::string& script, const Args& codec,
                         const std::string& out) {
    Args a{"-y", "-i", src, "-filter_script:v", script};
    // The codec options stand between the input and the output because ffmpeg applies options to
    // the next file named after them.
    a.insert(a.end(), codec.begin(), codec.end());
    a.push_back(out);
    return a;
}

Args overlay_args(const std::string& src, const std::string& filter, const Args& codec, const std::string& out) {
    Args a{"-y", "-i", src, "-vf", filter};
    a.insert(a.end(), codec.begin(), codec.end());
    a.push_back(out);
    return a;
}

// ---- fonts ------------------------------------------------------------------

std::string liberation_twin(const std::string& font) {
    if (font == "Times New Roman") return "Liberation Serif";
    if (font == "Courier New") return "Liberation Mono";
    return "Liberation Sans";
}

// The two line breaks in the format are what parse_fc_match relies on: the file on the first line,
// the family names on the second.
Args fc_match_args(const std::string& query) { return {"fc-match", "--format=%{file}\n%{family}\n", query}; }

std::optional<ResolvedFont> parse_fc_match(const std::string& out, const std::string& wanted) {
    auto lines = split_lines(out);
    if (lines.size() < 2) return std::nullopt;
    ResolvedFont r;
    r.file = trim(lines[0]);
    if (r.file.empty()) return std::nullopt;
    bool found = false;
    std::string families = lines[1];
    size_t start = 0;
    // The "<=" lets a list that ends in a comma yield one last empty name; substr at the very end
    // of the string is still valid.
    while (start <= families.size()) {
        size_t comma = families.find(',', start);
        std::string fam = trim(families.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // The first name that is not empty is reported, even when a later one matches. With
        // "Liberation Sans,Foo" and "foo" wanted, the result's family is "Liberation Sans".
        if (r.family.empty()) r.family = fam;
        // Folds ASCII letters only, so other letters in a family name have to match exactly.
        auto lower = [](std::string s) {
            for (auto& c : s)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return s;
        };
        if (!fam.empty() && lower(fam) == lower(wanted)) found = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!found || r.family.empty()) return std::nullopt;
    return r;
}

// ---- subtitles ----------------------------------------------------------------

namespace {

// "[H…:]MM:SS.mmm" (WebVTT) or "HH:MM:SS,mmm" (SRT) as seconds; nothing for
// any other text or for a time no media file reaches.
std::optional<double> cue_time(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t colon = s.find(':');
        // The parts are views into the caller's text; shortening s moves only the view, so they
        // stay valid.
        parts.push_back(s.substr(0, colon));
        if (colon == std::string_view::npos) break;
        s.remove_prefix(colon + 1);
    }
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    // Accepts digits only, so signs and spaces are refused, and the length limits keep the number
    // far from overflow.
    auto digits = [](std::string_view d, size_t min, size_t max) -> std::optional<long long> {
        if (d.size() < min || d.size() > max) return std::nullopt;
        long long v = 0;
        for (char c : d) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    std::string_view last = parts.back();
    const size_t mark = last.find_first_of(".,");
    // A fraction is required, so "00:05" is not taken for a cue time.
    if (mark == std::string_view::npos) return std::nullopt;
    auto h = parts.size() == 3 ? digits(parts[0], 1, 3) : std::optional<long long>(0);
    auto m = digits(parts[parts.size() - 2], 1, 2);
    auto sec = digits(last.substr(0, mark), 1, 2);
    std::string_view frac = last.substr(mark + 1);
    auto ms = digits(frac, 1, 3);
    if (!h || !m || !sec || !ms || *m > 59 || *sec > 59) return std::nullopt;
    // Scales a short fraction to milliseconds: "5" becomes 500 and "25" becomes 250. "01:02.5"
    // thus gives 62.5 seconds.
    for (size_t i = frac.size(); i < 3; ++i) *ms *= 10;
    return static_cast<double>(*h * 3600 + *m * 60 + *sec) + static_cast<double>(*ms) / 1000.0;
}

// A cue's timing line in SRT form ("00:00:01,000 --> 00:00:02,500"); a WebVTT
// line's settings after the end time are left out. Nothing when the line is
// no timing line.
std::optional<std::string> srt_timing(std::string_view line) {
    const size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) return std::nullopt;
    const std::string start = trim(line.substr(0, arrow));
    std::string rest = trim(line.substr(arrow + 3));
    const size_t blank_at = rest.find_first_of(WS);
    // Cuts at the first white space after the end time, which drops WebVTT settings. "00:01.000
    // --> 00:02.500 align:start" becomes "00:00:01,000 --> 00:00:02,500", with the hours filled in
    // by srt_time.
    if (blank_at != std::string::npos) rest.resize(blank_at);
    auto a = cue_time(start), b = cue_time(rest);
    if (!a || !b) return std::nullopt;
    return srt_time(*a) + " --> " + srt_time(*b);
}

}  // namespace

std::string merge_srt(const std::vector<std::string>& texts) {
    std::string out;
    // Counts across all the texts and goes up only when a cue is written, so dropped blocks leave
    // no gaps. Cues stay in the order of the texts and are not sorted by time.
    int number = 1;
    for (const auto& raw : texts) {
        // Line breaks have to be unified first, because the blocks are found by searching for two
        // LF in a row.
        const std::string text = trim(to_lf(raw));
        size_t start = 0;
        while (start <= text.size()) {
            size_t cut = text.find("\n\n", start);
            // With three or more line breaks in a row the next block begins with a stray LF, which
            // this trim removes; a block that ends up empty has no timing line and is skipped.
            std::string block = trim(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
            auto lines = split_lines(block);
            // A cue is its timing line and the text below it; what stands
            // above (an SRT number, a WebVTT cue name) is replaced by the new
            // number. Blocks without timing (a WebVTT header, NOTE or STYLE)
            // or without text go.
            for (size_t k = 0; k < lines.size(); ++k) {
                auto timing = srt_timing(lines[k]);
                if (!timing) continue;
                if (k + 1 < lines.size()) {
                    out += std::to_string(number++) + "\n" + *timing + "\n";
                    // Everything below the first timing line is copied as caption text, even a
                    // line that looks like another timing; the break that follows ends the search
                    // in this block.
                    for (size_t i = k + 1; i < lines.size(); ++i) out += lines[i] + "\n";
                    out += "\n";
                }
                break;
            }
            if (cut == std::string::npos) break;
            start = cut + 2;
        }
    }
    return out;
}

// ---- audio bed ------------------------------------------------------------------

std::string bed_level(int slider) { return num_text(slider / 80.0); }

int parse_sample_rate(const std::string& out) {
    const std::string s = trim(out);
    // Nine digits always fit an int, so std::stoi below cannot overflow. An answer of "0" also
    // ends up as 44100.
    if (s.empty() || s.size() > 9) return 44100;
    for (char c : s)
        if (c < '0' || c > '9') return 44100;
    int r = std::stoi(s);
    return r > 0 ? r : 44100;
}

std::string parse_frame_rate(const std::string& out) {
    const std::string s = trim(out);
    if (s.empty()) return "30";
    auto slash = s.find('/');
    if (slash == std::string::npos) return s;
    try {
        size_t used = 0;
        double num = std::stod(s.substr(0, slash), &used);
        if (used != slash) return "30";
        std::string den_text = s.substr(slash + 1);
        // Comparing the used length with the text's length refuses trailing characters that
        // std::stod would ignore. "30000/1001" gives "29.970030"; "0/0" is caught by the zero
        // check, and "25/" makes std::stod throw and ends in the catch.
        double den = std::stod(den_text, &used);
        if (used != den_text.size() || den == 0.0 || !std::isfinite(num / den)) return "30";
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f", num / den);
        return buf;
    } catch (...) {
        return "30";
    }
}

Args repeat_args(std::optional<double> bed_duration, double needed) {
    // These options act on the next input, so callers add them directly before the bed's "-i". The
    // loop has no end of its own; the command has to limit the output with "-t", "-shortest" or
    // the mix length. With an unknown bed length nothing is repeated.
    if (bed_duration && *bed_duration > 0.0 && *bed_duration < needed) return {"-stream_loop", "-1"};
    return {};
}

namespace {

// D plus whole seconds: number text with a known duration, a whole number
// without one.
std::string d_plus(const BedInputs& in, int extra) {
    // An unknown duration counts as 0, as in d_of, so the times in the graph and the job lengths
    // agree. 12.5 seconds plus 3 stands for 15.5; with no duration the result is just "3".
    if (in.duration) return num_text(*in.duration + extra);
    return std::to_string(extra);
}

double d_of(const BedInputs& in) { return in.duration.value_or(0.0); }

void add(Args& a, const Args& more) { a.insert(a.end(), more.begin(), more.end()); }

// The bed alone at full level for P seconds, the recording with the bed at
// level L, then the bed alone at level L for E seconds; the bed runs on
// continuously across the three parts. Input 0 is the recording, 1 the bed.
std::string bed_sound_graph(const BedInputs& in) {
    const std::string P = std::to_string(in.before);
    const std::string L = bed_level(in.level), R = std::to_string(in.rate);
    // With 2 seconds before, a 10 second recording and 3 after, the bed is cut at 0 to 2, 2 to 12
    // and 12 to 15.
    const std::string PD = d_plus(in, in.before), PDE = d_plus(in, in.before + in.after);
    if (in.after > 0) {
        // A stream label can be used only once, hence the asplit. Each cut's timestamps are reset
        // to zero so that it lines up in amix and concat. In amix, duration=first ends the mix
        // with the recording, and normalize=0 stops the filter from lowering both inputs.
        return "[1:a]asplit=3[as1][as2][as3];[as1]atrim=0:" + P + ",asetpts=PTS-STARTPTS,volume=1.0[auvod];[as2]atrim=" +
               PD + ":" + PDE + ",asetpts=PTS-STARTPTS,volume=" + L + "[akraj];[0:a]aresample=" + R +
               "[aorig];[as3]atrim=" + P + ":" + PD + ",asetpts=PTS-STARTPTS,volume=" + L + ",aresample=" + R +
               "[apod];[aorig][apod]amix=inputs=2:duration=first:normalize=0[amain];[auvod][amain][akraj]concat=n=3:v=0:"
               "a=1[aout]";
    }
    // Without a tail the third cut would be empty, so the bed is split in two and concat joins two
    // parts.
    return "[1:a]asplit=2[as1][as2];[as1]atrim=0:" + P + ",asetpts=PTS-STARTPTS,volume=1.0[auvod];[0:a]aresample=" +
           R + "[aorig];[as2]atrim=" + P + ":" + PD + ",asetpts=PTS-STARTPTS,volume=" + L + ",aresample=" + R +
           "[apod];[aorig][apod]amix=inputs=2:duration=first:normalize=0[amain];[auvod][amain]concat=n=2:v=0:a=1[aout]";
}

std::string black_picture_graph(const BedInputs& in) {
    const std::string P = std::to_string(in.before), E = std::to_string(in.after), F = in.fps;
    // Applied to every part, because concat needs segments with the same frame rate and pixel
    // format.
    const std::string tail = ",fps=" + F + ",scale=iw:ih,format=yuv420p";
    if (in.after > 0) {
        // The black parts are the recording's own first seconds painted over, so they have its
        // picture size. The labels begin with "v" to stay distinct from those of bed_sound_graph,
        // which shares the same graph in B3.
        return "[0:v]split=3[vs1][vs2][vs3];[vs1]trim=0:" + P + ",setpts=PTS-STARTPTS,drawbox=c=black:t=fill" + tail +
               "[vuvod];[vs2]setpts=PTS-STARTPTS" + tail + "[vmain];[vs3]trim=0:" + E +
               ",setpts=PTS-STARTPTS,drawbox=c=black:t=fill" + tail + "[vkraj];[vuvod][vmain][vkraj]concat=n=3:v=1:a=0[vout]";
    }
    return "[0:v]split=2[vs1][vs2];[vs1]trim=0:" + P + ",setpts=PTS-STARTPTS,drawbox=c=black:t=fill" + tail +
           "[vuvod];[vs2]setpts=PTS-STARTPTS" + tail + "[vmain];[vuvod][vmain]concat=n=2:v=1:a=0[vout]";
}

}  // namespace

std::string bed_recipe(const BedInputs& in) {
    // For sound only the lead-in decides; A1 and A2 handle any tail themselves. For a picture the
    // lead-in is tested first, so B3 also covers a lead-in with a tail. The default BedInputs,
    // with 0 before and 3 after, give B1.
    if (in.audio) return in.before > 0 ? "A2" : "A1";
    if (in.before > 0) return "B3";
    return in.after > 0 ? "B1" : "B2";
}

std::vector<BedJob> bed_jobs(const BedInputs& in) {
    const std::string recipe = bed_recipe(in);
    const std::string L = bed_level(in.level), R = std::to_string(in.rate), E = std::to_string(in.after);
    const double D = d_of(in);
    const double total = D + in.before + in.after;
    std::vector<BedJob> jobs;

    if (recipe == "A1") {
        const std::string DE = d_plus(in, in.after);
        // The recording is padded with silence for the tail, so that duration=first lets the bed
        // play on after it. The bed is looped inside the graph, so repeat_args is not used, and
        // atrim ends that endless loop. For 10 seconds plus 3, both atrim and "-t" stop at 13.
        Args a{"-y", "-i", in.work, "-i", in.bed, "-filter_complex",
               "[0:a]apad=pad_dur=" + E + "[orig];[1:a]aloop=loop=-1:size=2e+09,atrim=0:" + DE + ",volume=" + L +
                   "[a1];[orig]aresample=" + R + "[origr];[a1]aresample=" + R +
                   "[a1r];[origr][a1r]amix=inputs=2:duration=first:normalize=0[aout]",
               "-map", "[aout]", "-t", DE};
        add(a, in.codec);
        a.push_back(in.output);
        jobs.push_back({a, D + in.after});
    } else if (recipe == "A2" || recipe == "B3") {
        // One run: the lead-in, the recording and the tail of one bed.
        Args a{"-y", "-i", in.work};
        add(a, repeat_args(in.bed_duration, total));
        add(a, {"-i", in.bed, "-filter_complex"});
        if (recipe == "A2") {
            add(a, {bed_sound_graph(in), "-map", "[aout]"});
        } else {
            std::string g = bed_sound_graph(in);
            // The picture's split goes first; the sound's asplit keeps its place after it.
            add(a, {black_picture_graph(in) + ";" + g, "-map", "[vout]", "-map", "[aout]"});
        }
        // Holds the output to lead-in, recording and tail, even when the bed is looped without
        // end.
        add(a, {"-t", d_plus(in, in.before + in.after)});
        add(a, in.codec);
        a.push_back(in.output);
        jobs.push_back({a, total});
    } else if (recipe == "B1") {
        const std::string DE = d_plus(in, in.after);
        // The first job freezes the last frame and adds silence for the tail, writing to in.temp.
        // The second job reads that file as input 0, so it must run after the first has finished.
        jobs.push_back({{"-y", "-i", in.work, "-vf", "tpad=stop_mode=clone:stop_duration=" + E, "-af",
                         "apad=pad_dur=" + E, "-t", DE, "-c:v", "libx264", "-preset", "fast", "-crf", "22",
                         "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k", in.temp},
                        D + in.after});
        Args a{"-y", "-i", in.temp};
        add(a, repeat_args(in.bed_duration, D + in.after));
        add(a, {"-i", in.bed, "-filter_complex",
                "[1:a]aresample=" + R + ",volume=" + L + "[apod];[0:a]aresample=" + R +
                    "[aorig];[aorig][apod]amix=inputs=2:duration=first:normalize=0[aout]",
                "-map", "0:v", "-map", "[aout]", "-shortest"});
        add(a, in.codec);
        a.push_back(in.output);
        jobs.push_back({a, D + in.after});
    } else {  // B2
        Args a{"-y", "-i", in.work};
        // Before and after are both 0 here, so the bed only has to cover the recording. With an
        // unknown duration D is 0 and no repeat is added.
        add(a, repeat_args(in.bed_duration, D));
        add(a, {"-i", in.bed, "-filter_complex",
                "[1:a]volume=" + L + "[a1];[0:a]aresample=" + R + "[a0r];[a1]aresample=" + R +
                    "[a1r];[a0r][a1r]amix=inputs=2:duration=first:normalize=0[aout]",
                "-map", "0:v", "-map", "[aout]", "-shortest"});
        add(a, in.codec);
        a.push_back(in.output);
        jobs.push_back({a, D});
    }
    return jobs;
}

TextFileProblem text_file_problem(std::uintmax_t size, std::string_view bytes) {
    // Both the stated size and the bytes read are checked, so reading only part of a big file does
    // not hide its size. A file of exactly the limit is accepted.
    if (size > NAJVECA_TEKST_DATOTEKA || bytes.size() > NAJVECA_TEKST_DATOTEKA) return TextFileProblem::too_big;
    size_t duzina = 0;
    for (char c : bytes) {
        // Counts bytes, not characters, and either CR or LF starts again from 0. A line of exactly
        // 32768 bytes passes; one more byte is refused.
        duzina = (c == '\n' || c == '\r') ? 0 : duzina + 1;
        if (duzina > NAJDUZI_RED_TEKSTA) return TextFileProblem::line_too_long;
    }
    return TextFileProblem::none;
}

}  // namespace overlay
