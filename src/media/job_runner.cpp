/*
 * Runs FFmpeg in the background, one detached thread per job, and posts the results to the GUI.
 * start_job registers the request and starts the thread, which spawns the process and then stays
 * in run_job, reading the error output to its end and waiting for the exit. Progress passes from
 * LineSplitter through parse_time_status and ProgressStep to the callbacks; the line callback of a
 * watched job is instead called directly on the job's thread. The job lists, the pending count and
 * the kill epoch are shared with the kill functions and are touched only under g_jobs_mu.
 */
#include "media/job_runner.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"

namespace {

// Guards the job variables down to g_killed_early. It is held while a process is spawned, so the
// kill functions and running_ffmpeg_jobs may wait for a start in progress.
std::mutex g_jobs_mu;
std::vector<std::shared_ptr<platform::ChildProcess>> g_jobs;
// Jobs asked for whose process is not started yet, and how many times every
// job was killed: a job asked for before a kill never starts after it.
size_t g_pending = 0;
unsigned long g_kill_epoch = 0;
// The jobs that can be stopped alone: those running, and those asked for
// and killed before their process started.
unsigned long g_next_id = 0;
std::map<unsigned long, std::shared_ptr<platform::ChildProcess>> g_by_id;
std::set<unsigned long> g_waiting_ids, g_killed_early;

// Takes the process out of both registries together; left in one, it would still be counted or be
// killed after its end.
void unregister_job(const std::shared_ptr<platform::ChildProcess>& p) {
    std::lock_guard lock(g_jobs_mu);
    g_jobs.erase(std::remove(g_jobs.begin(), g_jobs.end(), p), g_jobs.end());
    std::erase_if(g_by_id, [&p](const auto& entry) { return entry.second == p; });
}

// How long the end of a process is awaited after its error output ended.
std::atomic<long long> g_exit_wait_ms{3600LL * 1000};

bool is_blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; });
}

std::string trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string_view::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n\v\f");
    return std::string(s.substr(a, b - a + 1));
}

// Reads "\d+" at `i`; false when there is no digit.
bool read_digits(std::string_view s, size_t& i, double& value) {
    size_t start = i;
    // A double takes a run of digits of any length without integer overflow.
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
    return i > start;
}

// A posting helper that honours the optional owner of a job.
struct Poster {
    bool has_owner;
    std::weak_ptr<void> owner;
    void operator()(std::function<void()> fn) const {
        if (has_owner)
            platform::post_to_gui(owner, std::move(fn));
        else
            platform::post_to_gui(std::move(fn));
    }
};

// Tells a pointer that never had an owner from one whose owner has died, which expired() cannot
// do. A job whose owner is gone must still be posted as an owned one.
bool is_empty_weak(const std::weak_ptr<void>& w) {
    std::weak_ptr<void> empty;
    return !w.owner_before(empty) && !empty.owner_before(w);
}

}  // namespace

// ---- pure parts ------------------------------------------------------------

std::optional<double> parse_time_status(std::string_view line) {
    size_t pos = 0;
    // A match that does not parse, such as "time=N/A", does not end the search: pos is already
    // past it, so a later "time=" on the line is tried.
    while ((pos = line.find("time=", pos)) != std::string_view::npos) {
        size_t i = pos + 5;
        pos += 5;
        double h = 0, m = 0, sec = 0, frac_digit = 0;
        if (!read_digits(line, i, h) || i >= line.size() || line[i] != ':') continue;
        ++i;
        if (!read_digits(line, i, m) || i >= line.size() || line[i] != ':') continue;
        ++i;
        size_t sec_start = i;
        if (!read_digits(line, i, frac_digit)) continue;
        size_t sec_end = i;
        // A dot counts only with a digit behind it: "time=00:01:02.50" gives 62.5, while
        // "time=00:01:02." gives 62.
        if (i + 1 < line.size() && line[i] == '.' && line[i + 1] >= '0' && line[i + 1] <= '9') {
            ++i;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
            sec_end = i;
        }
        // from_chars: exact and independent of the locale's decimal point.
        std::from_chars(line.data() + sec_start, line.data() + sec_end, sec);
        return h * 3600 + m * 60 + sec;
    }
    return std::nullopt;
}

// Lets a time through only when it is at least 0.5 s past the last one let through: after 10.0,
// 10.4 is dropped and 10.5 passes. last_ moves only with a reported time, so small steps add up,
// and a time that goes backwards is dropped.
std::optional<double> ProgressStep::feed(double processed) {
    if (processed - last_ >= 0.5) {
        last_ = processed;
        return processed;
    }
    return std::nullopt;
}

