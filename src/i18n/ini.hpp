#pragma once
// One reader/writer for the three INI files of the program (kelvora.ini,
// settings.ini and the translation catalogues). They differ only in the two
// switches of IniDialect; everything else follows the same rules:
// "[name]" opens a section, full-line "#"/";" comments, key/value split at the
// first separator with white space dropped, lines indented deeper than their
// key line continue the value, a duplicate section or key, a stray line or an
// entry before any section make the whole text invalid. Values are literal.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct IniDialect {
    bool colon_separates = true;  // ":" as well as "=" separates key and value
    bool fold_key_case = true;    // keys compared and stored in lower case
};

class IniFile {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;

    bool has_section(const std::string& name) const;
    // Adds the section at the end if it is missing.
    void add_section(const std::string& name);
    void remove_section(const std::string& name);
    const Entries* section(const std::string& name) const;
    std::optional<std::string> get(const std::string& section, const std::string& key) const;
    // Adds the section and key if missing; an existing key keeps its place.
    void set(const std::string& section, const std::string& key, const std::string& value);
    const std::vector<std::pair<std::string, Entries>>& sections() const { return sections_; }

    bool fold_key_case = true;

private:
    std::string norm(const std::string& key) const;
    std::vector<std::pair<std::string, Entries>> sections_;
};

// Parses `text`; nullopt (with a reason in *error) when the text is invalid.
std::optional<IniFile> parse_ini(std::string_view text, IniDialect dialect, std::string* error = nullptr);

// "[name]", one "key = value" line per key ("key = " for an empty value;
// line breaks inside a value continue on lines indented by a tab), and an
// empty line after each section.
std::string write_ini(const IniFile& ini);
