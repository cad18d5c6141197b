#include "media/job_runner.hpp"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "media/media_test_support.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using namespace testing_support;
using media_testing::EnvGuard;
using media_testing::stand_in;
using namespace std::chrono_literals;

// ---- pure parts ------------------------------------------------------------

TEST(JobRunnerRecipes, TimeStatusParsing) {
    struct Case {
        const char* line;
        std::optional<double> seconds;
    };
    // Hours, minutes and seconds are summed: 01:02:03.5 is 3600 + 120 + 3.5 = 3723.5, and hours
    // may have three digits. A "time=N/A" is passed over in favour of a later valid time. The
    // digits after the point may be missing, the seconds may not. "runtime=" matches too, as the
    // text before "time=" is not looked at.
    const Case cases[] = {
        {"size=  1kB time=00:00:10.10 bitrate= 1.4kbits/s speed=20x", 10.1},
        {"frame=  25 fps=0.0 q=-0.0 size=N/A time=01:02:03.5 bitrate=N/A", 3723.5},
        {"time=00:00:07 speed=1x", 7.0},
        {"time=123:00:00.00", 442800.0},
        {"size=N/A time=N/A bitrate=N/A speed=N/A", std::nullopt},
        {"time=N/A then time=00:00:02.25", 2.25},
        {"time=00:00:", std::nullopt},
        {"time=00:00:05.", 5.0},
        {"Stream mapping:", std::nullopt},
        {"", std::nullopt},
        {"runtime=00:01:00.00", 60.0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_time_status(c.line), c.seconds) << c.line;
}

TEST(JobRunnerRecipes, ProgressStepIsHalfASecondOfMediaTime) {
    ProgressStep step;
    // Counting starts at 0, so 0.4 is too little. After the report at 9.6, 10.0 is only 0.4
    // further on, while 10.1 reaches the half second.
    EXPECT_FALSE(step.feed(0.4));
    EXPECT_EQ(step.feed(9.6), 9.6);
    EXPECT_FALSE(step.feed(10.0));
    EXPECT_EQ(step.feed(10.1), 10.1);
    EXPECT_FALSE(step.feed(10.1));
    EXPECT_FALSE(step.feed(3.0)) << "going back reports nothing";
    // Measured from 10.1, the last reported time; the step back to 3.0 was not reported.
    EXPECT_EQ(step.feed(10.6), 10.6);
}

TEST(JobRunnerRecipes, ProcessedLines) {
    // The texts come from the catalogue, so the language is fixed before they are compared.
    load_language("sr");
    EXPECT_EQ(processed_line(50, 200.0), "  Obrađeno: 00:00:50 / 00:03:20 (25%)");
    // 250 of 200 seconds would be 125%; the percentage stops at 100 while the time shown goes on.
    EXPECT_EQ(processed_line(250, 200.0), "  Obrađeno: 00:04:10 / 00:03:20 (100%)");
    // Cut, not rounded: 199.9 s shows as 00:03:19, and 99.95% as 99%.
    EXPECT_EQ(processed_line(199.9, 200.0), "  Obrađeno: 00:03:19 / 00:03:20 (99%)");
    EXPECT_EQ(processed_line(61, std::nullopt), "  Obrađeno: 00:01:01");
    // A duration of zero is treated like an unknown one, which also avoids dividing by it.
    EXPECT_EQ(processed_line(61, 0.0), "  Obrađeno: 00:01:01");
}

TEST(JobRunnerRecipes, LinesEndAtLineFeedAndCarriageReturn) {
    LineSplitter s;
    // The pieces break in the middle of "time", as reads from a pipe may; the splitter has to hold
    // "frame=2 ti" until the rest arrives.
    s.feed("Input #0\nframe=1 time=00:00:01.00\rframe=2 ti");
    s.feed("me=00:00:02.00\r\nlast");
    auto lines = s.take();
    // Each line keeps its end mark. CR already ends a line, so CR LF gives the line with "\r" and
    // then a line holding just "\n".
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Input #0\n");
    EXPECT_EQ(lines[1], "frame=1 time=00:00:01.00\r");
    EXPECT_EQ(lines[2], "frame=2 time=00:00:02.00\r");
    EXPECT_EQ(lines[3], "\n");
    // The unfinished rest is handed out once and is then gone.
    EXPECT_EQ(s.finish(), "last");
    EXPECT_FALSE(s.finish());
}

TEST(JobRunnerRecipes, Utf8WithReplacement) {
    // U+FFFD, the replacement character, as UTF-8 bytes.
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    // A sequence that starts correctly but breaks off gives one replacement for its bytes
    // together, so E2 82 gives one. Bytes that cannot belong to a sequence are replaced one by
    // one, so C0 AF gives two. The byte that breaks a sequence is read afresh, which keeps "(" and
    // "y". The literal with FF is split because "b" would otherwise be read as another hex digit.
    const Case cases[] = {
        {"ascii", "ascii"},
        {"čćž — ü 😀", "čćž — ü 😀"},
        {"a\xFF" "b", "a" + R + "b"},
        {"\xC3\x28", R + "("},
        {"\xE2\x82", R},                 // cut short at the end
        {"\xC0\xAF", R + R},             // overlong
        {"\xED\xA0\x80", R + R + R},     // surrogate: E0..9F only after ED
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"x\xE2\x82y", "x" + R + "y"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_sanitize(c.in), c.out) << c.in;
}

TEST(JobRunnerRecipes, LastTwoMessageLines) {
    // Lines are trimmed and indented by two blanks; blank lines and status lines are passed over,
    // and the last two of the rest remain.
    EXPECT_EQ(last_message_lines("a\n  b  \n\nframe=1 time=00:00:01.00 speed=1x\r  \nsize=1kB speed=2x\n"),
              (std::vector<std::string>{"  a", "  b"}));
    EXPECT_EQ(last_message_lines("only one\r\n"), (std::vector<std::string>{"  only one"}));
    EXPECT_EQ(last_message_lines(""), std::vector<std::string>{});
    EXPECT_EQ(last_message_lines("1\n2\n3\nx time=1\n"), (std::vector<std::string>{"  2", "  3"}));
}

// ---- real jobs -------------------------------------------------------------

namespace {

// Collects the callbacks of one job. The functions it hands out capture this, so the record must
// stay where it is and live until the job has made its last call.
struct JobRecord {
    std::vector<std::string> events;  // "log:…", "progress:…", "done:…" in arrival order
    std::vector<double> progress;
    std::vector<std::string> log;
    std::optional<int> rc;
    std::string err;
    // Counted apart from rc, which could not show a second call.
    int done_calls = 0;

    FfmpegDone done() {
        return [this](int code, const std::string& e) {
            ++done_calls;
            // wait() looks for this value; err is set in the same call, so both are ready when the
            // loop tests rc again.
            rc = code;
            err = e;
            events.push_back("done");
        };
    }
    FfmpegLog logger() {
        return [this](const std::string& line) {
            log.push_back(line);
            events.push_back("log:" + line);
        };
    }
    // seen_duration may be null; if given, it receives the duration passed along with the latest
    // progress.
    FfmpegProgress progresser(std::optional<double>* seen_duration = nullptr) {
        return [this, seen_duration](double p, std::optional<double> d) {
            progress.push_back(p);
            if (seen_duration) *seen_duration = d;
            events.push_back("progress");
        };
    }
    // False means that the time ran out, and rc is then still empty.
    bool wait(std::chrono::milliseconds timeout = 60s) {
        return pump_until([this] { return rc.has_value(); }, timeout);
    }
};

// Adds a scratch folder for media to the program directory of the base fixture.
class JobRunnerTest : public ProgramDirTest {
protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        media = scratch_dir("media");
    }
    fs::path media;
};

}  // namespace