std::string processed_line(double processed, std::optional<double> duration) {
    if (duration && *duration > 0) {
        double pct = processed / *duration * 100.0;
        // The cap is tested before the cast, so a huge ratio never reaches the integer conversion.
        // Fractions are cut off: 59.9 of 60 s shows 99%.
        long long whole = pct >= 100.0 ? 100 : static_cast<long long>(std::max(0.0, pct));
        return "  " + fmt(t("Obrađeno: {0} / {1} ({2}%)"), seconds_to_hms(processed), seconds_to_hms(duration), whole);
    }
    return "  " + fmt(t("Obrađeno: {0}"), seconds_to_hms(processed));
}

// CR ends a line as well as LF, because FFmpeg rewrites its progress line with a bare CR. The
// break stays on the line, and "a\r\n" gives "a\r" and then "\n". Text without a break waits in
// partial_ for the next chunk, so a line may be spread over several reads.
void LineSplitter::feed(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\n' || c == '\r') {
            partial_.push_back(c);
            lines_.push_back(std::move(partial_));
            partial_.clear();
        } else {
            partial_.push_back(c);
        }
    }
}

// Meant for the end of the input: hands out the text that had no closing break, and a second call
// gives nothing.
std::optional<std::string> LineSplitter::finish() {
    if (partial_.empty()) return std::nullopt;
    std::string rest = std::move(partial_);
    partial_.clear();
    return rest;
}

std::vector<std::string> LineSplitter::take() {
    std::vector<std::string> out;
    // The swap empties lines_, so each line is handed out once; an unfinished line stays in
    // partial_.
    out.swap(lines_);
    return out;
}

