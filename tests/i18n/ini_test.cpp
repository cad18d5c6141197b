#include <gtest/gtest.h>

#include "i18n/ini.hpp"

namespace {
const IniDialect kCatalogue{false, false};
const IniDialect kConfig{true, true};

std::optional<IniFile> parse(const std::string& text, IniDialect d = kCatalogue) { return parse_ini(text, d); }
}  // namespace

TEST(IniDialects, ContinuationLinesJoinWithLineBreaksAndKeepInnerBlankLines) {
    auto ini = parse("[help]\nHELP_TEXT = first\n  second\n\n  fourth\n\n\n[x]\na = 1\n");
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->get("help", "HELP_TEXT"), "first\nsecond\n\nfourth");
    EXPECT_EQ(ini->get("x", "a"), "1");
}

TEST(IniDialects, InvalidTextsAreRejectedAsAWhole) {
    const char* cases[] = {
        "[s]\na = 1\na = 2\n",          // duplicate key
        "[s]\na = 1\n[s]\nb = 2\n",     // duplicate section
        "a = 1\n[s]\n",                 // entry before any section
        "[s]\njust words\n",            // neither entry nor section
        "\xEF\xBB\xBF[s]\na = 1\n",     // byte-order mark is not skipped
    };
    for (const char* text : cases) EXPECT_FALSE(parse(text)) << text;
}

TEST(IniDialects, CatalogueSplitsOnlyAtFirstEqualsAndKeepsCase) {
    auto ini = parse("[strings]\nVreme: {0} = Time: {0} = x\nabc = lower\nABC = upper\n; comment\n# comment\n");
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->get("strings", "Vreme: {0}"), "Time: {0} = x");
    EXPECT_EQ(ini->get("strings", "abc"), "lower");
    EXPECT_EQ(ini->get("strings", "ABC"), "upper");
    EXPECT_EQ(ini->section("strings")->size(), 3u);
}

TEST(IniDialects, ConfigFoldsKeyCaseAcceptsColonAndKeepsPercentLiterally) {
    auto ini = parse("[FFmpeg]\nPATH: /opt/100%/ffmpeg\n[Markeri]\nmarker_in = \n", kConfig);
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->get("FFmpeg", "path"), "/opt/100%/ffmpeg");
    EXPECT_EQ(ini->get("Markeri", "MARKER_IN"), "");
    EXPECT_FALSE(ini->get("ffmpeg", "path"));  // section names keep their case
    EXPECT_FALSE(parse("[s]\nKey = 1\nkey = 2\n", kConfig));
}

TEST(IniDialects, WrittenFormRoundTrips) {
    IniFile ini;
    ini.set("Podesavanja", "tema", "svetla");
    ini.set("Markeri", "marker_in", "10.0");
    ini.set("Markeri", "marker_out", "");
    ini.set("Markeri", "filepath", "/home/a/b 100%.mp3");
    const std::string text = write_ini(ini);
    EXPECT_EQ(text,
              "[Podesavanja]\ntema = svetla\n\n[Markeri]\nmarker_in = 10.0\nmarker_out = \nfilepath = /home/a/b "
              "100%.mp3\n\n");
    auto back = parse(text, kConfig);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get("Markeri", "filepath"), "/home/a/b 100%.mp3");
    EXPECT_EQ(back->get("Markeri", "marker_out"), "");
}

TEST(IniDialects, AnyFileNameSurvivesAWriteAndARead) {
    const char* names[] = {
        "/m/a\n# not a comment.mp3",   // a line break followed by "#"
        "/m/a\n; nor this.mp3",         // ... or by ";"
        "/m/a\n   indented.mp3",        // leading blanks of the next line
        "/m/a\r\nb.mp3",                // CR LF inside the name
        "/m/a\rb.mp3",                  // a lone CR
        "/m/a\n\n\tb  \n[x]\nk = v.mp3", // blank line, tab, trailing blanks, a section and a key
        "/m/kraj\r",                    // a CR at the very end
    };
    for (const char* name : names) {
        for (IniDialect d : {kConfig, kCatalogue}) {
            IniFile ini;
            ini.fold_key_case = d.fold_key_case;
            ini.set("Markeri", "filepath", name);
            ini.set("Markeri", "marker_in", "1.5");
            auto back = parse(write_ini(ini), d);
            ASSERT_TRUE(back) << testing::PrintToString(std::string(name));
            EXPECT_EQ(back->get("Markeri", "filepath"), name) << testing::PrintToString(std::string(name));
            EXPECT_EQ(back->get("Markeri", "marker_in"), "1.5");
        }
    }
}

TEST(IniDialects, HandWrittenFilesReadAsBefore) {
    // CR LF throughout: the CRs are line ends, never part of a value.
    auto crlf = parse("[s]\r\na = 1\r\nb = two\r\n  lines\r\n", kConfig);
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->get("s", "a"), "1");
    EXPECT_EQ(crlf->get("s", "b"), "two\nlines");
    // Indented comments below a value and blanks around values.
    auto hand = parse("[s]\nkey =   value   \n  ; note\nnext = x\n", kConfig);
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->get("s", "key"), "value");
    EXPECT_EQ(hand->get("s", "next"), "x");
}
