#include "editing/backup_files.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"

namespace editing {

bool make_backup(const std::filesystem::path& working, const std::filesystem::path& backup,
                 std::string* error) {
    if (::link(working.c_str(), backup.c_str()) == 0) return true;
    int err = errno;
    // A missing source or an existing target will not be mended by copying.
    if (err == ENOENT || err == EEXIST) {
        if (error) *error = platform::errno_text(err);
        return false;
    }
    return platform::copy_file_keep_times(working, backup, error);
}

bool restore_backup(const std::filesystem::path& backup, const std::filesystem::path& working,
                    std::string* error) {
    struct stat b{}, w{};
    if (::stat(backup.c_str(), &b) != 0) {
        if (error) *error = platform::errno_text(errno);
        return false;
    }
    // rename() between two links of one file succeeds without removing either.
    if (::stat(working.c_str(), &w) == 0 && b.st_dev == w.st_dev && b.st_ino == w.st_ino) {
        ::unlink(backup.c_str());
        return true;
    }
    if (::rename(backup.c_str(), working.c_str()) != 0) {
        if (error) *error = platform::errno_text(errno);
        return false;
    }
    return true;
}

}  // namespace editing