TEST_F(JobRunnerTest, ProgressInOrderThenCodeZeroAndWholeOutput) {
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=3"});
    fs::path out = media / "out.wav";
    JobRecord r;
    std::optional<double> seen_duration;
    // -re keeps ffmpeg at playing speed, so status lines come over about 3 s.
    run_ffmpeg({"-y", "-re", "-i", in.string(), "-stats_period", "0.1", "-af", "volume=0.5", out.string()}, r.done(),
               r.logger(), 3.0, r.progresser(&seen_duration));
    ASSERT_TRUE(r.wait());
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.done_calls, 1);
    EXPECT_EQ(r.events.back(), "done");
    // Three seconds in steps of at least half a second allow about six reports; asking for three
    // leaves room for a slow start.
    ASSERT_GE(r.progress.size(), 3u) << r.err;
    for (size_t i = 1; i < r.progress.size(); ++i) EXPECT_GE(r.progress[i] - r.progress[i - 1], 0.5);
    EXPECT_EQ(seen_duration, 3.0);
    // Log: the command line first, no progress lines, then the last message lines.
    ASSERT_GE(r.log.size(), 2u);
    EXPECT_EQ(r.log[0], "FFmpeg: -y -re -i " + in.string() + " -stats_period 0.1 -af volume=0.5 " + out.string());
    // With a progress callback the times go there, and the log must stay free of "Obrađeno" lines.
    for (const auto& l : r.log) EXPECT_EQ(l.find("Obrađeno"), std::string::npos);
    // The two blanks are the indent that last_message_lines puts before a message.
    EXPECT_EQ(r.log.back().substr(0, 2), "  ");
    // The whole error output: banner, streams and the final statistics.
    EXPECT_NE(r.err.find("ffmpeg version"), std::string::npos);
    EXPECT_NE(r.err.find("Input #0"), std::string::npos);
    EXPECT_NE(r.err.find("Output #0"), std::string::npos);
    EXPECT_NE(r.err.find("time=00:00:0"), std::string::npos);
    EXPECT_EQ(running_ffmpeg_jobs(), 0u);
    auto d = probe_duration(out);
    ASSERT_TRUE(d);
    EXPECT_NEAR(*d, 3.0, 0.05);
}

