#pragma once
// Child processes: the FFmpeg tools and nothing else. A child is started with
// fork and exec and an argument vector (never through a shell, so no argument
// is ever interpreted); a bare program name is looked up on the search path.
// Each standard stream goes to /dev/null, to a pipe of ours, or stays the
// editor's own. Our pipe ends carry O_CLOEXEC, so no other child inherits them.
// Every child gets the parent-death signal (SIGKILL): when the editor ends,
// even killed, no ffmpeg goes on writing.
//
// Only processes started here are ever signalled, and only while they are not
// yet reaped: a pid is never reused under our hands (see kill()).
//
// Thread safety: one ChildProcess may be waited for on one thread and killed
// from another (the job runner waits on its worker thread while the GUI thread
// kills at exit). Reading one stream is for one thread at a time.
#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Where a standard stream of the child goes.
enum class Stdio {
    null,     // /dev/null
    pipe,     // a pipe whose other end the ChildProcess holds
    inherit,  // the editor's own stream
};

struct SpawnOptions {
    Stdio in = Stdio::null;
    Stdio out = Stdio::null;
    Stdio err = Stdio::null;
    // Extra environment variables (name, value) set for this child only, on
    // top of the editor's environment (for example SDL_AUDIODRIVER=dummy).
    std::vector<std::pair<std::string, std::string>> env;
    // Working directory of the child; empty keeps the editor's.
    std::filesystem::path cwd;
    // Added to the child's nice value: long media jobs yield the CPU to the
    // window and the screen reader, which must keep talking meanwhile (on an
    // otherwise idle machine the job runs as fast as before).
    int nice = 0;
};

// The full path of an executable named `name`: a name with a "/" is taken as
// it is (if it is an executable regular file); a bare name is searched in the
// folders of PATH in order. nullopt when there is none.
std::optional<std::filesystem::path> find_executable(const std::string& name);

class ChildProcess {
public:
    enum class Stream { in, out, err };

    // Starts argv[0] with the arguments argv[1..]. nullptr with a reason in
    // *error when the program is not found or cannot be started.
    static std::shared_ptr<ChildProcess> spawn(const std::vector<std::string>& argv,
                                               const SpawnOptions& options = {},
                                               std::string* error = nullptr);

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Closes our pipe ends. Does not kill; a child that still runs is reaped
    // in the background when it ends, so no zombie stays behind.
    ~ChildProcess();

    pid_t pid() const { return pid_; }

    // Our end of a piped stream, or -1 (not piped, or closed).
    int fd(Stream s) const;
    // Closes our end of a stream (closing stdin gives the child end of input).
    void close(Stream s);

    // Reads up to `max` bytes from the child's stdout or stderr, blocking
    // until some arrive. Returns the bytes; empty at end of stream (or when
    // the stream is not piped); nullopt on a read error.
    std::optional<std::string> read_some(Stream s, size_t max = 65536);
    // Reads stdout and stderr (those piped) to their end, or until `timeout`
    // runs out (nullopt: no limit). Returns false on time-out or read error;
    // what arrived so far is in *out / *err either way.
    bool read_to_end(std::string* out, std::string* err,
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Writes all of `data` to the child's stdin; false when the child has
    // closed it (no SIGPIPE reaches the editor).
    bool write_stdin(std::string_view data);

    // Waits for the child to end and returns its exit code: the code it
    // returned, or 128 + the signal number when a signal ended it.
    int wait();
    // The same with a time-out; nullopt when the child still runs by then.
    std::optional<int> wait_for(std::chrono::milliseconds timeout);
    // Non-blocking: the exit code if the child has ended, else nullopt.
    std::optional<int> poll();
    bool running() { return !poll().has_value(); }
    // The exit code once wait/wait_for/poll has seen the end.
    std::optional<int> exit_code() const;

    // Sends `sig` (SIGKILL unless told otherwise) if the child has not been
    // reaped yet; false when it has already ended or the signal failed.
    bool kill(int sig = SIGKILL);

private:
    ChildProcess() = default;
    bool reap_locked(bool block);

    pid_t pid_ = -1;
    int fds_[3] = {-1, -1, -1};
    mutable std::mutex mu_;
    bool reaped_ = false;
    int code_ = -1;
    friend struct ChildProcessFactory;
};

// Two children joined by one pipe: the producer's stdout feeds the
// consumer's stdin (the preview: ffmpeg … -f wav - into ffplay … -). Our
// copies of the pipe's ends are closed, so the consumer sees end of input as
// soon as the producer ends, and the producer gets a failed write as soon as
// the consumer ends. `producer_options.out` and `consumer_options.in` are
// ignored. On failure both are nullptr (a producer already started is killed
// and reaped) and *error says why.
struct ProcessPair {
    std::shared_ptr<ChildProcess> producer;
    std::shared_ptr<ChildProcess> consumer;
};
ProcessPair spawn_pipeline(const std::vector<std::string>& producer_argv, const SpawnOptions& producer_options,
                           const std::vector<std::string>& consumer_argv, const SpawnOptions& consumer_options,
                           std::string* error = nullptr);

// Runs a program to its end with stdin from /dev/null, capturing stdout and
// stderr. With a time-out the child is killed when it runs out.
struct RunResult {
    bool started = false;    // false: not found or could not start (see error)
    bool timed_out = false;  // killed because the time-out ran out
    int exit_code = -1;
    std::string out;
    std::string err;
    std::string error;  // why it did not start
};
RunResult run_capture(const std::vector<std::string>& argv,
                      std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                      const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace platform
