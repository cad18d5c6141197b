/*
 * Checks the rules for playing a file: the command lines for decoder and player, the choice
 * between the two ways of playing, the pieces left between errors, the clock arithmetic and the
 * reading of typed times. The pieces are the link between them: they are worked out from the
 * errors and the cursor, one single piece may go straight to the player, and several need the
 * decoder. An infinite length stands for playing to the end when the duration is unknown. No
 * program is started.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "playback/playback_recipes.hpp"

using namespace playback;
using Pieces = std::vector<std::pair<double, double>>;

// Whole numbers keep a decimal part, as in "0.0" and "5.0". The final "-" sends the decoder's
// output to a pipe, and the same sign makes the player read from one, so the two commands fit
// together.
TEST(PlaybackRecipes, DecoderAndPlayerCommands) {
    EXPECT_EQ(decoder_args("ffmpeg", "/t/a b.work.mp3", 0.0, std::nullopt),
              (std::vector<std::string>{"ffmpeg", "-nostdin", "-ss", "0.0", "-i", "/t/a b.work.mp3", "-vn", "-f",
                                        "wav", "-ar", "44100", "-ac", "2", "-"}));
    EXPECT_EQ(decoder_args("/x/ffmpeg", "w.mp4", 12.25, 5.0),
              (std::vector<std::string>{"/x/ffmpeg", "-nostdin", "-ss", "12.25", "-i", "w.mp4", "-vn", "-f", "wav",
                                        "-ar", "44100", "-ac", "2", "-t", "5.0", "-"}));
    // An endless last piece (no duration known) plays to the end.
    EXPECT_EQ(decoder_args("ffmpeg", "w", 3.0, HUGE_VAL).size(), 14u);
    EXPECT_EQ(player_args("ffplay"), (std::vector<std::string>{"ffplay", "-nodisp", "-autoexit", "-"}));
}

// The start is given twice: -ss seeks near the position, and atrim drops sound stamped earlier
// than it. This relies on timestamps that count from zero, which is why only some file types are
// played this way.
TEST(PlaybackRecipes, PlayerAloneCommand) {
    struct Case {
        double start;
        std::optional<double> length;
        std::vector<std::string> expected;
    } cases[] = {
        {0.0, std::nullopt,
         {"/x/ffplay", "-nodisp", "-autoexit", "-vn", "-sn", "-ss", "0.0", "-af", "atrim=start=0.0", "-i",
          "/t/a b.work.mp3"}},
        {12.25, 5.0,
         {"/x/ffplay", "-nodisp", "-autoexit", "-vn", "-sn", "-ss", "12.25", "-t", "5.0", "-af",
          "atrim=start=12.25", "-i", "/t/a b.work.mp3"}},
        // An endless piece plays to the end.
        {3599.5, HUGE_VAL,
         {"/x/ffplay", "-nodisp", "-autoexit", "-vn", "-sn", "-ss", "3599.5", "-af", "atrim=start=3599.5", "-i",
          "/t/a b.work.mp3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(direct_player_args("/x/ffplay", "/t/a b.work.mp3", c.start, c.length), c.expected) << c.start;
}

TEST(PlaybackRecipes, WhenThePlayerGoesAlone) {
    // Two things are needed: exactly one piece and a suitable extension, in any letter case. The
    // extension is taken from the file name alone, so a folder called mp3.d does not count, and an
    // empty list of pieces is refused too.
    struct Case {
        const char* file;
        Pieces pieces;
        bool alone;
    } cases[] = {
        {"/t/a.work.mp3", {{3.0, 57.0}}, true},
        {"/t/A.WORK.MP3", {{3.0, HUGE_VAL}}, true},
        {"/t/a.work.wav", {{0.0, 60.0}}, true},
        {"/t/a.work.flac", {{0.0, 60.0}}, true},
        {"/t/a.work.ogg", {{0.0, 60.0}}, true},
        {"/t/a.work.m4a", {{0.0, 60.0}}, true},
        {"/t/a.work.aac", {{0.0, 60.0}}, true},
        {"/t/a.work.mp4", {{0.0, 60.0}}, true},
        {"/t/a.work.mov", {{0.0, 60.0}}, true},
        // An error to skip: the decoder feeds the player piece by piece.
        {"/t/a.work.mp3", {{0.0, 5.0}, {10.0, 50.0}}, false},
        // Timestamps that need not start at zero: the decoder finds the position.
        {"/t/a.work.mkv", {{0.0, 60.0}}, false},
        {"/t/a.work.webm", {{0.0, 60.0}}, false},
        {"/t/a.work.ts", {{0.0, 60.0}}, false},
        {"/t/a.work.avi", {{0.0, 60.0}}, false},
        {"/t/mp3.d/noext", {{0.0, 60.0}}, false},
        {"/t/a.work.mp3", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(plays_in_player_alone(c.file, c.pieces), c.alone) << c.file;
}

TEST(PlaybackRecipes, PiecesBetweenErrors) {
    // Errors may come unsorted and overlapping. {8, 12} and {5, 10} act as one span from 5 to 12,
    // leaving 0 to 5 and then 48 s from 12. With {18, 30} and {20, 25} the skip has to end at 30,
    // not at the end of the error that starts last.
    struct Case {
        std::vector<TimeSpan> greske;
        double from;
        std::optional<double> duration;
        Pieces expected;
    } cases[] = {
        {{}, 3.0, 60.0, {{3.0, 57.0}}},
        {{{5, 10}}, 0.0, 60.0, {{0.0, 5.0}, {10.0, 50.0}}},
        // From inside an error: the first piece starts at its end.
        {{{5, 10}}, 7.0, 60.0, {{10.0, 50.0}}},
        // Overlapping errors are one span; a nested one does not shorten the skip.
        {{{8, 12}, {5, 10}}, 0.0, 60.0, {{0.0, 5.0}, {12.0, 48.0}}},
        {{{18, 30}, {20, 25}}, 0.0, 60.0, {{0.0, 18.0}, {30.0, 30.0}}},
        // An error ending 0.03 s before the end leaves no tail.
        {{{50, 59.97}}, 0.0, 60.0, {{0.0, 50.0}}},
        // Errors behind the cursor are ignored; an error at the cursor gives no empty piece.
        {{{1, 2}, {4, 6}}, 4.0, 10.0, {{6.0, 4.0}}},
        // Everything after the cursor is an error.
        {{{0, 60}}, 10.0, 60.0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(segmenti_bez_gresaka(c.greske, c.from, c.duration), c.expected)
            << "from " << c.from << " with " << c.greske.size() << " errors";
    }
    // Without a duration the tail is played to the end.
    auto tail = segmenti_bez_gresaka({{5, 10}}, 0.0, std::nullopt);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[1].first, 10.0);
    EXPECT_TRUE(std::isinf(tail[1].second));
}

TEST(PlaybackRecipes, ClockAndRounding) {
    // 0.125, 0.375, 2.5 and 0.25 are stored exactly, so they are true ties and go to the even
    // digit: 0.12, 0.38, 2 and 0.2. Values such as 2.675 are stored slightly below the tie and go
    // down, so the rounding has to look at the stored value.
    EXPECT_EQ(round_half_even(0.125, 2), 0.12);
    EXPECT_EQ(round_half_even(0.375, 2), 0.38);
    EXPECT_EQ(round_half_even(2.5, 0), 2.0);
    EXPECT_EQ(round_half_even(1.23456, 3), 1.235);
    EXPECT_EQ(round_half_even(0.25, 1), 0.2);
    EXPECT_EQ(round_half_even(0.35, 1), 0.3);  // 0.35 is stored a little below the half
    EXPECT_EQ(round_half_even(2.675, 2), 2.67);
    // The position is the start plus the time played, held at the duration if there is one: 59.9 +
    // 1.0 gives 60.0, or 60.9 when the end is unknown.
    EXPECT_EQ(pause_position(10.0, 0.15, 60.0), 10.15);
    EXPECT_EQ(pause_position(59.9, 1.0, 60.0), 60.0);
    EXPECT_EQ(pause_position(59.9, 1.0, std::nullopt), 60.9);
    EXPECT_EQ(tick_position(0.0, 7.777, 5.0, 60.0), 5.0);   // capped at the piece end
    EXPECT_EQ(tick_position(0.0, 7.777, 0.0, 60.0), 7.78);  // no piece end
    EXPECT_EQ(tick_position(0.0, 70.0, 0.0, 60.0), 60.0);
}

// Failure is judged from the printed text. The ordinary header and progress line must not count as
// one, even with "N/A" in them.
TEST(PlaybackRecipes, PlayerFailureFromItsOutput) {
    EXPECT_TRUE(player_failed("SDL_OpenAudio (1 channels, 44100 Hz): ALSA: Couldn't open audio device\n"
                              "No more combinations to try, audio open failed\n"));
    EXPECT_TRUE(player_failed("Could not initialize SDL - Audio target 'x' not available"));
    EXPECT_FALSE(player_failed("Input #0, wav, from 'fd:':\n  Duration: N/A\n   1.02 M-A:  0.000 fd=   0\r"));
}

TEST(PlaybackRecipes, GotoTimeExamples) {
    // Without a colon, one dot or comma separates hours from minutes, and the digits after it are
    // a whole number: "0.5" is 5 minutes and "0.10" is 10. With a colon, a dot or comma in the
    // last part starts a fraction of a second, so "1:2,5" is 62.5. Negative times and more than
    // three parts are a bad time; text that cannot be read is a bad format.
    struct Case {
        const char* text;
        GotoTime::Kind kind;
        double seconds;
    } cases[] = {
        {"90", GotoTime::Ok, 90},
        {"1:30", GotoTime::Ok, 90},
        {"0:1:30", GotoTime::Ok, 90},
        {"1:30.0", GotoTime::Ok, 90},
        {"1:20", GotoTime::Ok, 80},
        {"1:20.5", GotoTime::Ok, 80.5},
        {"1:20:30", GotoTime::Ok, 4830},
        {"0.5", GotoTime::Ok, 300},
        {"0.10", GotoTime::Ok, 600},
        {"1,30", GotoTime::Ok, 5400},
        {".5", GotoTime::Ok, 300},
        {"2.", GotoTime::Ok, 7200},
        {"0.75", GotoTime::Ok, 4500},  // minutes above 59 are accepted
        {"  1 : 20 ", GotoTime::Ok, 80},
        {"+90", GotoTime::Ok, 90},
        {"1:2,5", GotoTime::Ok, 62.5},
        {"1.2.3", GotoTime::BadFormat, 0},
        {"-5", GotoTime::BadTime, 0},
        {"-1:30", GotoTime::BadTime, 0},
        {"1:2:3:4", GotoTime::BadTime, 0},
        {"abc", GotoTime::BadFormat, 0},
        {"", GotoTime::BadFormat, 0},
        {"   ", GotoTime::BadFormat, 0},
        {"1:", GotoTime::BadFormat, 0},
        {":30", GotoTime::BadFormat, 0},
        {"1.5:20", GotoTime::BadFormat, 0},
        {"nan", GotoTime::BadFormat, 0},
        {"inf", GotoTime::BadFormat, 0},
        {"1x", GotoTime::BadFormat, 0},
        {"0x10", GotoTime::BadFormat, 0},
    };
    for (const auto& c : cases) {
        auto r = parse_goto_time(c.text);
        EXPECT_EQ(r.kind, c.kind) << '"' << c.text << '"';
        // The seconds are compared only for accepted texts; the 0 in the other rows is a filler.
        if (c.kind == GotoTime::Ok) EXPECT_DOUBLE_EQ(r.seconds, c.seconds) << '"' << c.text << '"';
    }
    // A huge number is a time after every end (the caller caps it), never a crash.
    auto huge = parse_goto_time(std::string(400, '9'));
    EXPECT_EQ(huge.kind, GotoTime::Ok);
    EXPECT_TRUE(std::isinf(huge.seconds));
    // Twenty nines do not fit a 64-bit integer, so the hours must not be rejected or wrapped on
    // that account.
    EXPECT_EQ(parse_goto_time("99999999999999999999:0:0").kind, GotoTime::Ok);
}

TEST(PlaybackRecipes, StepAnnouncementWordsAndTargets) {
    // The sign only chooses the direction word, and 60 seconds are announced as one minute.
    struct Case {
        int delta;
        const char *amount, *unit, *direction;
    } cases[] = {
        {-1, "1", "sekundi", "unazad"},   {1, "1", "sekundi", "unapred"},   {-5, "5", "sekundi", "unazad"},
        {5, "5", "sekundi", "unapred"},   {-30, "30", "sekundi", "unazad"}, {30, "30", "sekundi", "unapred"},
        {-60, "1", "minut", "unazad"},    {60, "1", "minut", "unapred"},
    };
    for (const auto& c : cases) {
        auto w = seek_words(c.delta);
        EXPECT_EQ(w.amount, c.amount);
        EXPECT_EQ(w.unit, c.unit);
        EXPECT_EQ(w.direction, c.direction);
    }
    // With a known duration the target is held between 0 and the end. Without one it is returned
    // as it comes, even below zero, so a caller must not use it as a position unchecked.
    EXPECT_EQ(seek_target(0.4, -1, 60.0), 0.0);
    EXPECT_EQ(seek_target(20.0, 60, 60.0), 60.0);
    EXPECT_EQ(seek_target(20.0, 5, 60.0), 25.0);
    EXPECT_EQ(seek_target(20.0, -60, std::nullopt), -40.0);  // the move itself clamps at 0
}
