#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/files.hpp"

extern char** environ;

namespace platform {

namespace {

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool is_executable_file(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A pipe whose ends never land on 0, 1 or 2: dup2 onto the same number would
// be a no-op that keeps O_CLOEXEC and the child would lose the stream.
bool make_pipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (fds[i] < 3) {
            int moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
            if (moved < 0) {
                ::close(fds[0]);
                ::close(fds[1]);
                return false;
            }
            ::close(fds[i]);
            fds[i] = moved;
        }
    }
    return true;
}

// A GUI program must not die because a child closed a pipe we write to.
void ignore_sigpipe_once() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

std::vector<std::string> build_env(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool overridden = false;
        for (const auto& [name, value] : extra) {
            if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') {
                overridden = true;
                break;
            }
        }
        if (!overridden) env.emplace_back(entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

}  // namespace

std::optional<std::filesystem::path> find_executable(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (is_executable_file(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path_env = std::getenv("PATH");
    std::string search = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= search.size()) {
        size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string dir = search.substr(start, end - start);
        if (dir.empty()) dir = ".";  // an empty entry means the current folder
        std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (is_executable_file(candidate)) {
            std::error_code ec;
            auto abs = std::filesystem::absolute(candidate, ec);
            return ec ? candidate : abs;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Starts one child. `in_fd` / `out_fd` >= 0 replace the options for stdin /
// stdout with that descriptor (the pipeline's shared pipe).
static bool spawn_impl(const std::vector<std::string>& argv, const SpawnOptions& options,
                                                int in_fd, int out_fd, std::string* error,
                       int (&parent_fds)[3], pid_t& pid_out) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    for (int i = 0; i < 3; ++i) parent_fds[i] = -1;
    if (argv.empty()) return fail("no program given");
    ignore_sigpipe_once();
    auto exe = find_executable(argv[0]);
    if (!exe) return fail(argv[0] + ": " + errno_text(ENOENT));

    Stdio modes[3] = {options.in, options.out, options.err};
    int child_ends[3] = {-1, -1, -1};
    auto cleanup = [&] {
        for (int i = 0; i < 3; ++i) {
            close_fd(child_ends[i]);
            close_fd(parent_fds[i]);
        }
    };
    for (int i = 0; i < 3; ++i) {
        if ((i == 0 && in_fd >= 0) || (i == 1 && out_fd >= 0)) continue;
        if (modes[i] != Stdio::pipe) continue;
        int p[2];
        if (!make_pipe(p)) {
            int e = errno;
            cleanup();
            return fail("pipe: " + errno_text(e));
        }
        // stdin: the child reads p[0], we write p[1]; stdout/stderr the reverse.
        child_ends[i] = i == 0 ? p[0] : p[1];
        parent_fds[i] = i == 0 ? p[1] : p[0];
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int i = 0; i < 3; ++i) {
        int given = i == 0 ? in_fd : (i == 1 ? out_fd : -1);
        if (given >= 0) {
            posix_spawn_file_actions_adddup2(&fa, given, i);
        } else if (modes[i] == Stdio::pipe) {
            posix_spawn_file_actions_adddup2(&fa, child_ends[i], i);
        } else if (modes[i] == Stdio::null) {
            posix_spawn_file_actions_addopen(&fa, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
        }
    }
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.cwd.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_store;
    std::vector<char*> envp;
    char** env_ptr = environ;
    if (!options.env.empty()) {
        env_store = build_env(options.env);
        for (auto& e : env_store) envp.push_back(e.data());
        envp.push_back(nullptr);
        env_ptr = envp.data();
    }

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, exe->c_str(), &fa, &attr, args.data(), env_ptr);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    for (int i = 0; i < 3; ++i) close_fd(child_ends[i]);
    if (rc != 0) {
        cleanup();
        return fail(exe->string() + ": " + errno_text(rc));
    }
    pid_out = pid;
    return true;
}

struct ChildProcessFactory {
    static std::shared_ptr<ChildProcess> make(pid_t pid, const int (&fds)[3]) {
        std::shared_ptr<ChildProcess> p(new ChildProcess());
        p->pid_ = pid;
        for (int i = 0; i < 3; ++i) p->fds_[i] = fds[i];
        return p;
    }
};

std::shared_ptr<ChildProcess> ChildProcess::spawn(const std::vector<std::string>& argv, const SpawnOptions& options,
                                                  std::string* error) {
    int fds[3];
    pid_t pid = -1;
    if (!spawn_impl(argv, options, -1, -1, error, fds, pid)) return nullptr;
    return ChildProcessFactory::make(pid, fds);
}

ChildProcess::~ChildProcess() {
    for (int& fd : fds_) close_fd(fd);
    std::lock_guard lock(mu_);
    if (reaped_ || pid_ <= 0) return;
    if (reap_locked(false)) return;
    // Still running: reap it whenever it ends, without blocking anyone.
    pid_t pid = pid_;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

int ChildProcess::fd(Stream s) const {
    std::lock_guard lock(mu_);
    return fds_[static_cast<int>(s)];
}

void ChildProcess::close(Stream s) {
    std::lock_guard lock(mu_);
    close_fd(fds_[static_cast<int>(s)]);
}

std::optional<std::string> ChildProcess::read_some(Stream s, size_t max) {
    int fd = this->fd(s);
    if (fd < 0 || s == Stream::in) return std::string();
    std::string buf(max, '\0');
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), max);
        if (n >= 0) {
            buf.resize(static_cast<size_t>(n));
            return buf;
        }
        if (errno != EINTR) return std::nullopt;
    }
}

bool ChildProcess::read_to_end(std::string* out, std::string* err, std::optional<std::chrono::milliseconds> timeout) {
    using clock = std::chrono::steady_clock;
    auto deadline = timeout ? std::optional(clock::now() + *timeout) : std::nullopt;
    int fds[2] = {fd(Stream::out), fd(Stream::err)};
    std::string* sinks[2] = {out, err};
    char buf[65536];
    for (;;) {
        pollfd pfds[2];
        int n = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (fds[i] >= 0) {
                pfds[n] = {fds[i], POLLIN, 0};
                which[n++] = i;
            }
        }
        if (n == 0) return true;
        int wait_ms = -1;
        if (deadline) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - clock::now()).count();
            if (left <= 0) return false;
            wait_ms = static_cast<int>(std::min<long long>(left, 1 << 30));
        }
        int r = ::poll(pfds, static_cast<nfds_t>(n), wait_ms);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return false;  // timed out
        for (int k = 0; k < n; ++k) {
            int i = which[k];
            if (pfds[k].revents & POLLNVAL) {  // closed under us: nothing more to read
                fds[i] = -1;
                continue;
            }
            if (!(pfds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = ::read(fds[i], buf, sizeof buf);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            if (got == 0) {
                close(i == 0 ? Stream::out : Stream::err);
                fds[i] = -1;
            } else if (sinks[i]) {
                sinks[i]->append(buf, static_cast<size_t>(got));
            }
        }
    }
}

bool ChildProcess::write_stdin(std::string_view data) {
    int fd = this->fd(Stream::in);
    if (fd < 0) return false;
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reaps the child if it has ended (or waits for it with `block`). Called with
// the lock held, so kill() never signals a pid that has been reaped.
bool ChildProcess::reap_locked(bool block) {
    if (reaped_) return true;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            code_ = exit_code_of(status);
            return true;
        }
        if (r == 0) return false;
        if (errno == EINTR) continue;
        // ECHILD: someone else reaped it; it has ended all the same.
        reaped_ = true;
        code_ = -1;
        return true;
    }
}

