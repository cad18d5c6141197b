/*
 * Fixes the wording and the rhythm of what the editor speaks. Seconds and clock times turn into
 * words, progress is spoken after set intervals, and a jump does not name its time twice. The
 * functions are called with plain values, so no window is needed. The last check chains two of
 * them: spoken_move() drops the repetition and times_in_words() then puts the remaining time into
 * words.
 */
#include "app/speech_text.hpp"

#include <gtest/gtest.h>

using namespace speech;

TEST(SpokenTime, WordsLeaveOutZeroUnits) {
    const TimeUnits u;
    struct Case {
        long long s;
        const char* words;
    } cases[] = {{0, "0 s"},           {5, "5 s"},          {65, "1 min 5 s"},         {60, "1 min"},
                 {7380, "2 h 3 min"},  {3605, "1 h 5 s"},   {100 * 3600 + 1, "100 h 1 s"}, {-4, "0 s"}};
    // 7380 s is 2 × 3600 + 3 × 60, so the seconds are left out. A total of zero still needs a word
    // and becomes "0 s", as does a negative one.
    for (const auto& c : cases) EXPECT_EQ(time_in_words(c.s, u), c.words) << c.s;
    const TimeUnits de{"{0} Std.", "{0} Min.", "{0} Sek."};
    EXPECT_EQ(time_in_words(3661, de), "1 Std. 1 Min. 1 Sek.");
}

TEST(SpokenTime, ClockTimesInTextBecomeWords) {
    const TimeUnits u;
    struct Case {
        const char* shown;
        const char* spoken;
    } cases[] = {
        {"Pozicija: 00:01:05", "Pozicija: 1 min 5 s"},
        {"Obrisano 00:00:10 – 00:00:20. Novo trajanje: 01:00:00", "Obrisano 10 s – 20 s. Novo trajanje: 1 h"},
        {"123:00:01", "123 h 1 s"},
        // Not clock times: too short, a fourth field, a single hour digit, plain numbers.
        {"12:34", "12:34"},
        {"00:01:05:07", "00:01:05:07"},
        {"1:02:03", "1:02:03"},
        {"Obrada: 35%", "Obrada: 35%"},
        {"", ""},
        {"kraj 00:00:0", "kraj 00:00:0"},
    };
    for (const auto& c : cases) EXPECT_EQ(times_in_words(c.shown, u), c.spoken) << c.shown;
    // A unit with a period ends the sentence once, not twice.
    const TimeUnits de{"{0} Std.", "{0} Min.", "{0} Sek."};
    // "Sek." brings its own period, which merges with the one that ends the sentence. The default
    // unit "s" has none, so there the sentence keeps its own.
    EXPECT_EQ(times_in_words("Datei geladen: a.mp3. Dauer 00:01:30.", de), "Datei geladen: a.mp3. Dauer 1 Min. 30 Sek.");
    EXPECT_EQ(times_in_words("Dauer 00:01:30. Weiter", de), "Dauer 1 Min. 30 Sek. Weiter");
    EXPECT_EQ(times_in_words("Dauer 00:01:30.", u), "Dauer 1 min 30 s.");
}

TEST(SpokenProgress, OnlyLongJobsAndAtMostEveryTenSeconds) {
    EXPECT_FALSE(progress_worth_saying(1.0, std::nullopt));
    EXPECT_FALSE(progress_worth_saying(2.9, std::nullopt));
    // Both limits include their own value: 3.0 is enough for a first announcement, and after an
    // earlier one 10.0 is enough while 9.9 is not.
    EXPECT_TRUE(progress_worth_saying(3.0, std::nullopt));
    EXPECT_FALSE(progress_worth_saying(12.0, 9.9));
    EXPECT_TRUE(progress_worth_saying(13.0, 10.0));
}

TEST(SpokenMove, ATimeAlreadyNamedIsNotSaidAgain) {
    struct Case {
        std::string message, time, shown, spoken;
    };
    // When the message names the time, it is spoken alone with exactly one period at its end;
    // otherwise the shown line is spoken unchanged. An empty time must not count as named,
    // although a search for an empty text succeeds in any message.
    const Case cases[] = {
        {"Preskočeno na 00:00:30", "00:00:30", "Preskočeno na 00:00:30. Pozicija: 00:00:30", "Preskočeno na 00:00:30."},
        {"Jumped to 00:01:05.", "00:01:05", "Jumped to 00:01:05.. Position: 00:01:05", "Jumped to 00:01:05."},
        // A message without that time keeps the position line.
        {"5 sekundi unapred", "00:00:35", "5 sekundi unapred. Pozicija: 00:00:35", "5 sekundi unapred. Pozicija: 00:00:35"},
        {"Preskočeno na 00:00:30", "00:00:31", "Preskočeno na 00:00:30. Pozicija: 00:00:31",
         "Preskočeno na 00:00:30. Pozicija: 00:00:31"},
        {"Na početak", "", "Na početak. Pozicija: ", "Na početak. Pozicija: "},
    };
    for (const auto& c : cases) EXPECT_EQ(spoken_move(c.message, c.time, c.shown), c.spoken) << c.message;
    // In words, the shown line still names the time twice, the spoken copy once.
    EXPECT_EQ(times_in_words(spoken_move("Preskočeno na 00:00:30", "00:00:30", ""), {}), "Preskočeno na 30 s.");
}
