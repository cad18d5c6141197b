#pragma once
// The run's private temporary folder (mode 0700, made on first use in the
// system temporary directory). Every working copy, backup, job result, piece
// and list of this run lives in it; it goes away at exit.
#include <filesystem>
#include <string>

namespace platform {

// Empty when the folder cannot be made (nothing is then written anywhere else).
std::filesystem::path temp_dir();

// A fresh path inside temp_dir() that no file holds yet, ending in `suffix`
// (for example ".work.mp3" or ".bak.wav"). The file itself is not created.
// Empty without a private folder.
std::filesystem::path fresh_temp_path(const std::string& suffix);

// Removes the folders left by runs of this program whose process has ended.
// Folders of running instances and anything else are never touched.
void remove_stale_temp_dirs();

// Whether `p` lies inside this run's private folder or inside one of another
// run: such a place is emptied at that run's exit, so nothing meant to last
// may be written or remembered there.
bool is_temp_path(const std::filesystem::path& p);

// Removes the whole private folder (exit clean-up).
void remove_temp_dir();

// Tests: a different parent instead of the system temporary directory.
void set_temp_parent(const std::filesystem::path& parent);

}  // namespace platform
