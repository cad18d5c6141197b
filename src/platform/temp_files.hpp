#pragma once
// The run's private folder (mode 0700, made on first use in
// $XDG_STATE_HOME/kelvora/sessions, the system temporary directory only when
// that cannot be made). Every working copy, backup, job result, piece and list
// of this run lives in it; it goes away at a normal exit, and stays when the
// run ends with unsaved changes so that the next start can offer them back.
#include <filesystem>
#include <string>

namespace platform {

// Empty when the folder cannot be made (nothing is then written anywhere else).
std::filesystem::path temp_dir();

// A fresh path inside temp_dir() that no file holds yet, ending in `suffix`
// (for example ".work.mp3" or ".bak.wav"). The file itself is not created.
// Without a private folder it lies below /dev/null, where nothing can be written.
std::filesystem::path fresh_temp_path(const std::string& suffix);
// The same path as the text an argument list takes.
std::string fresh(const std::string& suffix);

// Removes the folders left by runs of this program whose process has ended.
// Folders of running instances and anything else are never touched.
void remove_stale_temp_dirs();

// The file in a run's folder that records its document (see app/session_record).
inline constexpr const char* kSessionRecord = "session";

// Whether the run that made `dir` still runs: its process number, and the
// start time and boot recorded in the folder, match a living process.
bool owner_running(const std::filesystem::path& dir);

// The folder that holds every run's private folder.
std::filesystem::path sessions_parent();

// Makes `dir`, the folder of a run that has ended, this run's folder (renamed
// to this run's name; the folder this run had so far goes). False when
// another run took it first.
bool adopt_temp_dir(const std::filesystem::path& dir);

// Whether `p` lies inside this run's private folder or inside one of another
// run: such a place is emptied at that run's exit, so nothing meant to last
// may be written or remembered there.
bool is_temp_path(const std::filesystem::path& p);

// Removes the whole private folder (exit clean-up).
void remove_temp_dir();

// Tests: a different parent instead of the system temporary directory.
void set_temp_parent(const std::filesystem::path& parent);

}  // namespace platform
