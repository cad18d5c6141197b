#pragma once
// The language of the first start and a save of the chosen language that
// reports its failure.
#include <string>

// Writes the language into settings.ini, keeping the rest. On failure prints
// "[i18n] Greška pri čuvanju settings.ini: …" and returns false with the
// reason in *error.
bool store_settings_language(const std::string& lang_code, std::string* error = nullptr);

// The language a locale asks for, from the values of LC_ALL, LC_MESSAGES and
// LANG (the first one set and not empty decides): "sr…" Serbian, "de…"
// German, anything else English.
std::string language_from_locale(const char* lc_all, const char* lc_messages, const char* lang);

// The language to start in: settings.ini's. At the first start (no
// settings.ini, or no language in it) the locale's, which `remember` writes
// to settings.ini as an installer would, so that every later choice is kept.
std::string start_language(bool remember);
