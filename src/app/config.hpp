#pragma once
// kelvora.ini in the settings folder (platform::config_dir): FFmpeg path,
// theme, split folder and the markers of the file saved last.
#include <filesystem>

#include "i18n/ini.hpp"

std::filesystem::path config_path();

// Missing, unreadable or invalid file: an empty configuration.
IniFile ucitaj_config();

// Replaces the file with the whole of `cfg`, except the section "FFmpeg",
// which is written as the file holds it now (the path setting writes it
// directly). On failure prints "[config] Greška pri čuvanju: …" and returns false.
bool sacuvaj_config(const IniFile& cfg);

// The dialect of kelvora.ini ("=" or ":", keys without regard to case).
IniDialect config_dialect();
