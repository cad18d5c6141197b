#include "platform/temp_files.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <random>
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

fs::path parent_dir() {
    if (!g_parent.empty()) return g_parent;
    const char* env = std::getenv("TMPDIR");
    if (env && *env) return env;
    return "/tmp";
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
    if (char* made = ::mkdtemp(templ.data())) g_dir = made;
    else g_dir.clear();
    return g_dir;
}

fs::path fresh_temp_path(const std::string& suffix) {
    fs::path dir = temp_dir();
    if (dir.empty()) return {};
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    for (;;) {
        std::string name = "k" + std::to_string(++g_counter) + "_" + std::to_string(rng() % 1000000) + suffix;
        fs::path p = dir / name;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(p, ec))) return p;
    }
}

void remove_stale_temp_dirs() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent_dir(), ec)) {
        std::string name = entry.path().filename().string();
        pid_t pid = owner_pid(name);
        if (pid <= 0 || pid == getpid()) continue;
        struct stat st{};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to judge)
        fs::remove_all(entry.path(), ec);
    }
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
