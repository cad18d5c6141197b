/*
 * Checks the text form of both annotation lists without a window. tekst_gresaka and tekst_oznaka
 * turn lists into lines; procitaj_greske and procitaj_oznake turn text back into a list with a
 * count of skipped lines and a flag for a list cut at the cap. Both directions keep to a decimal
 * point in whatever locale, and to times from 0 to 360000 s.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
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
    // The name is copied into a string because a later setlocale call may overwrite the buffer
    // returned here. The locale belongs to the whole process and has to be put back at the end;
    // the checks are EXPECT, not ASSERT, so a failed one still gets there.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Build the German locale privately when the system has none.
        auto dir = testing_support::scratch_dir("locale");
        testing_support::run_program({"localedef", "-i", "de_DE", "-f", "UTF-8", (dir / "de_DE.UTF-8").string()});
        ::setenv("LOCPATH", dir.c_str(), 1);
        bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
        // A failed setlocale leaves the locale as it was, so skipping here needs no restoring.
        if (!ok) GTEST_SKIP() << "no locale with a decimal comma";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale really uses a comma";
    EXPECT_EQ(tekst_gresaka({{1.5, 2.25}}), "1.500\t2.250\n");
    EXPECT_EQ(tekst_oznaka({3.0}), "3.000\n");
    EXPECT_EQ(procitaj_broj("1.5"), 1.5);
    EXPECT_EQ(procitaj_greske("1.500\t2.250\n").lista, (std::vector<TimeSpan>{{1.5, 2.25}}));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AnnotationFileText, NumbersReadBackAsTheyWereWritten) {
    // The whole text has to be one number, apart from white space around it. Negative numbers pass
    // here, as -1.25 shows; it is the list readers that turn them away.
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
    using G = std::vector<TimeSpan>;
    const std::string digits3000(3000, '7');
    // The skipped count is of lines, not fields: nan with inf costs 1, and the five bad lines of
    // that case make 5. The rubbish case gives its length because the text begins with a zero
    // byte, where a plain C string would end.
    struct Case {
        const char* what;
        std::string text;
        G expected;
        size_t skipped;
    } cases[] = {
        {"a blank line is nothing, three fields are skipped", "1.000\t2.000\n\n5.000\t6.000\t7.000\n", G{{1.0, 2.0}}, 1},
        {"file order, no sorting", "9.000\t10.000\r\n  1.000\t3.000  \n", G{{9.0, 10.0}, {1.0, 3.0}}, 0},
        {"one field is skipped", "4.000\n1.000\t2.000", G{{1.0, 2.0}}, 1},
        {"a reversed span is dropped, the rest kept", "4.000\t2.000\n1.000\t2.000\n", G{{1.0, 2.0}}, 1},
        {"a field that is not a number costs only its line", "1.000\t2.000\nx\t2\n", G{{1.0, 2.0}}, 1},
        {"nan, inf, huge, negative and overlong lines go, the good one stays",
         "nan\tinf\n5\t8\n1e300\t1e301\n-1\t2\n" + digits3000 + "\t" + digits3000 + "\n0\t360001\n", G{{5.0, 8.0}}, 5},
        {"exactly the bound is a time", "0\t360000\n", G{{0.0, 360000.0}}, 0},
        {"a byte order mark fails the first line", "\xEF\xBB\xBF" "1.000\t2.000\n3.000\t4.000\n", G{{3.0, 4.0}}, 1},
        {"binary rubbish", std::string("\0\xff\t\x01\n", 5), G{}, 1},
        {"empty file", "", G{}, 0},
        {"an empty field", "1.000\t\t2.000\n", G{}, 1},
    };
    for (const auto& c : cases) {
        auto r = procitaj_greske(c.text);
        EXPECT_EQ(r.lista, c.expected) << c.what;
        EXPECT_EQ(r.preskoceno, c.skipped) << c.what;
        EXPECT_FALSE(r.skraceno) << c.what;
    }
}

TEST(AnnotationFileText, CuePointFileReadingRules) {
    using O = std::vector<double>;
    struct Case {
        const char* what;
        std::string text;
        O expected;
        size_t skipped;
    } cases[] = {
        {"sorted, duplicates stay", "30.000\n10.000\n10.000\n", O{10.0, 10.0, 30.0}, 0},
        {"blank lines and white space", "\n  5.500 \r\n\n", O{5.5}, 0},
        {"a huge time costs only its line", "10\n1e300\n", O{10.0}, 1},
        {"a negative time is no cue point", "-2.5\n4\n", O{4.0}, 1},
        {"minus zero is the start", "-0\n", O{0.0}, 0},
        {"a word is skipped", "1.000\nzwei\n", O{1.0}, 1},
        {"two fields on a line are skipped", "1.000\t2.000\n3\n", O{3.0}, 1},
        {"a byte order mark fails the first line", "\xEF\xBB\xBF" "1.000\n", O{}, 1},
    };
    for (const auto& c : cases) {
        auto r = procitaj_oznake(c.text);
        EXPECT_EQ(r.lista, c.expected) << c.what;
        EXPECT_EQ(r.preskoceno, c.skipped) << c.what;
        // -0.0 compares equal to 0.0, so the list check cannot see the sign; signbit can. The 0.0
        // for an empty list avoids calling front() on it, which is undefined.
        EXPECT_FALSE(std::signbit(r.lista.empty() ? 0.0 : r.lista.front())) << c.what;
    }
}

TEST(AnnotationFileText, AFileBeyondTheCapGivesTheFirstEntriesAndSaysSo) {
    std::string oznake, greske;
    // The loop includes the cap itself, which makes one entry too many; they count from 0, so the
    // last one kept is the cap minus 1.
    for (size_t i = 0; i <= NAJVISE_UNOSA; ++i) {
        oznake += std::to_string(i) + "\n";
        greske += std::to_string(i) + "\t" + std::to_string(i + 1) + "\n";
    }
    auto o = procitaj_oznake(oznake);
    EXPECT_EQ(o.lista.size(), NAJVISE_UNOSA);
    EXPECT_TRUE(o.skraceno);
    EXPECT_EQ(o.lista.back(), static_cast<double>(NAJVISE_UNOSA - 1));
    auto g = procitaj_greske(greske);
    EXPECT_EQ(g.lista.size(), NAJVISE_UNOSA);
    EXPECT_TRUE(g.skraceno);
    // Exactly the cap is a whole file.
    oznake.resize(oznake.rfind('\n', oznake.size() - 2) + 1);
    EXPECT_TRUE(procitaj_oznake(oznake).potpuno());
}

TEST(AnnotationFileText, NoTimeOutOfBoundsIsEverWritten) {
    // A time too long for the writer's buffer once came out as raw memory.
    const double nan = std::nan("");
    EXPECT_EQ(tri_decimale(1e300), "");
    EXPECT_EQ(tri_decimale(-1.0), "");
    EXPECT_EQ(tri_decimale(nan), "");
    EXPECT_EQ(tri_decimale(360000.0), "360000.000");
    // An unusable time takes its whole entry along and leaves no blank line. Among the spans, 4 to
    // 2 is lost for its order and 1 to 1e300 for one bad end.
    EXPECT_EQ(tekst_oznaka({10.0, 1e300, -3.0, nan}), "10.000\n");
    EXPECT_EQ(tekst_gresaka({{1.0, 2.0}, {4.0, 2.0}, {1.0, 1e300}}), "1.000\t2.000\n");
}

TEST(AnnotationFileText, WhatIsWrittenIsReadBack) {
    // The values fit three decimals, or they would not come back equal. Errors keep their order,
    // so 100.125 may stand before 3.0; cue points are sorted on reading, so they have to be given
    // in ascending order.
    std::vector<TimeSpan> greske{{100.125, 101.5}, {3.0, 4.75}};
    EXPECT_EQ(procitaj_greske(tekst_gresaka(greske)), (Procitano<TimeSpan>{greske}));
    std::vector<double> oznake{1.25, 20.0, 3600.5};
    EXPECT_EQ(procitaj_oznake(tekst_oznaka(oznake)), (Procitano<double>{oznake}));
}

}  // namespace