int ChildProcess::wait() {
    {
        std::lock_guard lock(mu_);
        if (reaped_) return code_;
    }
    // Wait without reaping, outside the lock, so kill() stays possible.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mu_);
    reap_locked(true);
    return code_;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + timeout;
    auto step = std::chrono::milliseconds(1);
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (reap_locked(false)) return code_;
        }
        auto now = clock::now();
        if (now >= deadline) return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(step, left));
        step = std::min(step * 2, std::chrono::milliseconds(20));
    }
}

std::optional<int> ChildProcess::poll() {
    std::lock_guard lock(mu_);
    if (reap_locked(false)) return code_;
    return std::nullopt;
}

std::optional<int> ChildProcess::exit_code() const {
    std::lock_guard lock(mu_);
    if (reaped_) return code_;
    return std::nullopt;
}

bool ChildProcess::kill(int sig) {
    std::lock_guard lock(mu_);
    if (reaped_ || pid_ <= 0) return false;
    return ::kill(pid_, sig) == 0;
}

ProcessPair spawn_pipeline(const std::vector<std::string>& producer_argv, const SpawnOptions& producer_options,
                           const std::vector<std::string>& consumer_argv, const SpawnOptions& consumer_options,
                           std::string* error) {
    int p[2];
    if (!make_pipe(p)) {
        if (error) *error = "pipe: " + errno_text(errno);
        return {};
    }
    int fds1[3], fds2[3];
    pid_t pid1 = -1, pid2 = -1;
    if (!spawn_impl(producer_argv, producer_options, -1, p[1], error, fds1, pid1)) {
        ::close(p[0]);
        ::close(p[1]);
        return {};
    }
    auto producer = ChildProcessFactory::make(pid1, fds1);
    bool started = spawn_impl(consumer_argv, consumer_options, p[0], -1, error, fds2, pid2);
    // The children hold their own copies; ours would keep the stream open.
    ::close(p[0]);
    ::close(p[1]);
    if (!started) {
        producer->kill();
        producer->wait();
        return {};
    }
    return {producer, ChildProcessFactory::make(pid2, fds2)};
}

RunResult run_capture(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> timeout,
                      const std::vector<std::pair<std::string, std::string>>& env) {
    RunResult result;
    SpawnOptions opts;
    opts.out = Stdio::pipe;
    opts.err = Stdio::pipe;
    opts.env = env;
    auto child = ChildProcess::spawn(argv, opts, &result.error);
    if (!child) return result;
    result.started = true;
    auto start = std::chrono::steady_clock::now();
    bool complete = child->read_to_end(&result.out, &result.err, timeout);
    std::optional<int> code;
    if (complete) {
        if (timeout) {
            auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            code = child->wait_for(used < *timeout ? *timeout - used : std::chrono::milliseconds(0));
        } else {
            code = child->wait();
        }
    }
    if (!code) {
        result.timed_out = true;
        child->kill();
        result.exit_code = child->wait();
        return result;
    }
    result.exit_code = *code;
    return result;
}

}  // namespace platform
