#pragma once
// Helpers of the media engine tests: a controlled search path and
// FFMPEG_PATH, and stand-in executables written as small shell scripts.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace media_testing {

// Sets PATH and FFMPEG_PATH for one test and restores them afterwards.
class EnvGuard {
public:
    EnvGuard() : path_(get("PATH")), ffmpeg_path_(get("FFMPEG_PATH")) {}
    ~EnvGuard() {
        put("PATH", path_);
        put("FFMPEG_PATH", ffmpeg_path_);
    }
    void set_path(const std::string& v) { put("PATH", v); }
    void set_ffmpeg_path(std::optional<std::string> v) { put("FFMPEG_PATH", v); }
    // The search path with `dir` put in front (sh, cat and friends stay reachable).
    void prepend_path(const std::filesystem::path& dir) { put("PATH", dir.string() + ":" + path_.value_or("")); }
    const std::optional<std::string>& original_path() const { return path_; }

private:
    static std::optional<std::string> get(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> path_, ffmpeg_path_;
};

// Writes an executable shell script at `path` (folders made as needed).
inline std::filesystem::path stand_in(const std::filesystem::path& path, const std::string& body = "exit 0\n") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
}

}  // namespace media_testing
