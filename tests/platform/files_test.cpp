/*
 * Runs the file helpers on real files in scratch folders and checks the outcome on disk: contents,
 * permissions, times and what is left behind. Replacing and plain copying are tested apart because
 * they treat an existing target differently. The copy tests steer the method through CopyWays,
 * whose step callback both reports progress and can stop the work. Later tests cover delayed
 * removal and the wording of system errors, which depends on the language loaded last.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <fstream>

#include "i18n/catalogue.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using testing_support::scratch_dir;

TEST(Files, ReplacingKeepsPermissionsAndNeverDamagesTheDestination) {
    fs::path dir = scratch_dir("files");
    fs::path dest = dir / "ključ 'x'.ini";
    std::ofstream(dest) << "old";
    // 0640 differs from the 0644 that a usual umask gives a new file, so a replacement that lost
    // the old mode would show.
    chmod(dest.c_str(), 0640);
    ASSERT_TRUE(platform::write_file_atomic(dest, "new"));
    EXPECT_EQ(platform::read_file(dest), "new");
    struct stat st{};
    stat(dest.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    fs::path src = dir / "src.mp3";
    std::ofstream(src) << "media bytes";
    // On POSIX a rename over a file asks for write permission on the folder, not on the file, so
    // the read-only mark has to be respected on purpose.
    chmod(dest.c_str(), 0444);  // marked read-only by the user
    std::string error;
    EXPECT_FALSE(platform::copy_file_replacing(src, dest, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(platform::read_file(dest), "new");

    // Emptying the destination before reading would destroy the source here, so the call must fail
    // with the bytes intact.
    EXPECT_FALSE(platform::copy_file_replacing(src, src, &error));  // onto itself
    EXPECT_EQ(platform::read_file(src), "media bytes");

    chmod(dest.c_str(), 0644);
    ASSERT_TRUE(platform::copy_file_replacing(src, dest, &error)) << error;
    EXPECT_EQ(platform::read_file(dest), "media bytes");
    EXPECT_EQ(fs::last_write_time(dest), fs::last_write_time(src));
    // No stray temporary files are left beside the destination.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The first copy creates the target that the second one must refuse, so the order of the two calls
// matters.
TEST(Files, CopyKeepingTimesRefusesAnExistingTarget) {
    fs::path dir = scratch_dir("files");
    fs::path src = dir / "a.wav", dest = dir / "b.wav";
    std::ofstream(src) << "abc";
    ASSERT_TRUE(platform::copy_file_keep_times(src, dest));
    EXPECT_EQ(fs::last_write_time(dest), fs::last_write_time(src));
    EXPECT_FALSE(platform::copy_file_keep_times(src, dest));
    // A source that cannot be opened must not leave an empty target.
    EXPECT_FALSE(platform::copy_file_keep_times(dir / "missing.wav", dir / "c.wav"));
    EXPECT_FALSE(fs::exists(dir / "c.wav"));
}

namespace {
// A few MiB of varied bytes: more than one chunk of every way.
std::string varied_bytes(size_t n) {
    std::string s(n, '\0');
    // The fixed seed gives the same bytes on every run, and unsigned arithmetic wraps without
    // undefined behaviour.
    unsigned x = 12345;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        // The byte is taken from bits 16 to 23 because the low bits of such a generator repeat
        // quickly; the lowest one merely alternates.
        c = static_cast<char>(x >> 16);
    }
    return s;
}
}  // namespace

TEST(Files, EveryWayOfCopyingGivesTheSameBytesAndKeepsTheTimes) {
    fs::path dir = scratch_dir("ways");
    fs::path src = dir / "big.mp4";
    // 9 MiB plus 4321 is 9441505 bytes; the uneven tail makes the last chunk a partial one.
    const std::string bytes = varied_bytes((size_t{9} << 20) + 4321);
    ASSERT_TRUE(platform::write_file_atomic(src, bytes));
    // An old file: the copy must not get today's time.
    struct timespec old[2] = {{1000000000, 5}, {1200000000, 7}};
    struct stat s{};
    ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), old, 0), 0);
    ::stat(src.c_str(), &s);

    struct Case {
        bool reflink, range;
    };
    int n = 0;
    // The cases go from every way allowed down to plain reading and writing, each with its own
    // target name because an existing target is refused.
    for (Case c : {Case{true, true}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(n);
        fs::path dest = dir / ("copy" + std::to_string(n++) + ".mp4");
        ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), old, 0), 0);  // an earlier copy read it
        platform::CopyWays ways;
        ways.reflink = c.reflink;
        ways.copy_range = c.range;
        std::uint64_t last = 0;
        int steps = 0;
        // Returning 0 lets the copy go on. The count may repeat but never fall, and the total must
        // be right from the first call.
        ways.step = [&](std::uint64_t copied, std::uint64_t total) {
            EXPECT_EQ(total, bytes.size());
            EXPECT_GE(copied, last);
            last = copied;
            ++steps;
            return 0;
        };
        std::string error;
        ASSERT_TRUE(platform::copy_file_keep_times(src, dest, &error, nullptr, &ways)) << error;
        // The times before anything reads the copy (a read may move its access time).
        struct stat d{};
        ::stat(dest.c_str(), &d);
        // Compared inside EXPECT_TRUE so that a failure does not print two strings of 9 MiB.
        EXPECT_TRUE(platform::read_file(dest) == bytes);
        // As `last` starts at 0, this also requires at least one report from a clone, which has no
        // chunks to count.
        EXPECT_EQ(last, bytes.size());
        EXPECT_EQ(ways.copied, bytes.size());
        // Only the last case can name the way used: whether cloning or range copying works depends
        // on the file system and kernel.
        if (!c.reflink && !c.range) EXPECT_EQ(ways.used, platform::CopyWay::read_write);
        // Without a clone the copy goes in steps that report progress.
        if (ways.used != platform::CopyWay::reflink) EXPECT_GE(steps, 3);
        EXPECT_EQ(d.st_mtim.tv_sec, s.st_mtim.tv_sec);
        EXPECT_EQ(d.st_mtim.tv_nsec, s.st_mtim.tv_nsec);
        // The access time is compared in whole seconds only, the modification time to the
        // nanosecond.
        EXPECT_EQ(d.st_atim.tv_sec, s.st_atim.tv_sec);
    }
}

TEST(Files, ACopyStoppedByItsStepLeavesNothingBehind) {
    fs::path dir = scratch_dir("stop");
    fs::path src = dir / "a.wav", dest = dir / "b.wav";
    ASSERT_TRUE(platform::write_file_atomic(src, varied_bytes(size_t{9} << 20)));
    for (bool range : {true, false}) {
        platform::CopyWays ways;
        ways.reflink = false;
        ways.copy_range = range;
        // Stopped half way, after data was written.
        ways.step = [](std::uint64_t copied, std::uint64_t) { return copied > 0 ? ECANCELED : 0; };
        std::string error;
        int code = 0;
        // The value returned by the step comes back as the error code, so a caller can tell a
        // cancelled copy from a failed one.
        EXPECT_FALSE(platform::copy_file_keep_times(src, dest, &error, &code, &ways));
        EXPECT_EQ(code, ECANCELED);
        // Shows that the stop came after bytes had moved, so the missing target is not just a copy
        // that never began.
        EXPECT_GT(ways.copied, 0u);
        EXPECT_FALSE(fs::exists(dest));
    }
}

TEST(Files, RemoveSoonDeletesSmallFilesAtOnceAndBigOnesShortlyAfter) {
    fs::path dir = scratch_dir("soon");
    fs::path small = dir / "list.txt", big = dir / "piece.ts";
    ASSERT_TRUE(platform::write_file_atomic(small, "file 'a'\n"));
    {
        // Seeking to one byte before 17 MiB and writing a single byte gives the file its full size
        // without writing all its data.
        std::ofstream out(big, std::ios::binary);
        out.seekp((std::streamoff{17} << 20) - 1);
        out.put('x');
    }
    // The missing name must neither throw nor keep the other two from being removed.
    platform::remove_soon({small, big, dir / "missing.ts"});
    // The small file is checked with no wait, so it must be gone when the call returns; the big
    // one gets up to ten seconds.
    EXPECT_FALSE(fs::exists(small));
    EXPECT_TRUE(testing_support::pump_until([&] { return !fs::exists(big); }, std::chrono::seconds(10)));
}

// The causes a user meets are said in the interface language, never in the
// system's English inside a Serbian sentence.
TEST(Files, CommonErrorCausesAreTranslated) {
    struct Case { int err; const char* sr; const char* en; };
    const Case cases[] = {
        {ENOENT, "datoteka ili fascikla ne postoji", "the file or folder does not exist"},
        {ENOSPC, "nema mesta na disku", "no space left on the disk"},
        {ENAMETOOLONG, "naziv datoteke je predugačak", "the file name is too long"},
        {EACCES, "nema dozvole za pristup", "permission denied"},
        {EROFS, "disk je samo za čitanje", "the disk is read-only"},
    };
    load_language("sr");
    for (const auto& c : cases) EXPECT_EQ(platform::errno_text(c.err), c.sr);
    // The std::error_code route must give the same sentence as the plain errno for ENOSPC.
    EXPECT_EQ(platform::error_code_text(std::make_error_code(std::errc::no_space_on_device)), "nema mesta na disku");
    load_language("en");
    for (const auto& c : cases) EXPECT_EQ(platform::errno_text(c.err), c.en);
    // errno_text takes no language argument, so this setting decides its answers and stays in
    // force after the test.
    load_language("sr");
    // An uncommon cause still says something.
    EXPECT_FALSE(platform::errno_text(EPROTO).empty());
}
