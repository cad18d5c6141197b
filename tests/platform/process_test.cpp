/*
 * Starts ordinary system programs and checks what passes between them and the parent: arguments,
 * environment, pipes, exit codes and priority. Short runs go through run_capture, which gathers
 * the output and applies a time limit, while ChildProcess is driven step by step where the order
 * of writing, closing, reading and waiting matters. Reads carry a time limit, so a pipe end left
 * open shows up as a failed check, not as a hang. Signal deaths are expected as 128 plus the
 * signal number.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <sstream>

using platform::ChildProcess;
using platform::SpawnOptions;
using platform::Stdio;
using namespace std::chrono_literals;

namespace {
// Each NUL ends one item, so empty arguments survive: "a", NUL, NUL gives "a" and "". Text after
// the last NUL is dropped.
std::vector<std::string> split_nul(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == '\0') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}
}  // namespace

TEST(Process, ArgumentsReachTheChildUnchanged) {
    const std::vector<std::string> args{"with space", "it's \"quoted\"", "čćžšđ — ü", "two\nlines", "$HOME", "*",
                                        "; rm -rf /", "", "-y"};
    // The second "sh" becomes $0, so "$@" holds just the test arguments; printf repeats its format
    // for each and ends it with a NUL, the one byte an argument cannot contain.
    std::vector<std::string> argv{"sh", "-c", "printf '%s\\0' \"$@\"", "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = platform::run_capture(argv, 10s);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_nul(r.out), args);
}

TEST(Process, SearchesPathAndReportsMissingPrograms) {
    auto sh = platform::find_executable("sh");
    ASSERT_TRUE(sh);
    EXPECT_TRUE(sh->is_absolute());
    EXPECT_FALSE(platform::find_executable("kelvora-no-such-program"));
    EXPECT_FALSE(platform::find_executable("/etc/passwd"));  // not executable

    std::string error;
    // A program that cannot be found is reported by spawn itself, with a null result and its name
    // in the message, not later through an exit code.
    auto p = ChildProcess::spawn({"kelvora-no-such-program"}, {}, &error);
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(error.find("kelvora-no-such-program"), std::string::npos);
    auto r = platform::run_capture({"kelvora-no-such-program"});
    EXPECT_FALSE(r.started);
}

TEST(Process, StdinPipeAndStdoutPipe) {
    SpawnOptions o;
    o.in = Stdio::pipe;
    o.out = Stdio::pipe;
    auto cat = ChildProcess::spawn({"cat"}, o);
    ASSERT_TRUE(cat);
    EXPECT_GT(cat->pid(), 0);
    EXPECT_TRUE(cat->write_stdin("hello\n"));
    // cat ends only when its input does, so without this close the read below would run into its
    // time limit.
    cat->close(ChildProcess::Stream::in);
    std::string out;
    EXPECT_TRUE(cat->read_to_end(&out, nullptr, 10s));
    EXPECT_EQ(out, "hello\n");
    EXPECT_EQ(cat->wait(), 0);
    EXPECT_EQ(cat->exit_code(), 0);
}

TEST(Process, ExitCodesWaitPollAndKill) {
    auto r = platform::run_capture({"sh", "-c", "echo out; echo err >&2; exit 3"}, 10s);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");

    auto sleeper = ChildProcess::spawn({"sleep", "30"});
    ASSERT_TRUE(sleeper);
    // An empty result means still running; poll returns at once, while wait_for gives up after its
    // limit and leaves the child alive.
    EXPECT_FALSE(sleeper->poll());
    EXPECT_TRUE(sleeper->running());
    EXPECT_FALSE(sleeper->wait_for(50ms));
    EXPECT_FALSE(sleeper->exit_code());
    EXPECT_TRUE(sleeper->kill());
    // Signal 9 gives 137, the same form a shell reports.
    EXPECT_EQ(sleeper->wait(), 128 + 9);
    EXPECT_FALSE(sleeper->running());
    // Once reaped the pid may belong to someone else: never signalled again.
    EXPECT_FALSE(sleeper->kill());

    auto t = platform::run_capture({"sleep", "30"}, 100ms);
    EXPECT_TRUE(t.started);
    EXPECT_TRUE(t.timed_out);
}

TEST(Process, ExtraEnvironmentAndNullStreams) {
    SpawnOptions o;
    o.out = Stdio::pipe;
    o.env = {{"KV_TEST_VAR", "zdravo"}, {"PATH", std::getenv("PATH")}};
    auto p = ChildProcess::spawn({"sh", "-c", "printf %s \"$KV_TEST_VAR\"; cat"}, o);  // stdin is /dev/null
    ASSERT_TRUE(p);
    std::string out;
    EXPECT_TRUE(p->read_to_end(&out, nullptr, 10s));
    EXPECT_EQ(out, "zdravo");
    EXPECT_EQ(p->wait(), 0);
    // The variable was added for the child alone; the parent's environment must stay as it was.
    EXPECT_EQ(std::getenv("KV_TEST_VAR"), nullptr);
}

TEST(Process, AChildAskedToYieldRunsAtALowerPriority) {
    // The child reports its own nice value (the 19th field of its stat line).
    auto nice_of_child = [](int add) {
        SpawnOptions o;
        o.out = Stdio::pipe;
        o.nice = add;
        // /proc/self is cut itself here, which inherits the nice value. Counting fields by spaces
        // works because the program name in the line has none.
        auto p = ChildProcess::spawn({"sh", "-c", "cut -d' ' -f19 /proc/self/stat"}, o);
        std::string out;
        // -100 lies outside the range of nice values, -20 to 19, so a failed start cannot pass for
        // a real answer.
        if (!p || !p->read_to_end(&out, nullptr, 10s)) return -100;
        p->wait();
        return std::atoi(out.c_str());
    };
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    EXPECT_EQ(nice_of_child(0), own);
    // The kernel caps the value at 19: from 0 the child gets 10, from 12 it gets 19.
    EXPECT_EQ(nice_of_child(10), std::min(own + 10, 19));
}

TEST(Process, PipeEndsAreNotInheritedByOtherChildren) {
    SpawnOptions keep;
    keep.in = Stdio::pipe;
    keep.out = Stdio::pipe;
    auto cat = ChildProcess::spawn({"cat"}, keep);
    ASSERT_TRUE(cat);
    // The pipes of `cat` as the kernel names them ("pipe:[inode]").
    auto pipe_name = [](int fd) {
        char buf[256];
        std::string link = "/proc/self/fd/" + std::to_string(fd);
        // readlink adds no terminating NUL, so the string is built from the returned length; a
        // failure gives an empty name.
        ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
        return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
    };
    std::string in_pipe = pipe_name(cat->fd(ChildProcess::Stream::in));
    std::string out_pipe = pipe_name(cat->fd(ChildProcess::Stream::out));
    ASSERT_EQ(in_pipe.rfind("pipe:", 0), 0u);
    // ls lists its own descriptors, so a pipe end of `cat` in the output would be an inherited
    // one. `cat` must still be running with both ends open in the parent.
    auto r = platform::run_capture({"ls", "-l", "/proc/self/fd"}, 10s);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.find(in_pipe), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(out_pipe), std::string::npos) << r.out;
    cat->close(ChildProcess::Stream::in);
    EXPECT_EQ(cat->wait(), 0);
}

TEST(Process, PipelineJoinsTwoChildren) {
    SpawnOptions consumer;
    consumer.out = Stdio::pipe;
    auto pair = platform::spawn_pipeline({"sh", "-c", "printf 'one\\ntwo\\n'"}, {}, {"cat"}, consumer);
    ASSERT_TRUE(pair.producer);
    ASSERT_TRUE(pair.consumer);
    std::string out;
    // cat sees the end of its input only if no copy of the write end is left open.
    EXPECT_TRUE(pair.consumer->read_to_end(&out, nullptr, 10s));
    EXPECT_EQ(out, "one\ntwo\n");
    EXPECT_EQ(pair.producer->wait(), 0);
    EXPECT_EQ(pair.consumer->wait(), 0);

    // The consumer ending makes the producer fail on its next write.
    auto pair2 = platform::spawn_pipeline({"yes"}, {}, {"head", "-c", "10"}, consumer);
    ASSERT_TRUE(pair2.producer);
    std::string out2;
    EXPECT_TRUE(pair2.consumer->read_to_end(&out2, nullptr, 10s));
    // Ten bytes of the endless "y" lines are five lines of two bytes each.
    EXPECT_EQ(out2, "y\ny\ny\ny\ny\n");
    EXPECT_EQ(pair2.consumer->wait(), 0);
    // The wait is bounded because `yes` never ends by itself if the broken pipe does not stop it.
    auto code = pair2.producer->wait_for(10s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 128 + 13);  // SIGPIPE

    std::string error;
    // The producer could start but the consumer cannot, so the pair must come back with both empty
    // and the reason in `error`.
    auto bad = platform::spawn_pipeline({"sleep", "30"}, {}, {"kelvora-no-such-program"}, {}, &error);
    EXPECT_FALSE(bad.producer);
    EXPECT_FALSE(bad.consumer);
    EXPECT_FALSE(error.empty());
}
