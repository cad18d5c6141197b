/*
 * Checks that file paths survive the trip to clipboard text and back, and that lists written by
 * other programs are read leniently: entries that are not usable local paths are dropped and the
 * rest are kept.
 */
#include <gtest/gtest.h>

#include "platform/clipboard.hpp"

using platform::file_uri;
using platform::parse_uri_list;

TEST(ClipboardFileList, EncodesAndReadsBack) {
    const std::string odd = "/tmp/x y/Don't #1 – čćž%.mp3";
    EXPECT_EQ(file_uri("/tmp/a b.mp3"), "file:///tmp/a%20b.mp3");
    EXPECT_EQ(parse_uri_list(file_uri(odd) + "\r\n"), std::vector<std::string>{odd});
    EXPECT_EQ(parse_uri_list(platform::gnome_copied_files_text({odd, "/b.wav"})),
              (std::vector<std::string>{odd, "/b.wav"}));
}

TEST(ClipboardFileList, CopesWithWhatOtherProgramsPut) {
    struct Case {
        std::string text;
        std::vector<std::string> paths;
    };
    // The explicit length 16 takes in the NUL after the 13 characters of the URI and CR LF; a
    // plain literal would end before it. Decoding runs once, so %2500 becomes the text %00 and not
    // a NUL, and an invalid escape such as %zz stays as written.
    const Case cases[] = {
        {"file:///a.mp3\r\nfile:///b%20c.wav\r\n", {"/a.mp3", "/b c.wav"}},
        {"file:///a.mp3\nfile:///b.wav", {"/a.mp3", "/b.wav"}},
        {std::string("file:///a.mp3\r\n\0", 16), {"/a.mp3"}},
        {"# comment\r\nhttp://host/x.mp3\r\nfile://localhost/c%C4%8D.mp3\r\n", {"/cč.mp3"}},
        {"copy\nfile:///x.mp4", {"/x.mp4"}},
        {"FILE:///Upper.mp3", {"/Upper.mp3"}},
        {"file:///bad%zz.mp3", {"/bad%zz.mp3"}},
        {"file://otherhost/x.mp3\r\n", {}},
        {"file:/home/u/one%20slash.mp3\r\n", {"/home/u/one slash.mp3"}},  // as file managers write it
        {"file:///a%00.mp3\r\nfile:///b.mp3\r\n", {"/b.mp3"}},  // a NUL would cut the path short
        {"file:/x%2500.mp3", {"/x%00.mp3"}},
        {"file:relative.mp3\r\nfile:", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_uri_list(c.text), c.paths);
    }
}
