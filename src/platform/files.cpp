#include "platform/files.hpp"

#include "i18n/catalogue.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <pwd.h>
#include <sys/ioctl.h>
#include <thread>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {
std::mutex g_dir_mutex;
fs::path g_program_dir;

fs::path exe_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

// Fresh sibling of `dest` made with O_EXCL; returns its fd.
int open_sibling(const fs::path& dest, fs::path& tmp, mode_t mode, std::string* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = dest;
        tmp += ".kv" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".part";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            if (error) *error = errno_text(errno);
            return -1;
        }
    }
    if (error) *error = errno_text(EEXIST);
    return -1;
}

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

mode_t dest_mode(const fs::path& dest) {
    struct stat st{};
    if (::stat(dest.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool copy_fd(int in, int out, CopyWays& ways) {
    char buf[1 << 16];
    for (;;) {
        if (ways.step && (errno = ways.step(ways.copied, ways.total)) != 0) return false;
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return true;
        if (!write_all(out, buf, static_cast<size_t>(r))) return false;
        ways.copied += static_cast<std::uint64_t>(r);
    }
}

// The kernel copies without the data passing through this process; where
// it cannot (another file system on an old kernel, a file system without
// support), the plain loop goes on from where it stopped.
bool copy_range_fd(int in, int out, CopyWays& ways, bool& unsupported) {
    constexpr size_t chunk = size_t{8} << 20;
    for (;;) {
        if (ways.step && (errno = ways.step(ways.copied, ways.total)) != 0) return false;
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) unsupported = true;
            return false;
        }
        if (n == 0) return true;
        ways.copied += static_cast<std::uint64_t>(n);
    }
}

bool copy_contents(int in, int out, CopyWays& ways) {
    ways.used = CopyWay::reflink;
    if (ways.reflink) {
        if (ways.step && (errno = ways.step(0, ways.total)) != 0) return false;
        // A clone shares the blocks until either file changes: instant.
        if (::ioctl(out, FICLONE, in) == 0) {
            ways.copied = ways.total;
            return true;
        }
    }
    if (ways.copy_range) {
        ways.used = CopyWay::copy_range;
        bool unsupported = false;
        if (copy_range_fd(in, out, ways, unsupported)) return true;
        if (!unsupported) return false;
    }
    ways.used = CopyWay::read_write;
    return copy_fd(in, out, ways);
}

// Copies a regular file only: a named pipe or a device would block the
// reader or never end. O_NONBLOCK keeps the open itself from waiting.
bool copy_into_fd(const fs::path& src, int out, std::string* error, int* err_code = nullptr,
                  CopyWays* ways = nullptr) {
    auto fail = [&](int err) {
        if (error) *error = errno_text(err);
        if (err_code) *err_code = err;
        return false;
    };
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return fail(errno);
    struct stat st{};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(in);
        return fail(err);
    }
    CopyWays plain;
    CopyWays& w = ways ? *ways : plain;
    w.total = static_cast<std::uint64_t>(st.st_size);
    w.copied = 0;
    bool ok = copy_contents(in, out, w);
    int err = errno;
    if (ok && w.step && (err = w.step(w.copied, w.total)) != 0) ok = false;
    ::close(in);
    if (!ok) return fail(err);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    return true;
}

}  // namespace

fs::path program_dir() {
    std::lock_guard lock(g_dir_mutex);
    if (g_program_dir.empty()) g_program_dir = exe_dir();
    return g_program_dir;
}

void set_program_dir(const fs::path& dir) {
    std::lock_guard lock(g_dir_mutex);
    g_program_dir = dir;
}

namespace {
// An installed program has its catalogues in {prefix}/share/kelvora and none
// beside the executable; a build tree or an unpacked copy is self-contained.
bool is_portable(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir / "lang", ec)) return true;
    return !fs::is_directory(dir.parent_path() / "share" / "kelvora" / "lang", ec);
}
}  // namespace

namespace {
// The home folder of the account (HOME may be missing: root run by a script).
std::optional<fs::path> account_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return std::nullopt;
    if (!found->pw_dir || found->pw_dir[0] != '/' || std::string_view(found->pw_dir) == "/") return std::nullopt;
    return fs::path(found->pw_dir);
}
}  // namespace

// Without XDG_CONFIG_HOME and HOME the account's home folder is taken; with
// no folder at all the path is empty and nothing can be saved.
fs::path config_dir() {
    fs::path dir = program_dir();
    if (is_portable(dir) && ::access(dir.c_str(), W_OK) == 0) return dir;
    // An installed program cannot write beside its executable.
    fs::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg == '/') base = xdg;
    else if (home && *home == '/') base = fs::path(home) / ".config";
    else if (auto account = account_home()) base = *account / ".config";
    // Never beside an installed executable (/usr/bin): no folder at all, and
    // the settings live for this run only.
    else return {};
    fs::path mine = base / "kelvora";
    std::error_code ec;
    fs::create_directories(mine, ec);
    return mine;
}