std::string utf8_sanitize(std::string_view b) {
    static const char REPLACEMENT[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(b.size());
    size_t i = 0, n = b.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        size_t len = 0;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Well-formed sequences as Unicode defines them (no overlongs, no
        // surrogates, nothing above U+10FFFF); anything else is one U+FFFD
        // per maximal bad prefix.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only begin overlong forms, so they end in the last branch, as stray
        // continuation bytes do.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        size_t k = i + 1;
        bool ok = true;
        for (size_t j = 1; j < len; ++j, ++k) {
            if (k >= n) {
                ok = false;
                break;
            }
            unsigned char d = static_cast<unsigned char>(b[k]);
            // Only the second byte can have a narrowed range; the later ones take any continuation
            // byte.
            unsigned char l = j == 1 ? lo : 0x80, h = j == 1 ? hi : 0xBF;
            if (d < l || d > h) {
                ok = false;
                break;
            }
        }
        if (ok) {
            out.append(b.substr(i, len));
            i += len;
        } else {
            out += REPLACEMENT;
            // k stands on the byte that broke the sequence, and that byte is read again as a
            // possible start: E2 82 41 gives one U+FFFD and then "A".
            i = std::max(k, i + 1);
        }
    }
    return out;
}

// Drops blank lines and progress lines and gives the last two of the rest, trimmed and indented;
// with fewer it gives what there is.
std::vector<std::string> last_message_lines(const std::string& output) {
    std::vector<std::string> msgs;
    LineSplitter split;
    split.feed(output);
    auto lines = split.take();
    if (auto rest = split.finish()) lines.push_back(*rest);
    for (const auto& l : lines) {
        if (is_blank(l)) continue;
        if (l.find("time=") != std::string::npos || l.find("frame=") != std::string::npos ||
            l.find("speed=") != std::string::npos)
            continue;
        msgs.push_back(l);
    }
    std::vector<std::string> out;
    size_t from = msgs.size() > 2 ? msgs.size() - 2 : 0;
    for (size_t i = from; i < msgs.size(); ++i) out.push_back("  " + trim(msgs[i]));
    return out;
}

// ---- the runner ------------------------------------------------------------

namespace {

// Handed over whole to run_job, which keeps the process and the callbacks alive on its thread.
// log_cb, progress_cb and on_line may be empty, but on_done is called untested and must be set.
struct Job {
    std::shared_ptr<platform::ChildProcess> proc;
    FfmpegDone on_done;
    FfmpegLog log_cb;
    std::optional<double> duration;
    FfmpegProgress progress_cb;
    Poster post;
    FfmpegLine on_line;  // set: every line goes here and on_done gets no output
};

// Blocks the job's thread until the process is gone. on_done is posted once on either way out:
// with the real exit code, or with -1 and a message when reading failed or the exit did not come
// in time.
void run_job(Job job) {
    std::string raw;
    LineSplitter split;
    ProgressStep step;
    bool read_failed = false;
    std::string read_error;

    auto handle_line = [&](const std::string& line) {
        if (!job.log_cb && !job.progress_cb) return;
        auto processed = parse_time_status(line);
        if (!processed) return;
        auto report = step.feed(*processed);
        if (!report) return;
        // progress_cb goes first; log_cb gets the progress as text only when there is none.
        if (job.progress_cb) {
            job.post([cb = job.progress_cb, v = *report, d = job.duration] { cb(v, d); });
        } else {
            job.post([cb = job.log_cb, text = processed_line(*report, job.duration)] { cb(text); });
        }
    };

    for (;;) {
        auto chunk = job.proc->read_some(platform::ChildProcess::Stream::err);
        // No value means a read error, while an empty chunk means the end of the output.
        if (!chunk) {
            read_failed = true;
            read_error = platform::errno_text(errno);
            break;
        }
        if (chunk->empty()) break;
        // A watched job leaves raw empty, so a long output takes no memory and on_done gets an
        // empty text. The callback runs on this thread, so a slow one holds up the reading and,
        // once the pipe is full, FFmpeg too.
        if (job.on_line) {
            split.feed(*chunk);
            for (const auto& line : split.take()) job.on_line(line);
            continue;
        }
        raw += *chunk;
        split.feed(*chunk);
        for (const auto& line : split.take()) handle_line(line);
    }
    // The output may end without a line break, and that last line must be handled as well.
    if (auto rest = split.finish()) {
        if (job.on_line)
            job.on_line(*rest);
        else
            handle_line(*rest);
    }
    job.proc->close(platform::ChildProcess::Stream::err);

    std::optional<int> code;
    if (read_failed) {
        // With nobody reading the pipe FFmpeg could hang on a write, so it is killed before the
        // wait that collects it.
        job.proc->kill();
        job.proc->wait();
    } else {
        // The end of the error output does not prove that the process has ended, hence a wait with
        // a limit; code stays empty when the limit runs out.
        code = job.proc->wait_for(std::chrono::milliseconds(g_exit_wait_ms.load()));
        if (!code) {
            job.proc->kill();
            job.proc->wait();
        }
    }
    // Done before on_done is posted, so a callback that asks running_ffmpeg_jobs no longer finds
    // its own job counted.
    unregister_job(job.proc);

    if (!code) {
        std::string msg = read_failed ? fmt(t("Greška pri čitanju izlaza FFmpeg-a: {0}"), read_error)
                                      : t("FFmpeg se nije završio ni sat vremena posle kraja svog izlaza.");
        job.post([cb = std::move(job.on_done), msg] { cb(-1, msg); });
        return;
    }
    // Cleaned as a whole and not chunk by chunk, because a read may end in the middle of a
    // multi-byte character.
    std::string text = utf8_sanitize(raw);
    if (job.log_cb) {
        for (auto& line : last_message_lines(text)) job.post([cb = job.log_cb, line] { cb(line); });
    }
    job.post([cb = std::move(job.on_done), rc = *code, text = std::move(text)] { cb(rc, text); });
}

}  // namespace

namespace {

FfmpegJobId start_job(std::vector<std::string> args, FfmpegDone on_done, FfmpegLog log_cb,
                      std::optional<double> duration, FfmpegProgress progress_cb, std::weak_ptr<void> owner,
                      FfmpegLine on_line) {
    Poster post{!is_empty_weak(owner), owner};
    auto ffmpeg = ffmpeg_path();
    if (!ffmpeg) {
        std::string where = (platform::program_dir() / "ffmpeg" / "bin" / "ffmpeg").string();
        std::string msg = fmt(t("FFmpeg nije pronađen! Tražim u: {0}"), where);
        if (log_cb) post([log_cb, msg] { log_cb(msg); });
        post([on_done = std::move(on_done), msg] { on_done(-1, msg); });
        // Job ids start at 1, so 0 names no job and kill_ffmpeg_job ignores it.
        return 0;
    }
    if (log_cb) {
        std::string line = "FFmpeg:";
        for (const auto& a : args) line += " " + a;
        post([log_cb, line] { log_cb(line); });
    }

    // Started on the job's own thread: starting a process from a big program
    // takes the system a while (under load, a tenth of a second and more),
    // and the window must not wait for that. A kill_ffmpeg_jobs() made before
    // the start counts as well: the job then never starts.
    std::vector<std::string> argv{*ffmpeg};
    argv.insert(argv.end(), args.begin(), args.end());
    unsigned long epoch = 0, id = 0;
    {
        std::lock_guard lock(g_jobs_mu);
        ++g_pending;
        // The epoch is noted at the time of asking. If it is 3 here and kill_ffmpeg_jobs makes it
        // 4 before the thread takes the lock, the thread sees the difference and starts nothing.
        epoch = g_kill_epoch;
        id = ++g_next_id;
        g_waiting_ids.insert(id);
    }
    auto start = [argv = std::move(argv), epoch, id, on_line = std::move(on_line), on_done = std::move(on_done), log_cb = std::move(log_cb), duration,
                  progress_cb = std::move(progress_cb), post]() mutable {
        platform::SpawnOptions opts;
        // FFmpeg would otherwise read key presses from its input. Only the error stream is a pipe,
        // so there is no second one that could fill up unread.
        opts.in = platform::Stdio::null;
        opts.out = platform::Stdio::null;
        opts.err = platform::Stdio::pipe;
        opts.nice = 10;
        std::string error;
        std::shared_ptr<platform::ChildProcess> proc;
        bool killed = false;
        {
            // Registered under the same lock as it starts: a concurrent
            // kill_ffmpeg_jobs() sees either no process or the registered one.
            std::lock_guard lock(g_jobs_mu);
            // The job goes from pending to registered within one lock, so a count taken meanwhile
            // sees it exactly once.
            --g_pending;
            g_waiting_ids.erase(id);
            killed = epoch != g_kill_epoch || g_killed_early.erase(id) > 0;
            if (!killed) {
                proc = platform::ChildProcess::spawn(argv, opts, &error);
                if (proc) {
                    g_jobs.push_back(proc);
                    g_by_id[id] = proc;
                }
            }
        }
        if (killed) {
            // 128 + 9 = 137, the code a shell reports for a process ended by SIGKILL, so a job
            // killed early looks like one killed while running in a shell.
            post([on_done = std::move(on_done)] { on_done(128 + SIGKILL, ""); });
            return;
        }
        if (!proc) {
            std::string msg = fmt(t("FFmpeg nije moguće pokrenuti: {0}"), error);
            post([on_done = std::move(on_done), msg] { on_done(-1, msg); });
            return;
        }
        run_job(Job{proc, std::move(on_done), std::move(log_cb), duration, std::move(progress_cb), post,
                    std::move(on_line)});
    };
    try {
        // Nobody joins the thread, so the lambda owns its data by copy or move and must not refer
        // to locals of start_job.
        std::thread(std::move(start)).detach();
    } catch (const std::exception& e) {
        // No thread: nothing was started.
        {
            std::lock_guard lock(g_jobs_mu);
            --g_pending;
            g_waiting_ids.erase(id);
        }
        std::string msg = fmt(t("FFmpeg nije moguće pokrenuti: {0}"), std::string(e.what()));
        post([cb = std::move(on_done), msg] { cb(-1, msg); });
    }
    return id;
}

}  // namespace

void run_ffmpeg(std::vector<std::string> args, FfmpegDone on_done, FfmpegLog log_cb, std::optional<double> duration,
                FfmpegProgress progress_cb, std::weak_ptr<void> owner) {
    start_job(std::move(args), std::move(on_done), std::move(log_cb), duration, std::move(progress_cb),
              std::move(owner), {});
}

FfmpegJobId run_ffmpeg_watched(std::vector<std::string> args, FfmpegLine on_line, FfmpegDone on_done,
                               std::weak_ptr<void> owner) {
    // No log, duration or progress callback is passed, as run_job sends the lines of such a job to
    // on_line alone.
    return start_job(std::move(args), std::move(on_done), {}, std::nullopt, {}, std::move(owner),
                     std::move(on_line));
}

// Stops one job, whether its process runs or is still to be started; the id of a finished job is
// in neither list and does nothing. A running job leaves the registry later, when run_job has seen
// its end.
void kill_ffmpeg_job(FfmpegJobId id) {
    std::lock_guard lock(g_jobs_mu);
    if (auto it = g_by_id.find(id); it != g_by_id.end())
        it->second->kill();
    else if (g_waiting_ids.count(id))
        g_killed_early.insert(id);
}



void kill_ffmpeg_jobs() {
    std::lock_guard lock(g_jobs_mu);
    // Raising the epoch stops the jobs that are still pending, while the loop stops those with a
    // process. A job asked for afterwards takes the new epoch and runs normally.
    ++g_kill_epoch;
    for (const auto& p : g_jobs) p->kill();
}

// The limit is read when a job begins its wait, so a wait already in progress keeps the old one.
void set_job_exit_wait(std::chrono::milliseconds wait) { g_exit_wait_ms = wait.count(); }

size_t running_ffmpeg_jobs() {
    std::lock_guard lock(g_jobs_mu);
    // Pending jobs count too, so a job is included from the moment it is asked for. Zero does not
    // mean that each on_done has run, since those are posted after the job is taken out.
    return g_jobs.size() + g_pending;
}