TEST_F(JobRunnerTest, ProcessedLinesWithoutProgressCallback) {
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=2"});
    JobRecord r;
    // No progress callback here, so the log receives the times instead. The "null" output format
    // decodes the input without writing a file.
    run_ffmpeg({"-y", "-re", "-i", in.string(), "-stats_period", "0.1", "-f", "null", "-"}, r.done(), r.logger(), 2.0);
    ASSERT_TRUE(r.wait());
    EXPECT_EQ(r.rc, 0);
    std::vector<std::string> processed;
    for (const auto& l : r.log)
        if (l.find("Obrađeno") != std::string::npos) processed.push_back(l);
    ASSERT_GE(processed.size(), 2u);
    // The time is cut to whole seconds, so a two-second job can show 0, 1 or 2.
    std::regex form(R"(  Obrađeno: 00:00:0[0-2] / 00:00:02 \((\d+)%\))");
    for (const auto& l : processed) EXPECT_TRUE(std::regex_match(l, form)) << l;
    // The log order: command line, progress, message lines.
    EXPECT_EQ(r.log.front().rfind("FFmpeg: ", 0), 0u);
    EXPECT_EQ(r.events.back(), "done");
}

// Jobs take both cores for seconds: they run at a lower priority, so that
// the window and the screen reader keep answering meanwhile.
TEST_F(JobRunnerTest, JobsYieldTheProcessorToTheWindow) {
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=2"});
    JobRecord r;
    run_ffmpeg({"-y", "-re", "-i", in.string(), "-f", "null", "-"}, r.done(), r.logger(), 2.0);
    // The job's ffmpeg: a child of this process; its nice value is the 19th
    // field of its stat line.
    auto job_nice = []() -> std::optional<int> {
        for (const auto& e : fs::directory_iterator("/proc")) {
            // A process may end between the listing and this read; the failed read just skips it.
            std::ifstream in(e.path() / "stat");
            std::string line;
            if (!std::getline(in, line)) continue;
            // The program name stands in brackets and may itself hold blanks or brackets, so the
            // fields are counted from the last closing one.
            const size_t close = line.rfind(") ");
            if (close == std::string::npos || line.substr(0, close).find("(ffmpeg") == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::vector<std::string> f;
            for (std::string x; rest >> x;) f.push_back(x);
            // The split starts at the third field, so field n is f[n - 3]: f[1] is the parent's id
            // (field 4) and f[16] the nice value (field 19). The parent check leaves out ffmpeg
            // processes started by others.
            if (f.size() > 16 && std::atoi(f[1].c_str()) == getpid()) return std::atoi(f[16].c_str());
        }
        return std::nullopt;
    };
    std::optional<int> seen;
    // Up to 100 tries, 20 ms apart, give the process about two seconds to appear, roughly as long
    // as the job plays.
    for (int i = 0; i < 100 && !seen; ++i) {
        seen = job_nice();
        if (!seen) std::this_thread::sleep_for(20ms);
    }
    // Waited for before seen is checked, because a failed assertion would leave the test while the
    // job still refers to r.
    ASSERT_TRUE(r.wait());
    ASSERT_TRUE(seen) << "the job's ffmpeg was not found";
    // Ten above this process, but at most 19: from 0 it becomes 10, from 12 it becomes 19.
    EXPECT_EQ(*seen, std::min(getpriority(PRIO_PROCESS, 0) + 10, 19));
}

TEST_F(JobRunnerTest, FailingJobsEndWithTheirCode) {
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=1"});
    JobRecord bad_filter;
    run_ffmpeg({"-y", "-i", in.string(), "-af", "kelvoranosuchfilter", (media / "o.wav").string()}, bad_filter.done(),
               bad_filter.logger());
    // Started while the first job may still be running; each record must receive the result of its
    // own job.
    JobRecord missing;
    run_ffmpeg({"-y", "-i", (media / "missing.wav").string(), (media / "o2.wav").string()}, missing.done(),
               missing.logger());
    ASSERT_TRUE(bad_filter.wait());
    ASSERT_TRUE(missing.wait());
    EXPECT_NE(bad_filter.rc, 0);
    // A positive code is ffmpeg's own exit code; -1 is what a job gets when it could not be
    // started.
    EXPECT_GT(*bad_filter.rc, 0);
    EXPECT_NE(bad_filter.err.find("No such filter: 'kelvoranosuchfilter'"), std::string::npos) << bad_filter.err;
    EXPECT_NE(missing.rc, 0);
    EXPECT_GT(*missing.rc, 0);
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
    // The last message line is logged.
    EXPECT_NE(missing.log.back().find("No such file or directory"), std::string::npos);
    EXPECT_FALSE(fs::exists(media / "o2.wav"));
}

TEST_F(JobRunnerTest, MissingFfmpegGivesMinusOneAndTheMessage) {
    EnvGuard env;
    env.set_path(scratch_dir("empty").string());
    env.set_ffmpeg_path(std::nullopt);
    fs::remove(prog_dir / "kelvora.ini");
    JobRecord r;
    run_ffmpeg({"-version"}, r.done(), r.logger());
    EXPECT_FALSE(r.rc) << "on_done is posted, never called at once";
    ASSERT_TRUE(r.wait());
    // The message names the first place in the candidate list.
    std::string msg = "FFmpeg nije pronađen! Tražim u: " + (prog_dir / "ffmpeg" / "bin" / "ffmpeg").string();
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, msg);
    EXPECT_EQ(r.log, std::vector<std::string>{msg});

    load_language("en");
    JobRecord en;
    // No logger is passed here: the log callback may be left out.
    run_ffmpeg({"-version"}, en.done());
    ASSERT_TRUE(en.wait());
    EXPECT_EQ(en.err, "FFmpeg not found! Looking in: " + (prog_dir / "ffmpeg" / "bin" / "ffmpeg").string());
}

