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

std::string rstrip(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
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

    size_t pos = 0, lineno = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (nl == std::string_view::npos && raw.empty()) break;
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineno;
        std::string line(raw);
        if (!line.empty() && line.back() == '\r') line.pop_back();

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
        values.push_back({*cursect, key, {strip(value.substr(sep + 1))}});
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