fs::path data_dir() {
    fs::path dir = program_dir();
    if (is_portable(dir)) return dir;
    // {prefix}/bin/kelvora reads {prefix}/share/kelvora.
    fs::path installed = dir.parent_path() / "share" / "kelvora";
    std::error_code ec;
    if (fs::is_directory(installed / "lang", ec)) return installed;
    return dir;
}

std::string errno_text(int err) {
    // The causes a user meets, in the interface language; the rest as the
    // system words them.
    switch (err) {
        case ENOENT: return t("datoteka ili fascikla ne postoji");
        case EACCES:
        case EPERM: return t("nema dozvole za pristup");
        case ENOSPC: return t("nema mesta na disku");
        case EDQUOT: return t("kvota na disku je popunjena");
        case ENAMETOOLONG: return t("naziv datoteke je predugačak");
        case EROFS: return t("disk je samo za čitanje");
        case EEXIST: return t("datoteka već postoji");
        case EIO: return t("greška pri čitanju ili pisanju na disku");
        case EISDIR: return t("to je fascikla, a ne datoteka");
        case ENOTDIR: return t("deo putanje nije fascikla");
        case EXDEV: return t("datoteke su na različitim diskovima");
        case EBUSY: return t("datoteka je zauzeta");
        case EMFILE:
        case ENFILE: return t("previše otvorenih datoteka");
        default: return std::strerror(err);
    }
}

std::string error_code_text(const std::error_code& ec) {
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return errno_text(ec.value());
    return ec.message();
}

std::optional<std::string> read_file(const fs::path& p, std::string* error) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno_text(errno);
        return std::nullopt;
    }
    std::string out;
    char buf[1 << 14];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errno_text(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (r == 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    return out;
}

bool write_file_atomic(const fs::path& dest, const std::string& content, std::string* error) {
    fs::path tmp;
    int fd = open_sibling(dest, tmp, dest_mode(dest), error);
    if (fd < 0) return false;
    bool ok = write_all(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), dest.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (error) *error = errno_text(err);
        return false;
    }
    // The rename itself survives a power cut only once the folder is synced.
    fs::path folder = dest.parent_path().empty() ? fs::path(".") : dest.parent_path();
    int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
}

bool write_scratch_file(const fs::path& dest, const std::string& content, std::string* error) {
    int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = errno_text(errno);
        return false;
    }
    bool ok = write_all(fd, content.data(), content.size());
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(dest.c_str());
        if (error) *error = errno_text(err);
    }
    return ok;
}

void remove_in_background(std::vector<fs::path> paths) {
    if (paths.empty()) return;
    std::thread([paths = std::move(paths)] {
        for (const auto& p : paths) remove_quietly(p);
    }).detach();
}

void remove_soon(const std::vector<fs::path>& paths) {
    constexpr off_t big = off_t{16} << 20;
    std::vector<fs::path> later;
    for (const auto& p : paths) {
        struct stat st{};
        if (!p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= big)
            later.push_back(p);
        else
            remove_quietly(p);
    }
    remove_in_background(std::move(later));
}

bool copy_file_replacing(const fs::path& src, const fs::path& dest, std::string* error, CopyWays* ways) {
    std::error_code ec;
    if (fs::exists(dest, ec) && fs::equivalent(src, dest, ec)) {
        if (error) *error = "source and destination are the same file";
        return false;
    }
    // Refuse early when the destination's folder cannot take a new file.
    fs::path tmp;
    int fd = open_sibling(dest, tmp, dest_mode(dest), error);
    if (fd < 0) return false;
    bool ok = copy_into_fd(src, fd, error, nullptr, ways);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        if (error) *error = errno_text(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (error) *error = errno_text(errno);
    }
    // A write-protected destination stays untouched, as the user expects.
    // (Mode bits are checked too: root may write anything, yet a file without
    // write bits is one the user marked read-only.)
    struct stat dst{};
    if (ok && ::stat(dest.c_str(), &dst) == 0 &&
        ((dst.st_mode & 0222) == 0 || ::access(dest.c_str(), W_OK) != 0)) {
        ok = false;
        if (error) *error = errno_text(EACCES);
    }
    if (ok && ::rename(tmp.c_str(), dest.c_str()) != 0) {
        ok = false;
        if (error) *error = errno_text(errno);
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool copy_file_keep_times(const fs::path& src, const fs::path& dest, std::string* error, int* err_code,
                          CopyWays* ways) {
    int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        int e = errno;
        if (error) *error = errno_text(e);
        if (err_code) *err_code = e;
        return false;
    }
    bool ok = copy_into_fd(src, fd, error, err_code, ways);
    // A full disk may show only when the data is flushed at close.
    if (::close(fd) != 0 && ok) {
        int e = errno;
        ok = false;
        if (error) *error = errno_text(e);
        if (err_code) *err_code = e;
    }
    if (!ok) ::unlink(dest.c_str());
    return ok;
}

void remove_quietly(const fs::path& p) {
    if (p.empty()) return;
    std::error_code ec;
    fs::remove(p, ec);
}

std::string path_ext(const std::string& path) { return std::filesystem::path(path).extension().string(); }

}  // namespace platform
