/*
 * Exercises a run's private temporary folder and the posting of calls to the GUI loop. The folder
 * tests first point the temp parent at a scratch folder, so the later calls work inside it, and
 * end by removing the private folder. The posting test lets a worker thread post, then pumps the
 * loop so that the calls run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/gui_post.hpp"
#include "platform/temp_files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
// The pid of a process that has ended (so no run of ours can own it now).
pid_t dead_pid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int st = 0;
    // Until it is reaped, the ended child stays a zombie and its pid still counts as existing.
    waitpid(pid, &st, 0);
    return pid;
}
}  // namespace

TEST(TempFiles, PrivateFolderHoldsFreshPathsAndLeftoversOfDeadRunsAreRemoved) {
    fs::path parent = scratch_dir("tmpparent");
    fs::path dead = parent / ("kelvora-" + std::to_string(dead_pid()) + "-abcdef");
    // The parent process normally outlives the test, so its pid stands for another run that is
    // still going.
    fs::path alive = parent / ("kelvora-" + std::to_string(getppid()) + "-ghijkl");
    // Shares the prefix but has no pid after it, so it must not be taken for a leftover.
    fs::path foreign = parent / "kelvora-notes";
    for (const auto& d : {dead, alive, foreign}) fs::create_directories(d / "inner");

    platform::set_temp_parent(parent);
    platform::remove_stale_temp_dirs();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(foreign));

    fs::path dir = platform::temp_dir();
    EXPECT_EQ(dir.parent_path(), parent);
    struct stat st{};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    platform::remove_stale_temp_dirs();  // our own folder is never a leftover
    EXPECT_TRUE(fs::exists(dir));

    fs::path a = platform::fresh_temp_path(".work.MP3");
    fs::path b = platform::fresh_temp_path(".work.MP3");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), dir);
    EXPECT_TRUE(a.string().ends_with(".work.MP3"));
    EXPECT_FALSE(fs::exists(a));

    platform::remove_temp_dir();
    EXPECT_FALSE(fs::exists(dir));
}

TEST(TempFiles, WithoutAPrivateFolderNothingIsWrittenIntoTheSharedOne) {
    fs::path parent = scratch_dir("tmpshared");
    fs::path plain = parent / "a-file";
    std::ofstream(plain) << "x";
    // A parent that is a regular file and one that does not exist both give an empty path.
    for (const fs::path& p : {plain, parent / "missing"}) {
        platform::set_temp_parent(p);
        EXPECT_EQ(platform::temp_dir(), fs::path()) << p;
        EXPECT_EQ(platform::fresh_temp_path(".work.mp3"), fs::path()) << p;
    }
    platform::set_temp_parent(parent);
    EXPECT_EQ(platform::temp_dir().parent_path(), parent) << "made again once it can be";
    platform::remove_temp_dir();
    EXPECT_EQ(std::distance(fs::directory_iterator(parent), fs::directory_iterator()), 1) << "only the plain file";
}

TEST(GuiPost, CallsRunInOrderAndAreDroppedOnceTheirOwnerIsGone) {
    std::vector<int> seen;
    auto owner = std::make_shared<int>(0);
    std::thread worker([&, token = std::weak_ptr<void>(owner)] {
        for (int i = 0; i < 100; ++i) platform::post_to_gui(token, [&seen, i] { seen.push_back(i); });
    });
    // After the join all 100 calls have been posted, in the order 0 to 99.
    worker.join();
    pump_until([&] { return seen.size() == 100; }, std::chrono::seconds(5));
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);

    bool ran = false;
    platform::post_to_gui(std::weak_ptr<void>(owner), [&] { ran = true; });
    // The owner goes after the post but before the loop is pumped, so the token must be checked
    // when the call is due, not only when it is posted.
    owner.reset();
    pump_for(50);
    EXPECT_FALSE(ran);
}
