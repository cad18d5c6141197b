#include "annotations/annotation_files.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view strip(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Calls `fn` with each line of `text` (without its line feed) until it
// returns false; no copy of the lines is ever made, whatever the file's size.
template <class Fn>
void for_each_line(std::string_view text, Fn fn) {
    size_t from = 0;
    while (from <= text.size()) {
        size_t at = text.find('\n', from);
        if (at == std::string_view::npos) {
            fn(text.substr(from));
            return;
        }
        if (!fn(text.substr(from, at - from))) return;
        from = at + 1;
    }
}

std::optional<double> procitaj_vreme(std::string_view text) {
    auto v = procitaj_broj(text);
    if (!v || !ispravno_vreme(*v)) return std::nullopt;
    return *v + 0.0;  // "-0" is the start and is written back without its sign
}

}  // namespace

bool ispravno_vreme(double seconds) { return std::isfinite(seconds) && seconds >= 0.0 && seconds <= NAJVECE_VREME; }

std::string tri_decimale(double seconds) {
    if (!ispravno_vreme(seconds)) return {};
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 3);
    if (res.ec != std::errc()) return {};
    return std::string(buf, res.ptr);
}

std::optional<double> procitaj_broj(std::string_view text) {
    text = strip(text);
    // One leading sign; from_chars itself takes only "-".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    double value = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string tekst_gresaka(const std::vector<TimeSpan>& greske) {
    std::string out;
    for (const auto& g : greske) {
        std::string a = tri_decimale(g.start), b = tri_decimale(g.end);
        if (a.empty() || b.empty() || g.start > g.end) continue;
        out += a + "\t" + b + "\n";
    }
    return out;
}

std::string tekst_oznaka(const std::vector<double>& oznake) {
    std::string out;
    for (double o : oznake) {
        std::string a = tri_decimale(o);
        if (!a.empty()) out += a + "\n";
    }
    return out;
}

namespace {

// One entry per non-blank line, read by `procitaj`: a line it cannot read is
// counted and skipped; past the cap the rest is left unread and said so.
template <typename T, typename Read>
Procitano<T> procitaj_redove(std::string_view text, Read procitaj) {
    Procitano<T> out;
    for_each_line(text, [&](std::string_view line) {
        line = strip(line);
        if (line.empty()) return true;
        if (out.lista.size() == NAJVISE_UNOSA) {
            out.skraceno = true;
            return false;
        }
        if (std::optional<T> v = procitaj(line)) out.lista.push_back(*v);
        else ++out.preskoceno;
        return true;
    });
    return out;
}

}  // namespace

Procitano<TimeSpan> procitaj_greske(std::string_view text) {
    return procitaj_redove<TimeSpan>(text, [](std::string_view line) -> std::optional<TimeSpan> {
        size_t tab = line.find('\t');
        if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) return std::nullopt;
        auto start = procitaj_vreme(line.substr(0, tab));
        auto end = procitaj_vreme(line.substr(tab + 1));
        // A reversed span would make the removal of errors keep sound twice.
        if (!start || !end || *start > *end) return std::nullopt;
        return TimeSpan{*start, *end};
    });
}

Procitano<double> procitaj_oznake(std::string_view text) {
    auto out = procitaj_redove<double>(text, [](std::string_view line) { return procitaj_vreme(line); });
    std::sort(out.lista.begin(), out.lista.end());
    return out;
}
