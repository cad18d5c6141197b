#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using testing_support::scratch_dir;

TEST(Files, ReplacingKeepsPermissionsAndNeverDamagesTheDestination) {
    fs::path dir = scratch_dir("files");
    fs::path dest = dir / "ključ 'x'.ini";
    std::ofstream(dest) << "old";
    chmod(dest.c_str(), 0640);
    ASSERT_TRUE(platform::write_file_atomic(dest, "new"));
    EXPECT_EQ(platform::read_file(dest), "new");
    struct stat st{};
    stat(dest.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    fs::path src = dir / "src.mp3";
    std::ofstream(src) << "media bytes";
    chmod(dest.c_str(), 0444);  // marked read-only by the user
    std::string error;
    EXPECT_FALSE(platform::copy_file_replacing(src, dest, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(platform::read_file(dest), "new");

    EXPECT_FALSE(platform::copy_file_replacing(src, src, &error));  // onto itself
    EXPECT_EQ(platform::read_file(src), "media bytes");

    chmod(dest.c_str(), 0644);
    ASSERT_TRUE(platform::copy_file_replacing(src, dest, &error)) << error;
    EXPECT_EQ(platform::read_file(dest), "media bytes");
    EXPECT_EQ(fs::last_write_time(dest), fs::last_write_time(src));
    // No stray temporary files are left beside the destination.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(Files, CopyKeepingTimesRefusesAnExistingTarget) {
    fs::path dir = scratch_dir("files");
    fs::path src = dir / "a.wav", dest = dir / "b.wav";
    std::ofstream(src) << "abc";
    ASSERT_TRUE(platform::copy_file_keep_times(src, dest));
    EXPECT_EQ(fs::last_write_time(dest), fs::last_write_time(src));
    EXPECT_FALSE(platform::copy_file_keep_times(src, dest));
    EXPECT_FALSE(platform::copy_file_keep_times(dir / "missing.wav", dir / "c.wav"));
    EXPECT_FALSE(fs::exists(dir / "c.wav"));
}