TEST_F(JobRunnerTest, StartFailureGivesMinusOne) {
    // A stored "ffmpeg" that exists but cannot be executed.
    fs::path fake = scratch_dir("bad") / "ffmpeg";
    platform::write_file_atomic(fake, "not a program");
    // The file is named "ffmpeg", so the look-up accepts the stored path and the failure comes
    // only when the process is started.
    platform::write_file_atomic(prog_dir / "kelvora.ini", "[FFmpeg]\npath = " + fake.string() + "\n");
    JobRecord r;
    run_ffmpeg({"-version"}, r.done(), r.logger());
    ASSERT_TRUE(r.wait());
    EXPECT_EQ(r.rc, -1);
    // Only checked for being there, as the wording is not fixed by this test.
    EXPECT_FALSE(r.err.empty());
    ASSERT_EQ(r.log.size(), 1u) << "only the command line; nothing is logged for the failure";
    EXPECT_EQ(r.log[0], "FFmpeg: -version");
}

TEST_F(JobRunnerTest, StandInOutputArgumentsAndCarriageReturns) {
    // A stand-in ffmpeg: records its arguments, writes bytes that are not
    // UTF-8 and status lines ended by CR only, then fails with code 3.
    fs::path bin = prog_dir / "ffmpeg" / "bin";
    fs::path args_file = media / "args";
    // The arguments are written with a NUL after each, because one of them contains a line feed
    // and could not be told apart by lines.
    stand_in(bin / "ffmpeg", "printf '%s\\0' \"$@\" > '" + args_file.string() +
                                 "'\n"
                                 "printf 'Input \\377\\376 bad \\303\\050 name\\n' >&2\n"
                                 "printf 'size=1kB time=00:00:01.00 speed=1x\\r' >&2\n"
                                 "printf 'size=2kB time=00:00:01.40 speed=1x\\r' >&2\n"
                                 "printf 'size=3kB time=00:00:02.00 speed=1x\\r' >&2\n"
                                 "printf 'size=4kB time=N/A speed=1x\\r' >&2\n"
                                 "printf 'first message\\nsecond message\\n\\n' >&2\n"
                                 "exit 3\n");
    // Quotes, a line feed, "$(…)" and "*" would all be changed by a shell in between; they must
    // arrive as they are.
    const std::vector<std::string> args{"-i", "my file's \"name\".wav", "čćž — ü", "line\nbreak", "$(reboot)", "*"};
    JobRecord r;
    run_ffmpeg(args, r.done(), r.logger(), 4.0, r.progresser());
    ASSERT_TRUE(r.wait());
    EXPECT_EQ(r.rc, 3);
    // 1.00 is reported, 1.40 lies only 0.4 later, 2.00 is a full second after the last report, and
    // N/A gives no time.
    EXPECT_EQ(r.progress, (std::vector<double>{1.0, 2.0}));
    std::vector<std::string> got;
    std::string raw = *platform::read_file(args_file);
    std::string cur;
    // Cuts at the NULs; each argument ends with one, so nothing is left over after the loop.
    for (char c : raw) {
        if (c) {
            cur += c;
        } else {
            got.push_back(cur);
            cur.clear();
        }
    }
    EXPECT_EQ(got, args);
    // FF and FE become one replacement each; C3 becomes another, and the "(" after it survives.
    EXPECT_NE(r.err.find("Input \xEF\xBF\xBD\xEF\xBF\xBD bad \xEF\xBF\xBD( name\n"), std::string::npos) << r.err;
    // The text handed to the done callback keeps the status line that gave no progress report, and
    // its carriage return.
    EXPECT_NE(r.err.find("size=2kB time=00:00:01.40 speed=1x\r"), std::string::npos);
    ASSERT_GE(r.log.size(), 3u);
    EXPECT_EQ(r.log[r.log.size() - 2], "  first message");
    EXPECT_EQ(r.log.back(), "  second message");
}

