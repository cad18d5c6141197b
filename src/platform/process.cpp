#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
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

// What a child needs between fork and exec, all prepared beforehand: the
// child of a threaded program may only make plain system calls.
constexpr int kDevNull = -2;
constexpr int kInherit = -1;
struct LaunchPlan {
    const char* exe = nullptr;
    char** argv = nullptr;
    char** envp = nullptr;
    int fd[3] = {kInherit, kInherit, kInherit};  // a descriptor for 0/1/2, kDevNull or kInherit
    const char* cwd = nullptr;
    int nice = 0;
};

[[noreturn]] void child_fail(int report_fd, int err) {
    while (::write(report_fd, &err, sizeof err) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// Runs in the child between fork and exec.
[[noreturn]] void child_main(const LaunchPlan& plan, pid_t editor, int report_fd) {
    // A child never outlives the editor: when the editor ends, however it
    // ends, the kernel kills it (its output would land in a folder the next
    // start removes). The signal follows the thread that forked, which is the
    // launcher thread that lives as long as the editor.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_fail(report_fd, errno);
    if (::getppid() != editor) ::_exit(127);  // the editor ended before the line above
    for (int i = 0; i < 3; ++i) {
        if (plan.fd[i] >= 0) {
            if (::dup2(plan.fd[i], i) < 0) child_fail(report_fd, errno);
        } else if (plan.fd[i] == kDevNull) {
            int fd = ::open("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);
            if (fd < 0) child_fail(report_fd, errno);
            if (fd != i) {
                if (::dup2(fd, i) < 0) child_fail(report_fd, errno);
                ::close(fd);
            }
        }
    }
    if (plan.cwd && ::chdir(plan.cwd) != 0) child_fail(report_fd, errno);
    // A lower priority is a courtesy: a failure leaves the child as it is.
    if (plan.nice != 0) ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + plan.nice);
    // The editor ignores SIGPIPE and the launcher blocks every signal; the
    // program gets the defaults.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.exe, plan.argv, plan.envp);
    child_fail(report_fd, errno);
}

// Forks and execs; the pid, or -1 with the reason in *err (also when exec
// failed: the child reports its errno through a pipe that exec closes).
pid_t fork_exec(const LaunchPlan& plan, int* err) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *err = errno;
        return -1;
    }
    pid_t editor = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        child_main(plan, editor, report[1]);
    }
    int fork_err = errno;
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        *err = fork_err;
        return -1;
    }
    int child_err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &child_err, sizeof child_err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof child_err)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        *err = child_err;
        return -1;
    }
    return pid;
}

// Every child is forked on one thread that lives as long as the editor, so
// that the parent-death signal fires when the editor ends, not when the
// (possibly short-lived) thread that asked for the child does.
class Launcher {
public:
    static Launcher& instance() {
        // Never destroyed: the thread may still wait on it during exit.
        static Launcher* self = new Launcher();
        return *self;
    }

    pid_t launch(const LaunchPlan& plan, int* err) {
        if (!running_) return fork_exec(plan, err);
        Request req{&plan};
        std::unique_lock lock(mu_);
        queue_.push_back(&req);
        cv_.notify_all();
        cv_.wait(lock, [&] { return req.done; });
        *err = req.err;
        return req.pid;
    }

private:
    struct Request {
        const LaunchPlan* plan;
        pid_t pid = -1;
        int err = 0;
        bool done = false;
    };

    Launcher() {
        try {
            std::thread([this] { loop(); }).detach();
            running_ = true;
        } catch (const std::exception&) {
            running_ = false;  // fork on the caller's thread instead
        }
    }

    void loop() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
        std::unique_lock lock(mu_);
        for (;;) {
            cv_.wait(lock, [&] { return !queue_.empty(); });
            Request* req = queue_.front();
            queue_.pop_front();
            lock.unlock();
            int err = 0;
            pid_t pid = fork_exec(*req->plan, &err);
            lock.lock();
            req->pid = pid;
            req->err = err;
            req->done = true;
            cv_.notify_all();
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Request*> queue_;
    bool running_ = false;
};

pid_t launch(const LaunchPlan& plan, int* err) { return Launcher::instance().launch(plan, err); }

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

    LaunchPlan plan;
    plan.exe = exe->c_str();
    for (int i = 0; i < 3; ++i) {
        int given = i == 0 ? in_fd : (i == 1 ? out_fd : -1);
        if (given >= 0) {
            plan.fd[i] = given;
        } else if (modes[i] == Stdio::pipe) {
            plan.fd[i] = child_ends[i];
        } else if (modes[i] == Stdio::null) {
            plan.fd[i] = kDevNull;
        }
    }
    if (!options.cwd.empty()) plan.cwd = options.cwd.c_str();
    plan.nice = options.nice;

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    plan.argv = args.data();
    std::vector<std::string> env_store;
    std::vector<char*> envp;
    plan.envp = environ;
    if (!options.env.empty()) {
        env_store = build_env(options.env);
        for (auto& e : env_store) envp.push_back(e.data());
        envp.push_back(nullptr);
        plan.envp = envp.data();
    }

    int rc = 0;
    pid_t pid = launch(plan, &rc);
    for (int i = 0; i < 3; ++i) close_fd(child_ends[i]);
    if (pid <= 0) {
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
