#pragma once
// Undo backups of the working copy. The working copy is only ever replaced by
// a rename, never written in place, so a hard link to it keeps its current
// content for as long as the link lives: a snapshot costs nothing whatever the
// file size, and restoring one is a single rename.
#include <filesystem>
#include <string>

namespace editing {

// Makes `backup` (which must not exist) hold the content of `working`: a hard
// link, or a copy keeping the file times where linking is not possible.
bool make_backup(const std::filesystem::path& working, const std::filesystem::path& backup,
                 std::string* error = nullptr);

// Puts `backup` in place of `working` in one step; the backup name is gone
// afterwards. Works also when both names already are links to the same file.
bool restore_backup(const std::filesystem::path& backup, const std::filesystem::path& working,
                    std::string* error = nullptr);

}  // namespace editing