TEST_F(JobRunnerTest, AnEndThatIsNotSeenGivesMinusOne) {
    // Closes its error output but keeps running.
    stand_in(prog_dir / "ffmpeg" / "bin" / "ffmpeg", "printf 'starting\\n' >&2\nexec 2>&-\nexec /bin/sleep 30\n");
    // Shortens the wait between the end of the output and the end of the process; with the usual
    // hour the test would outlast its own timeout.
    set_job_exit_wait(300ms);
    JobRecord r;
    run_ffmpeg({"-i", "x"}, r.done(), r.logger());
    bool ended = r.wait(20s);
    // The setting is shared by later jobs, so it goes back before an assertion can leave the test.
    set_job_exit_wait(3600s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, "FFmpeg se nije završio ni sat vremena posle kraja svog izlaza.");
    EXPECT_EQ(r.log, std::vector<std::string>{"FFmpeg: -i x"}) << "nothing is logged for the failure";
    EXPECT_EQ(running_ffmpeg_jobs(), 0u) << "the process was killed and left the registry";
}

TEST_F(JobRunnerTest, KillEndsOurJobsOnly) {
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=60"});
    // Started without run_ffmpeg, so it is not in the registry that kill_ffmpeg_jobs works from.
    BackgroundProgram other({"ffmpeg", "-nostdin", "-re", "-i", in.string(), "-f", "null", "-"});
    JobRecord ours;
    run_ffmpeg({"-y", "-re", "-i", in.string(), "-f", "null", "-"}, ours.done());
    // The job counts from the moment run_ffmpeg returns, before the event loop has run.
    EXPECT_EQ(running_ffmpeg_jobs(), 1u);
    pump_for(300);
    EXPECT_FALSE(ours.rc);
    kill_ffmpeg_jobs();
    ASSERT_TRUE(ours.wait(20s));
    // A job ended by a signal reports 128 plus the signal's number, as shells do; SIGKILL is 9, so
    // 137.
    EXPECT_EQ(ours.rc, 128 + 9);
    EXPECT_EQ(running_ffmpeg_jobs(), 0u);
    EXPECT_TRUE(other.running());
}

