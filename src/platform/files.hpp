#pragma once
// File helpers shared by every subsystem. Paths are native (UTF-8 on Debian).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The folder of the running executable; tests may point it elsewhere.
std::filesystem::path program_dir();
void set_program_dir(const std::filesystem::path& dir);

// Where kelvora.ini and settings.ini live: beside the executable when that
// folder holds the catalogues and can be written (a build tree, an unpacked
// copy), else $XDG_CONFIG_HOME/kelvora (~/.config/kelvora), made on demand.
std::filesystem::path config_dir();
// The folder that holds "lang": beside the executable, else the installed
// data folder {prefix}/share/kelvora.
std::filesystem::path data_dir();

std::optional<std::string> read_file(const std::filesystem::path& p, std::string* error = nullptr);

// Writes `content` to a fresh file in the destination's folder and renames it
// over `dest`, keeping the destination's permissions: a failure half-way never
// leaves a damaged file behind. Returns false with a reason in *error.
bool write_file_atomic(const std::filesystem::path& dest, const std::string& content,
                       std::string* error = nullptr);

// Copies `src` to a fresh file beside `dest` (keeping the source's time
// stamps and the destination's permissions when it exists) and renames it over
// `dest`. Copying a file onto itself fails. `ways` (see CopyWays below)
// reports the progress and may stop the copy.
struct CopyWays;
bool copy_file_replacing(const std::filesystem::path& src, const std::filesystem::path& dest,
                         std::string* error = nullptr, CopyWays* ways = nullptr);

enum class CopyWay { reflink, copy_range, read_write };

// How a copy is made and how far it got. By default the fastest way the
// file system offers: a reflink (shared blocks, instant), else
// copy_file_range, else reading and writing.
struct CopyWays {
    bool reflink = true;
    bool copy_range = true;
    // Called before every step (a clone, a chunk) and once after the last,
    // on the copying thread, with the bytes copied so far and the file's
    // size; a non-zero errno value stops the copy with that error (a
    // cancelled open, a test's fault).
    std::function<int(std::uint64_t copied, std::uint64_t total)> step;
    // Filled in by the copy.
    CopyWay used = CopyWay::reflink;
    std::uint64_t copied = 0;
    std::uint64_t total = 0;
};

// Copies the regular file `src` to `dest` (which must not exist yet) keeping
// its time stamps. On failure nothing is left at `dest`; *err_code gets the
// errno value (ENOSPC for a full disk, EINVAL for a source that is not a
// regular file).
bool copy_file_keep_times(const std::filesystem::path& src, const std::filesystem::path& dest,
                          std::string* error = nullptr, int* err_code = nullptr, CopyWays* ways = nullptr);

// Writes a short-lived file (a job's list) in one go, without waiting for
// the disk: it is read at once and deleted after, so a crash loses nothing.
bool write_scratch_file(const std::filesystem::path& dest, const std::string& content,
                        std::string* error = nullptr);

// Deletes a file; a failure is ignored.
void remove_quietly(const std::filesystem::path& p);

// Deletes files on a thread of its own: big backups take the file system a
// while to free, and the window must not wait for that.
void remove_in_background(std::vector<std::filesystem::path> paths);

// Deletes files; big ones (which take the file system a while to free) on a
// thread of its own, small ones at once, so that a small file is surely gone
// on return and the caller never waits for a big one.
void remove_soon(const std::vector<std::filesystem::path>& paths);

// The cause behind an errno value in the interface language (the common
// ones through the catalogue, the rest as the system words them).
std::string errno_text(int err);
std::string error_code_text(const std::error_code& ec);

// The extension of a path's file name with its dot, in its own letter case
// ("" without one).
std::string path_ext(const std::string& path);

}  // namespace platform
