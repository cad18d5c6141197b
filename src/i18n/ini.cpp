#include "i18n/ini.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>

namespace {

std::string strip(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Blanks only: a carriage return inside a value is part of it.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The end of a value: blanks and the empty lines that followed it.
std::string rstrip(std::string s) {
    while (!s.empty() && (blank(s.back()) || s.back() == '\n')) s.pop_back();
    return s;
}

// A text whose every line ends in CR LF was saved that way as a whole: its
// CRs are line ends. Anywhere else a CR belongs to the value it is in (a file
// name may hold one), which write_ini then hands back unchanged.
bool all_lines_crlf(std::string_view text) {
    size_t n = 0;
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1), ++n)
        if (at == 0 || text[at - 1] != '\r') return false;
    return n > 0;
}

}  // namespace

std::string IniFile::norm(const std::string& key) const { return fold_key_case ? lower(key) : key; }

bool IniFile::has_section(const std::string& name) const { return section(name) != nullptr; }

void IniFile::add_section(const std::string& name) {
    if (!has_section(name)) sections_.emplace_back(name, Entries{});
}

void IniFile::remove_section(const std::string& name) {
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const auto& s) { return s.first == name; }),
                    sections_.end());
}

const IniFile::Entries* IniFile::section(const std::string& name) const {
    for (const auto& s : sections_)
        if (s.first == name) return &s.second;
    return nullptr;
}

std::optional<std::string> IniFile::get(const std::string& sec, const std::string& key) const {
    const Entries* entries = section(sec);
    if (!entries) return std::nullopt;
    const std::string k = norm(key);
    for (const auto& [name, value] : *entries)
        if (name == k) return value;
    return std::nullopt;
}

void IniFile::set(const std::string& sec, const std::string& key, const std::string& value) {
    add_section(sec);
    const std::string k = norm(key);
    for (auto& s : sections_) {
        if (s.first != sec) continue;
        for (auto& entry : s.second) {
            if (entry.first == k) {
                entry.second = value;
                return;
            }
        }
        s.second.emplace_back(k, value);
        return;
    }
}

std::optional<IniFile> parse_ini(std::string_view text, IniDialect dialect, std::string* error) {
    IniFile ini;
    ini.fold_key_case = dialect.fold_key_case;
    auto fail = [&](size_t lineno, const std::string& why) -> std::optional<IniFile> {
        if (error) *error = "line " + std::to_string(lineno) + ": " + why;
        return std::nullopt;
    };

    // Values are collected as lists of lines and joined at the end.
    struct Pending {
        std::string section, key;
        std::vector<std::string> lines;
    };
    std::vector<Pending> values;
    std::set<std::string> seen_sections;
    std::set<std::pair<std::string, std::string>> seen_keys;
    std::optional<std::string> cursect;
    Pending* current = nullptr;  // value that continuation lines extend
    size_t indent_level = 0;

    const bool crlf = all_lines_crlf(text);
    size_t pos = 0, lineno = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (nl == std::string_view::npos && raw.empty()) break;
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineno;
        std::string line(raw);
        if (crlf && !line.empty() && line.back() == '\r') line.pop_back();
        if (!crlf && nl == std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();

        // A line that starts with a tab below an unindented key is how
        // write_ini continues a value: everything after that tab is the value's
        // next line as it was, also when it begins with blanks, "#" or ";".
        if (current && cursect && indent_level == 0 && !line.empty() && line[0] == '\t') {
            current->lines.push_back(line.substr(1));
            continue;
        }
        std::string value = strip(line);
        bool comment = !value.empty() && (value[0] == '#' || value[0] == ';');
        if (value.empty() || comment) {
            if (!comment && current) current->lines.emplace_back();
            continue;
        }
        size_t indent = line.find_first_not_of(" \t\f\v");
        if (current && cursect && indent > indent_level) {
            current->lines.push_back(value);
            continue;
        }
        indent_level = indent;
        if (value[0] == '[' && value.size() > 2 && value.find(']', 1) != std::string::npos) {
            std::string name = value.substr(1, value.rfind(']') - 1);
            if (name.empty()) return fail(lineno, "empty section name");
            if (seen_sections.count(name)) return fail(lineno, "duplicate section '" + name + "'");
            seen_sections.insert(name);
            ini.add_section(name);
            cursect = name;
            current = nullptr;
            continue;
        }
        if (!cursect) return fail(lineno, "entry before any section");
        size_t sep = value.find('=');
        if (dialect.colon_separates) sep = std::min(sep, value.find(':'));
        if (sep == std::string::npos) return fail(lineno, "not an entry: " + value);
        std::string key = strip(value.substr(0, sep));
        if (key.empty()) return fail(lineno, "empty key");
        if (dialect.fold_key_case) key = lower(key);
        if (seen_keys.count({*cursect, key})) return fail(lineno, "duplicate key '" + key + "'");
        seen_keys.insert({*cursect, key});
        // Only the blanks before the value go here; those at its very end go
        // when its lines are joined, so a value's inner blanks all stay.
        size_t lead = 0;
        while (lead < line.size() && std::isspace(static_cast<unsigned char>(line[lead]))) ++lead;
        std::string_view first = std::string_view(line).substr(lead + sep + 1);
        while (!first.empty() && blank(first.front())) first.remove_prefix(1);
        values.push_back({*cursect, key, {std::string(first)}});
        current = &values.back();  // valid until the next push_back
    }
    for (const auto& v : values) {
        std::string joined;
        for (size_t i = 0; i < v.lines.size(); ++i) {
            if (i) joined += '\n';
            joined += v.lines[i];
        }
        ini.set(v.section, v.key, rstrip(joined));
    }
    return ini;
}

std::string write_ini(const IniFile& ini) {
    std::string out;
    for (const auto& [name, entries] : ini.sections()) {
        out += "[" + name + "]\n";
        for (const auto& [key, value] : entries) {
            std::string v;
            for (char c : value) {
                v += c;
                if (c == '\n') v += '\t';
            }
            out += key + " = " + v + "\n";
        }
        out += "\n";
    }
    return out;
}
