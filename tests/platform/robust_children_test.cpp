// Children end with the editor: killed during a long job, the editor leaves
// no ffmpeg behind that goes on writing.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "media/job_runner.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/harness.hpp"

using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The state letter of a process and its parent, or nothing once it is gone.
struct ProcInfo {
    char state;
    pid_t ppid;
    std::string comm;
};
std::optional<ProcInfo> proc_info(pid_t pid) {
    auto text = platform::read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!text) return std::nullopt;
    size_t open = text->find('('), close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos) return std::nullopt;
    ProcInfo info{};
    info.comm = text->substr(open + 1, close - open - 1);
    std::istringstream rest(text->substr(close + 2));
    rest >> info.state >> info.ppid;
    return info;
}

bool ended(pid_t pid) {
    auto info = proc_info(pid);
    return !info || info->state == 'Z' || info->state == 'X';
}

std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        auto info = proc_info(pid);
        if (info && info->ppid == parent && info->state != 'Z') out.push_back(pid);
    }
    return out;
}

}  // namespace

// Not a test of its own: the editor stand-in that RobustChildren starts and
// kills. It runs real jobs through the job runner and the preview pipeline,
// then waits to be killed.
TEST(RobustChildrenHelper, LongJobsUntilKilled) {
    if (!std::getenv("KELVORA_CHILDREN_HELPER")) GTEST_SKIP() << "started by RobustChildren only";
    run_ffmpeg({"-hide_banner", "-nostdin", "-re", "-f", "lavfi", "-i", "sine=duration=600", "-f", "null", "-"},
               [](int, const std::string&) {});
    std::string error;
    auto pair = platform::spawn_pipeline(
        {"ffmpeg", "-nostdin", "-re", "-f", "lavfi", "-i", "sine=duration=600", "-f", "wav", "-"}, {},
        {"ffmpeg", "-nostdin", "-f", "wav", "-i", "-", "-f", "null", "-"}, {}, &error);
    ASSERT_TRUE(pair.producer) << error;
    std::cout << "READY " << getpid() << std::endl;
    std::this_thread::sleep_for(600s);
}

TEST(RobustChildren, KillingTheEditorDuringALongJobLeavesNoFfmpegRunning) {
    auto self = fs::read_symlink("/proc/self/exe");
    BackgroundProgram editor({"env", "KELVORA_CHILDREN_HELPER=1", self.string(),
                              "--gtest_filter=RobustChildrenHelper.LongJobsUntilKilled"});
    ASSERT_TRUE(pump_until([&] { return editor.output().find("READY ") != std::string::npos || !editor.running(); },
                           30s))
        << editor.output();
    std::string out = editor.output();
    size_t at = out.find("READY ");
    ASSERT_NE(at, std::string::npos) << out;
    pid_t editor_pid = static_cast<pid_t>(std::stol(out.substr(at + 6)));

    std::vector<pid_t> jobs;
    ASSERT_TRUE(pump_until(
        [&] {
            jobs = children_of(editor_pid);
            return jobs.size() == 3;
        },
        20s))
        << "children: " << jobs.size();
    for (pid_t p : jobs) EXPECT_EQ(proc_info(p).value_or(ProcInfo{}).comm, "ffmpeg");

    ASSERT_EQ(::kill(editor_pid, SIGKILL), 0);
    editor.wait(10s);
    for (pid_t p : jobs) {
        EXPECT_TRUE(pump_until([&] { return ended(p); }, 10s)) << "ffmpeg " << p << " still runs";
        if (!ended(p)) ::kill(p, SIGKILL);
    }
}

TEST(RobustChildren, AChildOutlivesTheThreadThatStartedIt) {
    // The parent-death signal follows the thread that forks; children are
    // forked on a thread that lives as long as the editor, so a worker
    // thread that starts a job and ends does not end the job.
    std::shared_ptr<platform::ChildProcess> child;
    std::thread([&] { child = platform::ChildProcess::spawn({"sleep", "30"}); }).join();
    ASSERT_TRUE(child);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(child->running());
    child->kill();
    child->wait();
}

TEST(RobustChildren, AProgramThatCannotStartIsReportedWithItsReason) {
    auto dir = scratch_dir("noexec");
    std::string error;
    platform::SpawnOptions opts;
    opts.cwd = dir / "missing";
    EXPECT_FALSE(platform::ChildProcess::spawn({"true"}, opts, &error));
    EXPECT_NE(error.find(platform::errno_text(ENOENT)), std::string::npos) << error;
}
