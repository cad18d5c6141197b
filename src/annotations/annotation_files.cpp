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

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(from));
            return parts;
        }
        parts.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

}  // namespace

std::string tri_decimale(double seconds) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 3);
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
    for (const auto& g : greske) out += tri_decimale(g.start) + "\t" + tri_decimale(g.end) + "\n";
    return out;
}

std::string tekst_oznaka(const std::vector<double>& oznake) {
    std::string out;
    for (double o : oznake) out += tri_decimale(o) + "\n";
    return out;
}

std::optional<std::vector<TimeSpan>> procitaj_greske(std::string_view text) {
    std::vector<TimeSpan> out;
    for (auto line : split(text, '\n')) {
        auto fields = split(strip(line), '\t');
        if (fields.size() != 2) continue;
        auto start = procitaj_broj(fields[0]);
        auto end = procitaj_broj(fields[1]);
        if (!start || !end) return std::nullopt;
        out.push_back(TimeSpan{*start, *end});
    }
    return out;
}

std::optional<std::vector<double>> procitaj_oznake(std::string_view text) {
    std::vector<double> out;
    for (auto line : split(text, '\n')) {
        line = strip(line);
        if (line.empty()) continue;
        auto value = procitaj_broj(line);
        if (!value) return std::nullopt;
        out.push_back(*value);
    }
    std::sort(out.begin(), out.end());
    return out;
}