// One watched job is stopped alone; its lines came as they were printed,
// on the job's own thread; the other job runs on to its end.
TEST_F(JobRunnerTest, AWatchedJobIsStoppedAlone) {
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=60"});
    JobRecord stopped, other;
    std::mutex mu;
    std::vector<std::string> lines;
    // Written on the job's thread and read here, hence atomic; it turns false if a line ever
    // arrives on the GUI thread.
    std::atomic<bool> off_gui{true};
    auto id = run_ffmpeg_watched({"-y", "-re", "-i", in.string(), "-f", "null", "-"},
                                 [&](const std::string& line) {
                                     if (platform::on_gui_thread()) off_gui = false;
                                     // The vector is also read by the predicate below on the
                                     // test's thread, so both take the lock.
                                     std::lock_guard lock(mu);
                                     lines.push_back(line);
                                 },
                                 stopped.done());
    // Reads two seconds of the input at playing speed, so it ends by itself soon after the first
    // job is stopped.
    run_ffmpeg({"-y", "-re", "-t", "2", "-i", in.string(), "-f", "null", "-"}, other.done());
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(pump_until([&] { std::lock_guard lock(mu); return lines.size() > 3; }, 20s));
    EXPECT_FALSE(stopped.rc) << "lines come while it runs";
    kill_ffmpeg_job(id);
    ASSERT_TRUE(stopped.wait(20s));
    EXPECT_EQ(stopped.rc, 128 + 9);
    EXPECT_EQ(stopped.err, "") << "the lines were handed over already";
    EXPECT_TRUE(off_gui);
    // Just the other job is left, so the kill by id did not touch it.
    EXPECT_EQ(running_ffmpeg_jobs(), 1u);
    ASSERT_TRUE(other.wait(20s));
    EXPECT_EQ(other.rc, 0);
    // A job stopped before its process started never starts.
    JobRecord early;
    auto id2 = run_ffmpeg_watched({"-y", "-re", "-i", in.string(), "-f", "null", "-"}, [](const std::string&) {},
                                  early.done());
    // Sent straight after the call that queued the job. Its done callback still comes, with the
    // same code as for a killed process.
    kill_ffmpeg_job(id2);
    ASSERT_TRUE(early.wait(20s));
    EXPECT_EQ(early.rc, 128 + 9);
    EXPECT_TRUE(pump_until([] { return running_ffmpeg_jobs() == 0; }, 10s));
    kill_ffmpeg_job(id2);  // long gone: nothing happens
}

