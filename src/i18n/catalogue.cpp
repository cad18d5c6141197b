/*
 * Translates interface texts and decides which language the program starts in. load_language
 * builds a complete catalogue from an ini file and then publishes it in one step; t() and the
 * other getters each read the snapshot that is current when they run. Apart from that, the
 * language code is read from and written to settings.ini, and storing a code there does not load
 * its catalogue: the caller must also call load_language.
 */
#include "i18n/catalogue.hpp"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <unordered_map>

#include "i18n/ini.hpp"
#include "i18n/start_language.hpp"
#include "platform/files.hpp"

namespace {

struct Catalogue {
    // Before the first load_language the map is empty, so t() returns the Serbian texts although
    // the language reads "en".
    std::string lang = "en";
    std::unordered_map<std::string, std::string> translations;
    std::optional<std::string> help_override;
};

// Worker threads read the catalogue while the GUI thread may replace it: each
// reader takes its own reference to an immutable snapshot.
std::shared_ptr<const Catalogue> g_catalogue = std::make_shared<const Catalogue>();

// The returned reference keeps its catalogue alive even if another one is published meanwhile.
std::shared_ptr<const Catalogue> snapshot() { return std::atomic_load(&g_catalogue); }

// Keys here are whole Serbian texts, so case matters and a colon must not split them: "Pregledač
// nije moguće pokrenuti: {0}" is one key.
const IniDialect kCatalogueDialect{/*colon_separates=*/false, /*fold_key_case=*/false};
const IniDialect kSettingsDialect{/*colon_separates=*/true, /*fold_key_case=*/true};

bool is_known_lang(const std::string& code) {
    for (const auto& [c, name] : JEZICI)
        if (c == code) return true;
    return false;
}

}  // namespace

std::filesystem::path lang_dir() { return platform::data_dir() / "lang"; }
std::filesystem::path settings_path() {
    auto dir = platform::config_dir();
    // An empty folder stays an empty path, which callers test for; appending the name would give a
    // file in the current directory.
    return dir.empty() ? dir : dir / "settings.ini";
}

std::string unescape_catalogue(std::string_view in) {
    std::string s;
    s.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        if (in.substr(i, EQ_PLACEHOLDER.size()) == EQ_PLACEHOLDER) {
            s += '=';
            i += EQ_PLACEHOLDER.size();
        } else {
            s += in[i++];
        }
    }
    std::string out;
    out.reserve(s.size());
    // Escapes are read left to right, two characters at a time: two backslashes and an "n" give
    // one backslash and an "n", not a line break. A backslash before another character, or at the
    // end, stays as it is.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
            out += s[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string t(std::string_view text) {
    auto cat = snapshot();
    if (cat->lang == "sr") return std::string(text);
    auto it = cat->translations.find(std::string(text));
    // A text without a translation comes back in Serbian. The result is a copy because the
    // snapshot may be freed on return.
    return it == cat->translations.end() ? std::string(text) : it->second;
}

std::string get_app_name() { return t(APP_NAME_BASE) + " 3.0"; }
std::string current_lang() { return snapshot()->lang; }
std::optional<std::string> help_text_override() { return snapshot()->help_override; }

void load_language(const std::string& lang_code) {
    auto cat = std::make_shared<Catalogue>();
    // The code is kept even when the file is missing or bad; t() then falls back to Serbian.
    cat->lang = lang_code;
    if (lang_code != "sr") {
        std::filesystem::path file = lang_dir() / (lang_code + ".ini");
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            std::string error;
            auto text = platform::read_file(file, &error);
            std::optional<IniFile> ini;
            if (text) ini = parse_ini(*text, kCatalogueDialect, &error);
            if (!ini) {
                std::cout << "[i18n] Greška pri učitavanju jezika '" << lang_code << "': " << error
                          << std::endl;
            } else {
                if (const auto* strings = ini->section("strings"))
                    for (const auto& [key, value] : *strings)
                        cat->translations[unescape_catalogue(key)] = unescape_catalogue(value);
                // The guide is taken without unescaping, so its line breaks come from the ini
                // value's continuation lines.
                cat->help_override = ini->get("help", "HELP_TEXT");
            }
        }
    }
    // Publishing comes last, so readers see the old catalogue or the finished new one.
    std::atomic_store(&g_catalogue, std::shared_ptr<const Catalogue>(std::move(cat)));
}

namespace {

// The language settings.ini names; nullopt when the file or the entry is
// missing (a first start), "en" for an unreadable file or an unknown code.
std::optional<std::string> saved_language() {
    std::error_code ec;
    if (settings_path().empty() || !std::filesystem::exists(settings_path(), ec)) return std::nullopt;
    auto text = platform::read_file(settings_path());
    if (!text) return "en";
    auto ini = parse_ini(*text, kSettingsDialect);
    if (!ini) return "en";
    auto code = ini->get("opste", "jezik");
    if (!code) return std::nullopt;
    return is_known_lang(*code) ? *code : "en";
}

}  // namespace

std::string load_settings_language() { return saved_language().value_or("en"); }

std::string language_from_locale(const char* lc_all, const char* lc_messages, const char* lang) {
    std::string_view value;
    // The first variable that is set and not empty decides alone: LC_ALL "fr_FR" with LANG "sr_RS"
    // gives "en".
    for (const char* v : {lc_all, lc_messages, lang}) {
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (value.starts_with("sr")) return "sr";
    if (value.starts_with("de")) return "de";
    return "en";
}

std::string start_language(bool remember) {
    if (auto saved = saved_language()) return *saved;
    std::string code = language_from_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    // A failed write does not change the language returned. Without remember, nothing is stored
    // and the next start looks at the locale again.
    if (remember) store_settings_language(code);
    return code;
}

void save_settings_language(const std::string& lang_code) { store_settings_language(lang_code); }

bool store_settings_language(const std::string& lang_code, std::string* error) {
    IniFile ini;
    // The existing file is read first so that its other entries survive the rewrite.
    if (auto text = platform::read_file(settings_path())) {
        if (auto parsed = parse_ini(*text, kSettingsDialect)) ini = std::move(*parsed);
    }
    ini.set("opste", "jezik", lang_code);
    std::string why = "no folder for the settings";
    // With no settings path the write is not tried, and the preset reason is reported.
    if (settings_path().empty() || !platform::write_file_atomic(settings_path(), write_ini(ini), &why)) {
        std::cout << "[i18n] Greška pri čuvanju settings.ini: " << why << std::endl;
        if (error) *error = why;
        return false;
    }
    return true;
}
