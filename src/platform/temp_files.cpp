#include "platform/temp_files.hpp"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <random>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {
std::mutex g_mutex;
fs::path g_dir;
fs::path g_parent;
std::atomic<unsigned long> g_counter{0};
const std::string kPrefix = "kelvora-";
const char* const kOwnerFile = "owner";

// The working copy and its undo snapshots must outlive a crash or a power
// cut (and not fill RAM): they live in the user's state folder, not in /tmp.
fs::path parent_dir() {
    if (!g_parent.empty()) return g_parent;
    fs::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') state = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/') state = fs::path(home) / ".local/state";
    if (!state.empty()) {
        fs::path dir = state / "kelvora" / "sessions";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (fs::is_directory(dir, ec)) {
            ::chmod((state / "kelvora").c_str(), 0700);
            ::chmod(dir.c_str(), 0700);
            return dir;
        }
    }
    const char* env = std::getenv("TMPDIR");
    if (env && *env) return env;
    return "/tmp";
}

std::string read_small(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The clock tick at which `pid` started, from /proc: with the boot id it
// tells a running owner from a later process that got the same number.
std::string start_ticks(pid_t pid) {
    std::string stat = read_small("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && (rest >> field); ++i)
        if (i == 22) return field;
    return {};
}

std::string boot_id() {
    std::string id = read_small("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

std::string owner_line(pid_t pid) { return std::to_string(pid) + " " + start_ticks(pid) + " " + boot_id() + "\n"; }

void write_owner(const fs::path& dir) {
    std::ofstream out(dir / kOwnerFile, std::ios::trunc);
    out << owner_line(getpid());
}

// "kelvora-{pid}-XXXXXX" → pid, or 0.
pid_t owner_pid(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0) return 0;
    size_t dash = name.find('-', kPrefix.size());
    if (dash == std::string::npos || dash + 7 != name.size()) return 0;
    std::string digits = name.substr(kPrefix.size(), dash - kPrefix.size());
    if (digits.empty() || digits.size() > 9) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return static_cast<pid_t>(std::stol(digits));
}
}  // namespace

void set_temp_parent(const fs::path& parent) {
    std::lock_guard lock(g_mutex);
    g_parent = parent;
    g_dir.clear();
}

fs::path temp_dir() {
    std::lock_guard lock(g_mutex);
    std::error_code ec;
    if (!g_dir.empty() && fs::is_directory(g_dir, ec)) return g_dir;
    std::string templ = (parent_dir() / (kPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    // No fallback into the shared folder itself: names there could be
    // guessed and taken over by anyone who can write it.
    if (char* made = ::mkdtemp(templ.data())) {
        g_dir = made;
        write_owner(g_dir);
    } else {
        g_dir.clear();
    }
    return g_dir;
}

fs::path fresh_temp_path(const std::string& suffix) {
    fs::path dir = temp_dir();
    // Without a private folder: a place below a device that no one can make
    // anything in, so every write there fails as any failed write does, and
    // nothing lands in the shared folder.
    if (dir.empty()) dir = "/dev/null/kelvora";
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    for (;;) {
        std::string name = "k" + std::to_string(++g_counter) + "_" + std::to_string(rng() % 1000000) + suffix;
        fs::path p = dir / name;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(p, ec))) return p;
    }
}

std::string fresh(const std::string& suffix) { return fresh_temp_path(suffix).string(); }

void remove_stale_temp_dirs() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent_dir(), ec)) {
        std::string name = entry.path().filename().string();
        pid_t pid = owner_pid(name);
        if (pid <= 0 || pid == getpid()) continue;
        struct stat st{};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (owner_running(entry.path())) continue;
        // Unsaved work of a run that ended is offered back before it goes.
        if (fs::exists(entry.path() / kSessionRecord, ec)) continue;
        fs::remove_all(entry.path(), ec);
    }
}

bool owner_running(const fs::path& dir) {
    pid_t pid = owner_pid(dir.filename().string());
    if (pid <= 0) return false;
    if (pid == getpid()) return true;
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    std::string recorded = read_small(dir / kOwnerFile);
    // Without its owner line (an older run) the process number decides alone.
    if (recorded.empty()) return true;
    return recorded == owner_line(pid);
}

fs::path sessions_parent() {
    std::lock_guard lock(g_mutex);
    return parent_dir();
}

bool adopt_temp_dir(const fs::path& dir) {
    std::lock_guard lock(g_mutex);
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    const fs::path parent = dir.parent_path();
    for (int attempt = 0; attempt < 20; ++attempt) {
        static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string suffix;
        for (int i = 0; i < 6; ++i) suffix += digits[rng() % (sizeof digits - 1)];
        fs::path target = parent / (kPrefix + std::to_string(getpid()) + "-" + suffix);
        // RENAME_NOREPLACE: a name another run holds is never taken over; a
        // folder another starting run adopted first is gone (ENOENT).
        if (::renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            std::error_code ec;
            if (!g_dir.empty() && g_dir != parent_dir() && g_dir != target) fs::remove_all(g_dir, ec);
            g_dir = target;
            write_owner(g_dir);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool is_temp_path(const fs::path& p) {
    if (p.empty()) return false;
    fs::path parent;
    {
        std::lock_guard lock(g_mutex);
        parent = parent_dir();
    }
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(p, ec), ec);
    if (ec) return false;
    fs::path base = fs::weakly_canonical(fs::absolute(parent, ec), ec);
    if (ec) return false;
    fs::path rel = full.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return false;
    return owner_pid(rel.begin()->string()) > 0;
}

void remove_temp_dir() {
    std::lock_guard lock(g_mutex);
    if (g_dir.empty()) return;
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    g_dir.clear();
}

}  // namespace platform
