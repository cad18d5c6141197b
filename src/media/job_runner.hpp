#pragma once
// FFmpeg jobs: run_ffmpeg starts ffmpeg with an argument list on a worker
// thread of its own and returns at once. The worker turns the tool's error
// output into progress reports and log lines and finally hands the exit code
// and the whole error output to on_done. Every callback runs on the GUI
// thread, in the order the job posted it; on_done comes last and exactly once.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using FfmpegDone = std::function<void(int rc, const std::string& err)>;
using FfmpegLog = std::function<void(const std::string& line)>;
using FfmpegProgress = std::function<void(double processed, std::optional<double> duration)>;

// args: the arguments without the executable.
// on_done(rc, err): rc 0 success, the tool's exit code on failure (128 + the
//   signal when a signal ended it), -1 when ffmpeg was not found, could not
//   start or its end was not seen; err the whole error output (UTF-8, invalid
//   bytes replaced by U+FFFD) or a message.
// log_cb: the command line ("FFmpeg: " + arguments), progress lines ("  Obrađeno:
//   …", only without progress_cb) and the last two message lines of the output.
// duration: the expected output length in seconds, handed to progress_cb.
// progress_cb(processed, duration): at most once per 0.5 s of media time.
// owner: when given, every call of this job is dropped once the owner has
//   expired (a MainFrame passes alive_token(), so no callback ever runs on a
//   destroyed window; on_done is then not called at all). Without an owner
//   the calls always run.
void run_ffmpeg(std::vector<std::string> args, FfmpegDone on_done, FfmpegLog log_cb = {},
                std::optional<double> duration = std::nullopt, FfmpegProgress progress_cb = {},
                std::weak_ptr<void> owner = {});

// A job that can be watched line by line and stopped alone. on_line gets
// every line of the error output (with its CR or LF) on the job's own
// thread, as it arrives, so a long output is read where it does not hold
// up the window; it posts what the window needs. on_done as above (on the
// GUI thread, honouring `owner`), but without the whole output: the lines
// were already handed over. Returns the job's number for kill_ffmpeg_job.
using FfmpegLine = std::function<void(const std::string& line)>;
using FfmpegJobId = unsigned long;
FfmpegJobId run_ffmpeg_watched(std::vector<std::string> args, FfmpegLine on_line, FfmpegDone on_done,
                               std::weak_ptr<void> owner = {});

// Kills the ffmpeg of that one job (if it still runs; one not yet started
// never starts and its on_done gets 128 + SIGKILL). Others are not touched.
void kill_ffmpeg_job(FfmpegJobId id);

// Kills every ffmpeg that a job of this editor started and that still runs;
// a job asked for earlier whose process has not started yet never starts
// (its on_done gets 128 + SIGKILL). Nothing else is touched. Failures are
// ignored.
void kill_ffmpeg_jobs();

// How many jobs are running or about to start (tests).
size_t running_ffmpeg_jobs();

// How long a job waits for ffmpeg to exit after its error output ended
// (an hour; tests shorten it). When it runs out the process is killed and
// on_done gets -1.
void set_job_exit_wait(std::chrono::milliseconds wait);

// ---- pure parts of the runner --------------------------------------------

// The seconds of the first "time=H:M:S[.f]" in a line, or no value (also for
// "time=N/A").
std::optional<double> parse_time_status(std::string_view line);

// The 0.5-second step in media time: feed() gives the value to report, or none.
class ProgressStep {
public:
    std::optional<double> feed(double processed);

private:
    double last_ = 0.0;
};

// "Obrađeno: {0} / {1} ({2}%)" or "Obrađeno: {0}" (translated), with two blanks before.
std::string processed_line(double processed, std::optional<double> duration);

// Splits bytes into lines at LF and at CR (ffmpeg ends status lines with CR).
// Feed chunks as they arrive; take() returns the complete lines so far.
class LineSplitter {
public:
    void feed(std::string_view bytes);
    // The rest after the last line end (end of output).
    std::optional<std::string> finish();
    std::vector<std::string> take();

private:
    std::string partial_;
    std::vector<std::string> lines_;
};

// UTF-8 with each invalid byte sequence replaced by U+FFFD.
std::string utf8_sanitize(std::string_view bytes);

// The last two lines of the output that are not blank and hold none of
// "time=", "frame=", "speed=", each trimmed and preceded by two blanks.
std::vector<std::string> last_message_lines(const std::string& output);
