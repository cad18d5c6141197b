/*
 * Checks the calculations behind the annotation commands as plain functions, with no window and no
 * media file. Error spans go in and the pieces to keep come out, with komadi_u_redu as the check
 * on their order. Cue points become the sections of a split, and separate functions give the parts
 * their file names and ffmpeg arguments. Times are seconds, and a piece is a start and an end, not
 * a length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "annotations/annotation_recipes.hpp"
#include "i18n/catalogue.hpp"

namespace {

TEST(ErrorRemovalRecipe, KeptPieces) {
    // A piece has to be longer than 0.05 s to be kept. 10 - 9.95 comes out a hair above 0.05 in
    // binary and that tail is still to be dropped, so a plain comparison of the difference with
    // 0.05 would fail the row. In the nested row the end reached so far must stay 20; taking 15
    // from the inner error would bring back 15 to 20.
    struct Case {
        const char* what;
        std::vector<TimeSpan> greske;
        std::optional<double> duration;
        std::vector<Komad> expected;
    } cases[] = {
        {"a 0.02 s head and a 0.03 s gap go with the errors", {{0.02, 3.0}, {3.03, 5.0}}, 10.0, {{5.0, 10.0}}},
        {"a nested error never shortens the removed span", {{10, 20}, {12, 15}}, 60.0, {{0.0, 10.0}, {20.0, 60.0}}},
        {"overlapping errors merge", {{5, 10}, {8, 12}}, 30.0, {{0.0, 5.0}, {12.0, 30.0}}},
        {"marking order does not matter", {{40, 50}, {10, 20}}, 60.0, {{0.0, 10.0}, {20.0, 40.0}, {50.0, 60.0}}},
        {"a tail of 0.05 s is dropped", {{2, 9.95}}, 10.0, {{0.0, 2.0}}},
        {"a tail just above 0.05 s stays", {{2, 9.9}}, 10.0, {{0.0, 2.0}, {9.9, 10.0}}},
        {"a gap of exactly 0.05 s is dropped", {{1, 2}, {2.05, 3}}, 10.0, {{0.0, 1.0}, {3.0, 10.0}}},
        {"errors covering the whole file keep nothing", {{0.0, 10.0}}, 10.0, {}},
        {"without a duration nothing after the last error", {{5, 6}}, std::nullopt, {{0.0, 5.0}}},
        // Taken as it stands, 4-2 kept 0-4 and 2-6.03: a result 8.07 s long.
        {"a reversed span marks nothing", {{4.0, 2.0}}, 6.03, {{0.0, 6.03}}},
        {"a reversed span beside a good one", {{4.0, 2.0}, {1.0, 1.5}}, 6.0, {{0.0, 1.0}, {1.5, 6.0}}},
        {"a span that is not a number marks nothing", {{std::nan(""), 3.0}, {1.0, 1.5}}, 6.0,
         {{0.0, 1.0}, {1.5, 6.0}}},
    };
    for (const auto& c : cases) {
        auto komadi = sacuvani_komadi(c.greske, c.duration);
        EXPECT_EQ(komadi, c.expected) << c.what;
        EXPECT_TRUE(komadi_u_redu(komadi)) << c.what;
    }
}

TEST(ErrorRemovalRecipe, PiecesOutOfOrderAreNeverKept) {
    // Pieces may touch, as 1.0 and 1.0 do, but not overlap. Ordering comparisons with NaN are
    // false, so the check has to ask for what is right rather than look for what is wrong, or the
    // last row would pass.
    struct Case {
        std::vector<Komad> komadi;
        bool u_redu;
    } cases[] = {
        {{}, true},
        {{{0.0, 1.0}, {1.0, 2.0}}, true},
        {{{0.0, 4.0}, {2.0, 6.03}}, false},  // overlapping
        {{{3.0, 4.0}, {0.0, 1.0}}, false},   // unordered
        {{{2.0, 2.0}}, false},               // empty
        {{{-1.0, 2.0}}, false},              // before the start
        {{{0.0, std::nan("")}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(komadi_u_redu(c.komadi), c.u_redu) << testing::PrintToString(c.komadi);
}

TEST(ErrorMarkRecipe, CursorTargetAfterTheErrorEnd) {
    // The target is 0.3 s after the end, limited to the duration and rounded to one decimal: 59.9
    // gives 60.2, then 60.0. Without a duration nothing is added.
    struct Case {
        double end;
        std::optional<double> duration;
        double expected;
    } cases[] = {
        {12.34, 60.0, 12.6},           // 12.64 to one decimal
        {59.9, 60.0, 60.0},            // limited to the duration
        {12.34, std::nullopt, 12.3},   // no duration: the end itself
        {0.95, 10.0, 1.2},             // 1.25 is not exact in binary: 1.25 -> 1.2 (half to even)
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(cilj_posle_greske(c.end, c.duration), c.expected) << c.end;
}

TEST(ListRecipe, DeleteRemovesEveryEntryWithinAMillisecond) {
    std::vector<TimeSpan> greske{{1.0, 2.0}, {5.0, 6.0}, {1.0004, 1.9996}, {1.0, 2.5}};
    // Both ends have to match: 1.0004 to 1.9996 is 0.0004 off at each end and goes, while 1.0 to
    // 2.5 shares just the start and stays.
    EXPECT_EQ(ukloni_greske_kao(greske, {1.0, 2.0}), 2u);
    EXPECT_EQ(greske, (std::vector<TimeSpan>{{5.0, 6.0}, {1.0, 2.5}}));

    std::vector<double> oznake{10.0, 10.0005, 10.002, 20.0};
    EXPECT_EQ(ukloni_oznake_kao(oznake, 10.0), 2u);
    EXPECT_EQ(oznake, (std::vector<double>{10.002, 20.0}));
}

TEST(ListRecipe, ItemTexts) {
    load_language("sr");
    // Times are cut to whole seconds, not rounded: 65.9 shows as 00:01:05, and the length of 3.9
    // as 00:00:03.
    EXPECT_EQ(stavka_greske({62.0, 65.9}), "Greška : 00:01:02 – 00:01:05  (00:00:03)");
    EXPECT_EQ(stavka_oznake(3, 135.7), "Oznaka 3: 00:02:15");
    EXPECT_EQ(sortirane_greske({{5, 6}, {1, 2}, {1, 3}}), (std::vector<TimeSpan>{{1, 2}, {1, 3}, {5, 6}}));
}

TEST(SplitRecipe, SectionsBetweenCuePoints) {
    // A duration of 0 means that none is known, so no part follows the last cue point. A section
    // too short to keep is left out, not joined to a neighbour: 10.0 to 10.01 is gone and the next
    // part starts at 10.01.
    struct Case {
        const char* what;
        std::vector<double> oznake;
        double duration;
        std::vector<Komad> expected;
    } cases[] = {
        {"two cue points, three parts", {20.0, 40.0}, 60.0, {{0.0, 20.0}, {20.0, 40.0}, {40.0, 60.0}}},
        {"a cue point at 0.005 s adds no part", {0.005, 30.0}, 60.0, {{0.005, 30.0}, {30.0, 60.0}}},
        {"no duration: the split ends at the last cue point", {10.0, 25.0}, 0.0, {{0.0, 10.0}, {10.0, 25.0}}},
        {"duplicates count once", {10.0, 10.0}, 20.0, {{0.0, 10.0}, {10.0, 20.0}}},
        {"a section of 0.01 s is dropped", {10.0, 10.01}, 20.0, {{0.0, 10.0}, {10.01, 20.0}}},
        {"cue points past the end cut nothing", {10.0, 30.0, 45.0}, 20.0, {{0.0, 10.0}, {10.0, 20.0}}},
        {"a cue point at the end", {20.0}, 20.0, {{0.0, 20.0}}},
        {"a negative cue point makes no empty first part", {-5.0, 10.0}, 20.0, {{0.0, 10.0}, {10.0, 20.0}}},
        {"nor one that is not a number", {std::nan(""), 10.0}, 20.0, {{0.0, 10.0}, {10.0, 20.0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(delovi_podele(c.oznake, c.duration), c.expected) << c.what;
}

TEST(SplitRecipe, PartNames) {
    EXPECT_EQ(ime_dela(1, ".mp3"), "01.mp3");
    EXPECT_EQ(ime_dela(99, ".mp3"), "99.mp3");
    EXPECT_EQ(ime_dela(100, ".mp3"), "100.mp3");
}

TEST(SplitRecipe, PartNamesNeverTakeAnExistingName) {
    using V = std::vector<std::string>;
    // The names are one unbroken run that has to be free as a whole. With 02 and 05 taken, 01 is
    // free but a run of two would need 02 as well, so it starts at 03.
    struct Case {
        const char* what;
        std::set<std::string> postoje;
        size_t n;
        V expected;
    } cases[] = {
        {"an empty folder", {}, 3, V{"01.mp3", "02.mp3", "03.mp3"}},
        {"other files do not matter", {"01.wav", "song.mp3"}, 2, V{"01.mp3", "02.mp3"}},
        {"an earlier split: numbered on after it", {"01.mp3", "02.mp3"}, 2, V{"03.mp3", "04.mp3"}},
        {"a gap too small for the run is passed", {"02.mp3", "05.mp3"}, 2, V{"03.mp3", "04.mp3"}},
        {"one taken name in the middle", {"02.mp3"}, 3, V{"03.mp3", "04.mp3", "05.mp3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imena_delova(c.n, ".mp3", [&](const std::string& ime) { return c.postoje.count(ime) > 0; }),
                  c.expected)
            << c.what;
    EXPECT_EQ(imena_delova(2, ".mp3", [](const std::string&) { return true; }), V{}) << "no run free: no names";
}

TEST(AnnotationJobs, ArgumentLists) {
    using V = std::vector<std::string>;
    // -t takes a length, so 20.0 to 40.5 becomes 20.5. With -n ffmpeg refuses to overwrite an
    // existing file.
    EXPECT_EQ(args_deo_zvuka("/w.mp3", {20.0, 40.5}, "/d/02.mp3"),
              (V{"-n", "-accurate_seek", "-i", "/w.mp3", "-ss", "20.0", "-t", "20.5", "-c", "copy", "/d/02.mp3"}));
    EXPECT_EQ(args_deo_videa("/w.mp4", {0.0, 20.0}, {"-c:v", "libx264"}, "/d/01.mp4"),
              (V{"-n", "-i", "/w.mp4", "-ss", "0.0", "-t", "20.0", "-avoid_negative_ts", "make_zero", "-c:v",
                 "libx264", "/d/01.mp4"}));
}

}  // namespace
