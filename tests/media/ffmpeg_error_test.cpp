/*
 * Checks how FFmpeg's error output is cut down to an excerpt and how the frame shows that excerpt
 * in a modal box. The excerpt tests feed handmade text to ffmpeg_error_excerpt; the dialog tests
 * hand text to the frame's _ffmpeg_error under wxTEST_DIALOG, where ExpectMessage answers the box
 * and passes its caption and text back through pointers to the test's locals. One dialog test
 * takes its text from a real failed job, so it has to pump the event loop until the done callback
 * has filled in that text.
 */
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "media/ffmpeg_error_recipes.hpp"
#include "media/job_runner.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {

std::string numbered_lines(int n, const std::string& sep = "\n") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + sep;
    return s;
}

// A message box answered with OK; its caption and text are kept.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog> {
public:
    // The strings stay owned by the test and must outlive the expectation.
    ExpectMessage(std::string* message, std::string* caption) : m_message(message), m_caption(caption) {}

protected:
    // The hook is const, so the results leave through the pointers and not through members.
    int OnInvoked(wxMessageDialog* dlg) const override {
        *m_message = u8(dlg->GetMessage());
        *m_caption = u8(dlg->GetTitle());
        return wxID_OK;
    }

private:
    std::string* m_message;
    std::string* m_caption;
};

}  // namespace

TEST(FfmpegErrorExcerpt, KeywordLinesInOrder) {
    std::string err =
        "ffmpeg version 5.1\n  built with gcc\n[mp3 @ 0x1] Invalid data\nsize=1kB time=00:00:01.00\r"
        "harmless\nConversion failed!\n";
    // The banner, the status line and "harmless" hold no keyword and drop out; the kept lines are
    // joined without a final line end.
    EXPECT_EQ(ffmpeg_error_excerpt(err), "[mp3 @ 0x1] Invalid data\nConversion failed!");
}

TEST(FfmpegErrorExcerpt, KeywordsMatchWithExactCase) {
    struct Case {
        const char* line;
        bool kept;
    };
    const Case cases[] = {
        {"An Error", true},         {"an error", true},          {"ERROR", false},         {"Invalid x", true},
        {"invalid x", true},        {"INVALID", false},          {"No such file", true},   {"no such file", false},
        {"Conversion failed!", true}, {"matches no streams", true}, {"not found", true},  {"Not Found", false},
        {"Could not open", true},   {"could not", false},        {"Unable to", true},      {"unable to", false},
        {"failed", true},           {"Failed", false},           {"unrecognized", true},   {"Unrecognized", false},
        {"Option x", true},         {"option x", false},         {"Stream #0", true},      {"stream", false},
        {"moov atom", true},        {"MOOV", false},             {"filter graph", true},   {"Filter", false},
    };
    for (const auto& c : cases) {
        // A kept line comes back alone. Without a keyword the excerpt falls back to head and tail,
        // which brings in "first" and "last", so the comparison turns false.
        std::string err = std::string("first\n") + c.line + "\nlast\n";
        EXPECT_EQ(ffmpeg_error_excerpt(err) == c.line, c.kept) << c.line;
    }
}

TEST(FfmpegErrorExcerpt, FirstThirtyKeptLines) {
    std::string err;
    // The lines end in CR LF, so a carriage return left on a kept line would break the comparison
    // as well.
    for (int i = 1; i <= 40; ++i) err += "Error " + std::to_string(i) + "\r\n";
    std::string expected;
    for (int i = 1; i <= 30; ++i) expected += (i > 1 ? "\n" : "") + std::string("Error ") + std::to_string(i);
    EXPECT_EQ(ffmpeg_error_excerpt(err), expected);
}

TEST(FfmpegErrorExcerpt, WithoutKeywordsHeadAndTail) {
    // Of 40 lines the first 15 and the last 10 stay; 16 to 30 give way to "...".
    std::string expected;
    for (int i = 1; i <= 15; ++i) expected += "line " + std::to_string(i) + "\n";
    expected += "...";
    for (int i = 31; i <= 40; ++i) expected += "\nline " + std::to_string(i);
    EXPECT_EQ(ffmpeg_error_excerpt(numbered_lines(40)), expected);
    EXPECT_EQ(ffmpeg_error_excerpt(numbered_lines(40, "\r")), expected);

    // Short texts overlap; one line is shown twice around "...".
    EXPECT_EQ(ffmpeg_error_excerpt("just one line"), "just one line\n...\njust one line");
    std::string three = ffmpeg_error_excerpt("a\nb\nc\n");
    EXPECT_EQ(three, "a\nb\nc\n...\na\nb\nc");
    EXPECT_EQ(ffmpeg_error_excerpt(""), "...");
}

TEST_F(FrameTest, FailureDialogShowsTheRelevantLinesOfARealFailure) {
    auto media = scratch_dir("media");
    auto in = make_media(media, "in.wav", {"sine=frequency=440:duration=1"});
    std::optional<int> rc;
    std::string err;
    run_ffmpeg({"-y", "-i", in.string(), "-af", "kelvoranosuchfilter", (media / "o.wav").string()},
               [&](int code, const std::string& e) {
                   rc = code;
                   err = e;
               });
    ASSERT_TRUE(pump_until([&] { return rc.has_value(); }));
    // An empty optional also differs from 0, so this check means something only after the wait
    // above.
    ASSERT_NE(rc, 0);

    std::string message, caption;
    wxTEST_DIALOG(frame->_ffmpeg_error(err), ExpectMessage(&message, &caption));
    EXPECT_EQ(caption, "Greška");
    ASSERT_EQ(message.rfind("FFmpeg greška:\n\n", 0), 0u) << message;
    std::string excerpt = message.substr(16);
    EXPECT_NE(excerpt.find("No such filter: 'kelvoranosuchfilter'"), std::string::npos) << excerpt;
    EXPECT_EQ(excerpt.find("ffmpeg version"), std::string::npos) << "the banner is not an error line";
    EXPECT_EQ(label_text(frame->lbl_status), "Greška pri obradi.");
    ASSERT_FALSE(sounds.alerts.empty());
    EXPECT_TRUE(sounds.alerts.back());
}

TEST_F(FrameTest, FailureDialogOfTheMissingToolMessage) {
    std::string message, caption;
    const std::string msg = "FFmpeg nije pronađen! Tražim u: /x/ffmpeg/bin/ffmpeg";
    // This text holds no keyword, so the head-and-tail fallback shows the single line twice.
    wxTEST_DIALOG(frame->_ffmpeg_error(msg), ExpectMessage(&message, &caption));
    EXPECT_EQ(message, "FFmpeg greška:\n\n" + msg + "\n...\n" + msg);
    // The frame stays the same; caption and heading must follow the language at the moment of the
    // call.
    load_language("en");
    wxTEST_DIALOG(frame->_ffmpeg_error(msg), ExpectMessage(&message, &caption));
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(message.rfind("FFmpeg error:\n\n", 0), 0u);
}
