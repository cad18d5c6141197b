/*
 * Checks the text of ffmpeg concat lists, with and without in and out points, and then joins two
 * real files through such a list. The list is written to disk, read back for comparison and passed
 * to ffmpeg with the input arguments built for it.
 */
#include "media/concat_list.hpp"

#include <gtest/gtest.h>

#include "media/job_runner.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using namespace testing_support;

TEST(ConcatList, QuotesAndLineEnds) {
    EXPECT_EQ(concat_list_text({"/tmp/a.mp3", "/tmp/b c.mp3"}), "file '/tmp/a.mp3'\nfile '/tmp/b c.mp3'\n");
    // Nothing can be escaped inside single quotes, so each apostrophe closes the quoted text, adds
    // an escaped quote and opens it again.
    EXPECT_EQ(concat_list_text({"/m/Don't stop.mp3"}), "file '/m/Don'\\''t stop.mp3'\n");
    EXPECT_EQ(concat_list_text({"/m/''.wav"}), "file '/m/'\\'''\\''.wav'\n");
    EXPECT_EQ(concat_list_text({"/m/čćž.wav"}), "file '/m/čćž.wav'\n");
    EXPECT_EQ(concat_list_text({}), "");
    EXPECT_EQ(concat_input_args("/tmp/list.txt"),
              (std::vector<std::string>{"-f", "concat", "-safe", "0", "-i", "/tmp/list.txt"}));
}

TEST(ConcatList, EntriesWithInAndOutPoints) {
    // An absent point writes no line, and whole seconds keep one decimal, as in 5.0.
    EXPECT_EQ(concat_entries_text({{"/w/it's.mp3", std::nullopt, 5.0}, {"/w/it's.mp3", 12.5, std::nullopt},
                                   {"/w/b.mp3", 1.0, 2.25}}),
              "file '/w/it'\\''s.mp3'\noutpoint 5.0\n"
              "file '/w/it'\\''s.mp3'\ninpoint 12.5\n"
              "file '/w/b.mp3'\ninpoint 1.0\noutpoint 2.25\n");
}

TEST_F(ProgramDirTest, ConcatOfRealFilesWithAQuoteInTheName) {
    fs::path dir = scratch_dir("concat");
    auto a = make_media(dir, "Don't stop.wav", {"sine=frequency=440:duration=1"});
    auto b = make_media(dir, "čćž [b] $x.wav", {"sine=frequency=880:duration=2"});
    fs::path list = dir / "list.txt";
    std::string error;
    ASSERT_TRUE(write_concat_list(list, {a, b}, &error)) << error;
    EXPECT_EQ(*platform::read_file(list), concat_list_text({a, b}));

    auto args = concat_input_args(list);
    fs::path out = dir / "joined.wav";
    args.insert(args.begin(), "-y");
    args.insert(args.end(), {"-c", "copy", out.string()});
    std::optional<int> rc;
    std::string err;
    // The result arrives through a callback while pump_until runs, so rc and err must outlive that
    // wait.
    run_ffmpeg(args, [&](int code, const std::string& e) {
        rc = code;
        err = e;
    });
    ASSERT_TRUE(pump_until([&] { return rc.has_value(); }));
    ASSERT_EQ(rc, 0) << err;
    auto d = probe_duration(out);
    ASSERT_TRUE(d);
    EXPECT_NEAR(*d, 3.0, 0.05);
}
