#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "annotations/annotation_files.hpp"
#include "support/harness.hpp"

namespace {

TEST(AnnotationFileText, WritesThreeDecimalsWithPointAndLineFeeds) {
    EXPECT_EQ(tekst_gresaka({{12.5, 14.25}, {0.0, 1.0005}}), "12.500\t14.250\n0.000\t1.000\n");
    EXPECT_EQ(tekst_oznaka({10.0, 30.1239}), "10.000\n30.124\n");
    EXPECT_EQ(tekst_gresaka({}), "");
    EXPECT_EQ(tekst_oznaka({}), "");
}

TEST(AnnotationFileText, WritesThePointAlsoUnderADecimalCommaLocale) {
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Build the German locale privately when the system has none.
        auto dir = testing_support::scratch_dir("locale");
        testing_support::run_program({"localedef", "-i", "de_DE", "-f", "UTF-8", (dir / "de_DE.UTF-8").string()});
        ::setenv("LOCPATH", dir.c_str(), 1);
        bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
        if (!ok) GTEST_SKIP() << "no locale with a decimal comma";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale really uses a comma";
    EXPECT_EQ(tekst_gresaka({{1.5, 2.25}}), "1.500\t2.250\n");
    EXPECT_EQ(tekst_oznaka({3.0}), "3.000\n");
    EXPECT_EQ(procitaj_broj("1.5"), 1.5);
    EXPECT_EQ(procitaj_greske("1.500\t2.250\n"), (std::vector<TimeSpan>{{1.5, 2.25}}));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AnnotationFileText, NumbersReadBackAsTheyWereWritten) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12.500", 12.5}, {" 3 ", 3.0},      {"+2.5", 2.5},     {"-1.25", -1.25},   {"1e1", 10.0},
        {".5", 0.5},      {"x", std::nullopt}, {"", std::nullopt}, {"1,5", std::nullopt},
        {"1.5s", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"++1", std::nullopt},
        {"\xEF\xBB\xBF" "1.000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(procitaj_broj(c.text), c.value) << '"' << c.text << '"';
}

TEST(AnnotationFileText, ErrorsFileReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::vector<TimeSpan>> expected;
    } cases[] = {
        {"a blank line and three fields are skipped", "1.000\t2.000\n\n5.000\t6.000\t7.000\n",
         std::vector<TimeSpan>{{1.0, 2.0}}},
        {"file order, no sorting or validation", "9.000\t10.000\r\n  3.000\t1.000  \n",
         std::vector<TimeSpan>{{9.0, 10.0}, {3.0, 1.0}}},
        {"one field is skipped", "4.000\n1.000\t2.000", std::vector<TimeSpan>{{1.0, 2.0}}},
        {"a field that is not a number spoils the file", "1.000\t2.000\nx\t2\n", std::nullopt},
        {"a byte order mark fails the first line", "\xEF\xBB\xBF" "1.000\t2.000\n3.000\t4.000\n", std::nullopt},
        {"empty file", "", std::vector<TimeSpan>{}},
        {"an empty field", "1.000\t\t2.000\n", std::vector<TimeSpan>{}},
    };
    for (const auto& c : cases) EXPECT_EQ(procitaj_greske(c.text), c.expected) << c.what;
}

TEST(AnnotationFileText, CuePointFileReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::vector<double>> expected;
    } cases[] = {
        {"sorted, duplicates stay", "30.000\n10.000\n10.000\n", std::vector<double>{10.0, 10.0, 30.0}},
        {"blank lines and white space", "\n  5.500 \r\n\n", std::vector<double>{5.5}},
        {"a word spoils the file", "1.000\nzwei\n", std::nullopt},
        {"two fields on a line spoil the file", "1.000\t2.000\n", std::nullopt},
        {"a byte order mark fails the first line", "\xEF\xBB\xBF" "1.000\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(procitaj_oznake(c.text), c.expected) << c.what;
}

TEST(AnnotationFileText, WhatIsWrittenIsReadBack) {
    std::vector<TimeSpan> greske{{100.125, 101.5}, {3.0, 4.75}};
    EXPECT_EQ(procitaj_greske(tekst_gresaka(greske)), greske);
    std::vector<double> oznake{1.25, 20.0, 3600.5};
    EXPECT_EQ(procitaj_oznake(tekst_oznaka(oznake)), oznake);
}

}  // namespace