TEST_F(JobRunnerTest, CallsOfAnExpiredOwnerAreDropped) {
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=1"});
    // Stands for a window whose callbacks must not run once it is gone.
    auto owner = std::make_shared<int>(0);
    JobRecord dropped, kept;
    run_ffmpeg({"-y", "-i", in.string(), "-f", "null", "-"}, dropped.done(), dropped.logger(), std::nullopt, {},
               owner);
    run_ffmpeg({"-y", "-i", in.string(), "-f", "null", "-"}, kept.done(), kept.logger());
    // Reset before the event loop is pumped, so the first job's posted calls find the owner
    // already expired.
    owner.reset();
    ASSERT_TRUE(kept.wait());
    // The end of the second job says nothing about the first, so the test waits for the registry
    // to empty and then pumps a little longer; a call that wrongly got through would show by then.
    pump_until([] { return running_ffmpeg_jobs() == 0; }, 10s);
    pump_for(200);
    EXPECT_EQ(kept.rc, 0);
    // Neither log lines nor the done call may arrive.
    EXPECT_TRUE(dropped.events.empty());
}

TEST_F(FrameTest, ProgressReachesTheLabelInBandsWhileTheWindowResponds) {
    fs::path media = scratch_dir("media");
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=3"});
    std::vector<std::string> labels;
    std::optional<int> rc;
    int gui_ticks = 0;
    std::string last_label;
    auto t0 = std::chrono::steady_clock::now();
    run_ffmpeg({"-y", "-re", "-i", in.string(), "-stats_period", "0.1", "-f", "null", "-"},
               [&](int code, const std::string&) { rc = code; },
               [&](const std::string& l) { frame->_log_ui(l); }, 3.0,
               [&](double p, std::optional<double> d) {
                   frame->_progress(p, d);
                   std::string now = label_text(frame->lbl_progress);
                   // Only changes are noted, so a label that stays the same over several reports
                   // counts once.
                   if (now != last_label) labels.push_back(now);
                   last_label = now;
               },
               frame->alive_token());
    // run_ffmpeg returned long before the job (about 3 s at playing speed) ends.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    EXPECT_FALSE(rc);
    // The event loop keeps running other work while the job runs.
    wxTimer ticker;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++gui_ticks; });
    // The timer can tick only while the event loop runs. At 50 ms about 60 ticks fit into the job,
    // so 20 still pass on a busy machine.
    ticker.Start(50);
    ASSERT_TRUE(pump_until([&] { return rc.has_value(); }));
    ticker.Stop();
    EXPECT_EQ(rc, 0);
    EXPECT_GE(gui_ticks, 20);
    ASSERT_GE(labels.size(), 3u);
    int last_band = -1;
    std::regex form(R"(Obrada: (\d+)%)");
    for (const auto& l : labels) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, form)) << l;
        // Whole division puts the percentages into bands of five: 17 and 19 both fall into band 3,
        // and 21 into band 4.
        int band = std::stoi(m[1]) / 5;
        // Strictly rising, so two different labels within one band would fail as surely as a step
        // back.
        EXPECT_GT(band, last_band) << l;
        last_band = band;
    }
}
