/*
 * Locates ffmpeg, ffprobe and ffplay on disk and asks ffprobe for durations. The path stored in
 * the ini file comes first for ffmpeg; failing that, ffmpeg_path walks the candidates and stores
 * its find, so the next look-up is short. ffprobe_path builds on ffmpeg_path to prefer the two
 * tools from one directory, and ffprobe_duration builds on ffprobe_path. Failures come back as an
 * empty optional.
 */
#include "media/ffmpeg_tools.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/config.hpp"
#include "i18n/ini.hpp"
#include "media/probe_args.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;

namespace {

bool regular_file_at(const fs::path& p) {
    // With an error code the call does not throw; a path that cannot be examined counts as not
    // there.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool path_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(a, b - a + 1);
}

std::optional<std::string> env_ffmpeg_path() {
    const char* v = std::getenv("FFMPEG_PATH");
    // A variable that is set but empty counts as not set.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

}  // namespace

namespace media {

fs::path _ffmpeg_ini_path() { return config_path(); }

std::optional<std::string> _ffmpeg_read_ini() {
    fs::path ini = _ffmpeg_ini_path();
    if (!path_exists(ini)) return std::nullopt;
    auto text = platform::read_file(ini);
    if (!text) return std::nullopt;
    auto parsed = parse_ini(*text, config_dialect());
    if (!parsed) return std::nullopt;
    auto value = parsed->get("FFmpeg", "path");
    if (!value || value->empty() || !path_exists(*value)) return std::nullopt;
    return value;
}

void _ffmpeg_write_ini(const std::string& path) {
    IniFile ini;
    // The file is read and parsed first so that the other settings are still there when the whole
    // file is written again.
    if (auto text = platform::read_file(_ffmpeg_ini_path())) {
        if (auto parsed = parse_ini(*text, config_dialect())) ini = std::move(*parsed);
    }
    ini.add_section("FFmpeg");
    ini.set("FFmpeg", "path", path);
    platform::write_file_atomic(_ffmpeg_ini_path(), write_ini(ini));
}

std::vector<fs::path> _ffmpeg_kandidati(const std::string& ime) {
    fs::path dir = platform::program_dir();
    // These are only places to look: nothing here checks that the first three or the FFMPEG_PATH
    // entries exist, so callers test each one.
    std::vector<fs::path> c{dir / "ffmpeg" / "bin" / ime, dir / "ffmpeg" / ime, dir / ime};
    if (auto found = platform::find_executable(ime)) c.push_back(*found);
    if (auto env = env_ffmpeg_path()) {
        c.push_back(fs::path(*env) / ime);
        // FFMPEG_PATH may name ffmpeg itself; it must not pass for another tool.
        if (lower(fs::path(*env).filename().string()).find(lower(ime)) != std::string::npos) c.emplace_back(*env);
    }
    return c;
}

}  // namespace media

std::optional<std::string> ffmpeg_path() {
    if (auto stored = media::_ffmpeg_read_ini()) {
        // A stored path whose file name lacks "ffmpeg" is passed over, and the search below
        // replaces it if it finds one.
        if (lower(fs::path(*stored).filename().string()).find("ffmpeg") != std::string::npos) return stored;
    }
    for (const auto& c : media::_ffmpeg_kandidati("ffmpeg")) {
        if (regular_file_at(c)) {
            media::_ffmpeg_write_ini(c.string());
            return c.string();
        }
    }
    if (auto found = platform::find_executable("ffmpeg")) {
        media::_ffmpeg_write_ini(found->string());
        return found->string();
    }
    return std::nullopt;
}

std::optional<std::string> ffprobe_path() {
    if (auto ff = ffmpeg_path()) {
        // For /opt/ff/ffmpeg this is /opt/ff/ffprobe. It goes before the candidates so that both
        // tools come from the same build where possible.
        fs::path beside = fs::path(*ff).parent_path() / "ffprobe";
        if (regular_file_at(beside)) return beside.string();
    }
    for (const auto& c : media::_ffmpeg_kandidati("ffprobe")) {
        if (regular_file_at(c)) return c.string();
    }
    if (auto found = platform::find_executable("ffprobe")) return found->string();
    return std::nullopt;
}

std::optional<std::string> ffplay_path() {
    fs::path local = platform::program_dir() / "ffmpeg" / "bin" / "ffplay";
    if (path_exists(local)) return local.string();
    if (platform::find_executable("ffplay")) return std::string("ffplay");
    return std::nullopt;
}

std::optional<double> parse_probe_number(const std::string& text) {
    std::string s = trim(text);
    // from_chars takes no leading plus sign, so it is removed first.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty()) return std::nullopt;
    // from_chars ignores the locale (a decimal comma never sneaks in).
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be used up, so "12.5s" is refused; from_chars also reads "inf" and
    // "nan", which the last test turns away.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string path_arg(const std::string& path) {
    // A file name that starts with "-" would be read as an option.
    if (!path.empty() && path[0] == '-') return "./" + path;
    return path;
}

std::optional<double> ffprobe_duration(const std::string& filepath) {
    auto probe = ffprobe_path();
    if (!probe) return std::nullopt;
    auto r = platform::run_capture(media::duration_probe_args(*probe, filepath), std::chrono::seconds(15));
    // The exit code is not looked at: a probe that fails without printing a number is caught by
    // the parse.
    if (!r.started || r.timed_out) return std::nullopt;
    return parse_probe_number(r.out);
}
