#pragma once
// The display language and the translation catalogue. Every interface text is
// written in Serbian and passed through t(); English and German come from
// lang/{code}.ini beside the executable or in the installed data folder
// (platform::data_dir); settings.ini lives in platform::config_dir.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> JEZICI{{
    {"sr", "Srpski"}, {"en", "English"}, {"de", "Deutsch"}}};
inline constexpr std::string_view APP_NAME_BASE = "Kelvora";
// Stands for "=" inside catalogue keys.
inline constexpr std::string_view EQ_PLACEHOLDER = "\xEE\x80\x80";  // U+E000

// Safe to call from any thread: the catalogue is replaced as a whole.
std::string t(std::string_view text);
std::string get_app_name();
std::string current_lang();
std::optional<std::string> help_text_override();

void load_language(const std::string& lang_code);
std::string load_settings_language();
void save_settings_language(const std::string& lang_code);

std::filesystem::path lang_dir();
std::filesystem::path settings_path();

// Catalogue escaping: U+E000 → "=", "\n" → line break, "\\" → backslash.
std::string unescape_catalogue(std::string_view s);
