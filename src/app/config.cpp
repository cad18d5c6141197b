/*
 * Finds, loads and saves the settings file. Loading and the re-read made during a save parse with
 * the same dialect, and a save builds a new IniFile from the caller's settings plus one section
 * taken from disk.
 */
#include "app/config.hpp"

#include <iostream>

#include "platform/files.hpp"

IniDialect config_dialect() { return IniDialect{true, true}; }

std::filesystem::path config_path() {
    auto dir = platform::config_dir();
    // An empty folder stays an empty path instead of becoming a bare relative file name;
    // sacuvaj_config tests for it.
    return dir.empty() ? dir : dir / "kelvora.ini";
}

IniFile ucitaj_config() {
    auto text = platform::read_file(config_path());
    if (!text) return IniFile{};
    auto ini = parse_ini(*text, config_dialect());
    return ini ? std::move(*ini) : IniFile{};
}

bool sacuvaj_config(const IniFile& cfg) {
    std::optional<IniFile> on_disk;
    if (auto text = platform::read_file(config_path())) on_disk = parse_ini(*text, config_dialect());

    IniFile out;
    auto copy_section = [&](const std::string& name, const IniFile::Entries& entries) {
        out.add_section(name);
        for (const auto& [k, v] : entries) out.set(name, k, v);
    };
    bool ffmpeg_written = false;
    for (const auto& [name, entries] : cfg.sections()) {
        if (name == "FFmpeg") {
            // With no such section on disk, or a file that fails to parse, the one in cfg is
            // dropped.
            if (on_disk && on_disk->section("FFmpeg")) copy_section(name, *on_disk->section("FFmpeg"));
            ffmpeg_written = true;
            continue;
        }
        copy_section(name, entries);
    }
    if (!ffmpeg_written && on_disk && on_disk->section("FFmpeg"))
        copy_section("FFmpeg", *on_disk->section("FFmpeg"));

    // Shown when the path is empty: the write is then skipped and cannot set its own text.
    std::string error = "no folder for the settings";
    if (config_path().empty() || !platform::write_file_atomic(config_path(), write_ini(out), &error)) {
        std::cout << "[config] Greška pri čuvanju: " << error << std::endl;
        return false;
    }
    return true;
}
