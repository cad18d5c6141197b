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
