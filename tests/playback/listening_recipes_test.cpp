/*
 * Checks the calculations behind step listening, cut previews and the pause map without starting a
 * tool or touching a file: commands are compared as argument lists, and tool output is fed in as
 * made-up text. Most tests walk a table of cases, so a new rule usually means a new row. Pieces
 * are pairs of start and length, while pauses are pairs of start and end. In the pause map tests,
 * text becomes a PauseAnalysis, either at once or line by line, the file's level picks one channel
 * of it, and that channel's starts and ends become the list that jumps and edits work on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "playback/listening_recipes.hpp"
#include "playback/pause_map.hpp"

using namespace playback;
using Pauses = std::vector<Pause>;
using Pieces = std::vector<std::pair<double, double>>;

namespace {
// The size is asserted first so that the loop cannot index past the shorter list. A failed
// assertion leaves only this helper, and the calling test goes on with its next case. The
// tolerance is needed because shifted pauses come out of subtractions such as 6.0 - 0.5, which
// need not be exact for other values.
void expect_pauses(const Pauses& got, const Pauses& expected, const std::string& what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-9) << what << " " << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-9) << what << " " << i;
    }
}
}  // namespace

// 0.1 has no exact binary form, so ten plain additions may miss 6.0 by a hair. The exact
// comparisons hold only if the target is rounded on the way, and in both directions.
TEST(ListeningRecipes, FineStepsLandOnExactTenths) {
    double pos = 5.0;
    for (int i = 0; i < 10; ++i) pos = fine_step_target(pos, FINE_STEP, 100.0);
    EXPECT_EQ(pos, 6.0);
    for (int i = 0; i < 10; ++i) pos = fine_step_target(pos, -FINE_STEP, 100.0);
    EXPECT_EQ(pos, 5.0);
    // The rounding has to stay finer than a tenth, since a step of one picture, 0.04 s, must take
    // 1.0 to 1.04. The upper limit applies only when the duration is known: 9.95 + 0.1 stops at
    // 10.0 with a duration of 10.0, and gives 10.05 without one.
    struct Case {
        double cursor, delta;
        std::optional<double> duration;
        double expected;
    } cases[] = {
        {0.05, -0.1, 10.0, 0.0},     // not before the start
        {9.95, 0.1, 10.0, 10.0},     // not past the end
        {9.95, 0.1, std::nullopt, 10.05},
        {1.0, 0.04, 10.0, 1.04},     // one picture at 25 per second
        {1.0, -0.01, 10.0, 0.99},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(fine_step_target(c.cursor, c.delta, c.duration), c.expected);
}

TEST(ListeningRecipes, SnippetIsWhatTheStepReachedOrCrossed) {
    // The cursor here is the position after the step. Going forward the snippet begins at the
    // cursor; going back it ends there, so 5.1 gives 4.9 to 5.1. At the file's edges it gets
    // shorter instead of moving, which is why 0.1 backward gives only 0.1 s.
    struct Case {
        double cursor;
        bool forward;
        std::optional<double> duration;
        double start, length;
    } cases[] = {
        {5.1, true, 10.0, 5.1, 0.2},
        {5.1, false, 10.0, 4.9, 0.2},
        {0.1, false, 10.0, 0.0, 0.1},   // only what lies before the cursor
        {9.9, true, 10.0, 9.9, 0.1},    // only what lies before the end
        {10.0, true, 10.0, 10.0, 0.0},  // nothing at the very end
    };
    for (const auto& c : cases) {
        auto [start, length] = snippet_span(c.cursor, c.forward, c.duration);
        EXPECT_NEAR(start, c.start, 1e-9) << c.cursor;
        EXPECT_NEAR(length, c.length, 1e-9) << c.cursor;
    }
    // The path with a space stays one argument, so no quoting is added. The output is raw mono
    // 16-bit samples without a header, so 0.2 s at 48000 is 9600 samples.
    EXPECT_EQ(snippet_args("ffmpeg", "/t/a b.wav", 4.9, 0.2, 48000),
              (std::vector<std::string>{"ffmpeg", "-nostdin", "-v", "error", "-ss", "4.9", "-i", "/t/a b.wav", "-vn",
                                        "-sn", "-t", "0.2", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"}));
}

// The stretch held around the cursor, when it is fetched anew, and which
// of its samples a snippet is.
TEST(ListeningRecipes, StretchHeldAroundTheCursor) {
    // The stretch reaches 4 s to either side and is cut at zero and at a known end: 58.0 in a file
    // of 60.0 gives 54.0 to 60.0. With no duration only the start is limited.
    struct Range {
        double cursor;
        std::optional<double> duration;
        std::pair<double, double> range;
    } ranges[] = {
        {10.0, 60.0, {6.0, 14.0}}, {1.0, 60.0, {0.0, 5.0}}, {58.0, 60.0, {54.0, 60.0}},
        {1.0, 2.0, {0.0, 2.0}},    {10.0, std::nullopt, {6.0, 14.0}},
    };
    for (const auto& c : ranges) EXPECT_EQ(cache_range(c.cursor, c.duration), c.range) << c.cursor;

    using Held = std::optional<std::pair<double, double>>;
    // Held from 6.0 to 14.0, a cursor at 12.4 still has 1.6 s ahead and needs nothing, while 12.6
    // has 1.4 s and asks for a refill. The same margin counts towards the start, as 7.4 shows. An
    // edge that is also the file's edge is exempt, because fetching again could bring nothing
    // more.
    struct Refill {
        Held held;
        double cursor;
        bool refill;
    } refills[] = {
        {std::nullopt, 10.0, true},  {Held{{6.0, 14.0}}, 10.0, false}, {Held{{6.0, 14.0}}, 12.4, false},
        {Held{{6.0, 14.0}}, 12.6, true},  // too near the end for the next steps
        {Held{{6.0, 14.0}}, 7.4, true},   {Held{{6.0, 14.0}}, 20.0, true},
        {Held{{0.0, 5.0}}, 0.2, false},   // the file's own start
        {Held{{54.0, 60.0}}, 59.9, false},  // and its own end
        {Held{{54.0, 59.0}}, 58.0, true},   // a stretch cut short is not the end
    };
    for (const auto& c : refills) EXPECT_EQ(cache_needs_refill(c.held, c.cursor, 60.0), c.refill) << c.cursor;

    using Slice = std::optional<std::pair<size_t, size_t>>;
    // The held samples begin at second `from`, and the slice is an offset and a count in samples.
    // For 10.0 the offset is (10.0 - 6.0) * 48000 = 192000. At 13.8 the slice ends at 374400 +
    // 9600 = 384000, exactly the number held, while 13.9 would run past it. A snippet that is not
    // wholly held, or is empty, gives no slice rather than a shortened one.
    struct Cut {
        double from;
        size_t count;
        double start, length;
        Slice slice;
    } cuts[] = {
        {6.0, 8 * 48000, 10.0, 0.2, Slice{{192000, 9600}}},
        {6.0, 8 * 48000, 6.0, 0.2, Slice{{0, 9600}}},
        {6.0, 8 * 48000, 13.8, 0.2, Slice{{374400, 9600}}},  // to the last sample
        {6.0, 8 * 48000, 13.9, 0.2, std::nullopt},
        {6.0, 8 * 48000, 5.9, 0.2, std::nullopt},
        {6.0, 8 * 48000, 10.0, 0.0, std::nullopt},
    };
    for (const auto& c : cuts) EXPECT_EQ(cache_slice(c.from, c.count, 48000, c.start, c.length), c.slice) << c.start;
}

TEST(ListeningRecipes, FrameDurationFromTheProbe) {
    EXPECT_EQ(frame_rate_probe_args("ffprobe", "v.mp4"),
              (std::vector<std::string>{"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream=avg_frame_rate,r_frame_rate", "-of", "csv=p=0", "v.mp4"}));
    // The probe prints the base rate first and the average second, although the command names them
    // the other way round. The average wins when it is usable, so "90000/1,25/1" gives 1/25 =
    // 0.04. A rate of 0/0 means unknown and must not end in a division by zero.
    struct Case {
        const char* output;
        std::optional<double> expected;
    } cases[] = {
        {"25/1,25/1\n", 0.04},
        {"30000/1001,30000/1001\n", 1001.0 / 30000.0},
        {"90000/1,25/1\n", 0.04},  // the average where the base rate is a time base
        {"25/1,0/0\n", 0.04},      // the base rate where the average is unknown
        {"0/0,0/0\n", std::nullopt},
        {"", std::nullopt},        // no picture stream
        {"garbage", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = frame_duration_from_probe(c.output);
        // Asserting that both sides agree on having a value makes it valid to dereference both
        // below.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.output;
        if (got) EXPECT_NEAR(*got, *c.expected, 1e-12) << c.output;
    }
}

TEST(ListeningRecipes, PositionWithTenthsInWords) {
    const TenthsUnits sr;
    const TenthsUnits en{"{0} h", "{0} min", "{0} s", "."};
    // Rounding to tenths comes before splitting into units: 59.96 becomes 60.0 and reads as one
    // minute and 0,0 s, not as 60,0 s. Hours and minutes that are zero are left out, but the
    // seconds always stay, so 3600.0 gives "1 h 0,0 s". Negative input reads as zero.
    struct Case {
        double seconds;
        const TenthsUnits& units;
        const char* expected;
    } cases[] = {
        {12.3, sr, "12,3 s"},          {12.3, en, "12.3 s"},         {0.0, sr, "0,0 s"},
        {0.04, sr, "0,0 s"},           {59.96, sr, "1 min 0,0 s"},   {65.0, en, "1 min 5.0 s"},
        {3723.46, sr, "1 h 2 min 3,5 s"}, {3600.0, sr, "1 h 0,0 s"}, {-1.0, sr, "0,0 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(tenths_in_words(c.seconds, c.units), c.expected) << c.seconds;
}

TEST(ListeningRecipes, CutPreviewPiecesAroundTheMarkers) {
    // The preview plays up to 2 s before `in` and up to 2 s after `out`, with the errors taken out
    // of both parts. In the last case the error from 8.5 to 9.0 splits 8.0 to 10.0 into pieces of
    // 0.5 s and 1.0 s, and the one starting at 21.0 leaves 1.0 s of the second part.
    struct Case {
        double in, out;
        std::optional<double> duration;
        std::vector<TimeSpan> errors;
        Pieces expected;
    } cases[] = {
        {10.0, 20.0, 60.0, {}, {{8.0, 2.0}, {20.0, 2.0}}},
        {1.0, 59.0, 60.0, {}, {{0.0, 1.0}, {59.0, 1.0}}},  // clamped to the file
        {0.0, 30.0, 60.0, {}, {{30.0, 2.0}}},              // nothing before the start
        {10.0, 20.0, 60.0, {{8.5, 9.0}, {21.0, 30.0}}, {{8.0, 0.5}, {9.0, 1.0}, {20.0, 1.0}}},
    };
    for (const auto& c : cases) {
        auto got = cut_preview_pieces(c.in, c.out, c.duration, c.errors);
        ASSERT_EQ(got.size(), c.expected.size()) << c.in;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-9) << c.in << " piece " << i;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-9) << c.in << " piece " << i;
        }
    }
    // The same file is opened once for each piece. -ss and -t apply to the -i that follows them,
    // so their order matters, and n in the concat filter has to match the number of inputs.
    EXPECT_EQ(cut_preview_decoder_args("ffmpeg", "/t/a b.mp3", {{8.0, 2.0}, {20.0, 2.0}}),
              (std::vector<std::string>{"ffmpeg", "-nostdin", "-ss", "8.0", "-t", "2.0", "-i", "/t/a b.mp3", "-ss",
                                        "20.0", "-t", "2.0", "-i", "/t/a b.mp3", "-filter_complex",
                                        "[0:a][1:a]concat=n=2:v=0:a=1[a]", "-map", "[a]", "-f", "wav", "-ar",
                                        "44100", "-ac", "2", "-"}));
}

// The filter copies the mono sound to 16 channels, each 4 dB louder than the one before, and tests
// them all against one fixed -20 dB. Channel k therefore works as a threshold of -20 - 4k dB on
// the original sound, from -20 down to -80, and one pass over the file serves all thresholds. m=1
// makes silencedetect report each channel by itself.
TEST(PauseMap, AnalysisCommand) {
    EXPECT_EQ(pause_analysis_filter(),
              "aformat=sample_fmts=flt:channel_layouts=mono,asetnsamples=n=16384:p=0,volumedetect,"
              "astats=metadata=1:reset=0:measure_perchannel=none:measure_overall=RMS_level,"
              "ametadata=mode=print:key=lavfi.astats.Overall.RMS_level,pan=16c|c0=1*c0|c1=1.58489*c0|"
              "c2=2.51189*c0|c3=3.98107*c0|c4=6.30957*c0|c5=10*c0|c6=15.8489*c0|c7=25.1189*c0|c8=39.8107*c0|"
              "c9=63.0957*c0|c10=100*c0|c11=158.489*c0|c12=251.189*c0|c13=398.107*c0|c14=630.957*c0|"
              "c15=1000*c0,silencedetect=n=-20dB:d=0.25:m=1");
    // The list holds only arguments, without the program's name. The null output discards the
    // sound, since the results are read from the printed messages.
    EXPECT_EQ(pause_analysis_args("/t/a b.mp3"),
              (std::vector<std::string>{"-nostdin", "-hide_banner", "-i", "/t/a b.mp3", "-vn", "-sn", "-af",
                                        pause_analysis_filter(), "-f", "null", "-"}));
}

// The parser reads back what silencedetect and volumedetect print, also
// when the progress line runs into a message line.
TEST(PauseMap, ParserReadsBackWhatTheToolPrints) {
    // These times have at most six significant digits, which is what %g prints, so they survive
    // the trip through text and can be compared exactly below.
    const Pauses pauses{{0.0, 0.5}, {0.776463, 1.22599}, {5.73594, 6.33621}};
    const int channel = 6;
    std::string out = "Input #0, wav, from 'x.wav':\n";
    out += "size=N/A time=00:00:00.02 bitrate=N/A speed=N/A    ";
    for (auto [s, e] : pauses) {
        char line[200];
        std::snprintf(line, sizeof line, "[silencedetect @ 0x55] channel: %d | silence_start: %g\n", channel, s);
        out += line;
        // Channel 2 gets starts but no ends. If the parser mixed channels, these would disturb the
        // pauses of channel 6.
        std::snprintf(line, sizeof line, "[silencedetect @ 0x55] channel: 2 | silence_start: %g\n", s + 0.1);
        out += line;
        // The progress text ends in a carriage return, not a newline, so the message has to be
        // found in the middle of a line.
        std::snprintf(line, sizeof line,
                      "size=N/A time=00:00:01.00 bitrate=N/A\r[silencedetect @ 0x55] channel: %d | silence_end: "
                      "%g | silence_duration: %g\n",
                      channel, e, e - s);
        out += line;
    }
    out += "[Parsed_volumedetect_1 @ 0x56] n_samples: 279000\n[Parsed_volumedetect_1 @ 0x56] mean_volume: -24.8 dB\n";
    out += "[Parsed_volumedetect_1 @ 0x56] max_volume: -1.0 dB\n";
    auto a = parse_pause_analysis(out);
    ASSERT_TRUE(a.mean_volume);
    EXPECT_DOUBLE_EQ(*a.mean_volume, -24.8);
    EXPECT_EQ(threshold_channel(a.mean_volume), channel);
    EXPECT_EQ(pauses_from_output(out, 6.33621), pauses);
    EXPECT_EQ(a.starts[2].size(), 3u);
    EXPECT_TRUE(a.ends[2].empty());
    // Without an end the pause lasts to the end of the file, or is left out
    // when the end is unknown.
    PauseAnalysis open;
    // Built by hand with one list per threshold. Channel 0 has starts at 1.0 and 4.0 but one end
    // at 2.0, so the second pause is open: it closes at the duration, 5.0, or is dropped when
    // there is none.
    open.starts.assign(THRESHOLD_COUNT, {});
    open.ends.assign(THRESHOLD_COUNT, {});
    open.starts[0] = {1.0, 4.0};
    open.ends[0] = {2.0};
    EXPECT_EQ(pauses_of_channel(open, 0, 5.0), (Pauses{{1.0, 2.0}, {4.0, 5.0}}));
    EXPECT_EQ(pauses_of_channel(open, 0, std::nullopt), (Pauses{{1.0, 2.0}}));
}

// Read line by line as the tool prints: the level so far picks the
// channel, the level meter's block times tell how far silencedetect has
// come, and only pauses whose end was seen count while it runs.
TEST(PauseMap, ProgressiveReadingSettlesWhatIsFinished) {
    PauseAnalysis a;
    EXPECT_TRUE(pauses_so_far(a).empty());
    EXPECT_EQ(settled_until(a), 0.0);
    const std::vector<std::string> lines{
        "[Parsed_ametadata_4 @ 0x5] frame:0    pts:0       pts_time:0",
        "[Parsed_ametadata_4 @ 0x5] lavfi.astats.Overall.RMS_level=-24.800000",
        "[silencedetect @ 0x7] channel: 6 | silence_start: 0.5",
        "[silencedetect @ 0x7] channel: 2 | silence_start: 0.6",
        "[silencedetect @ 0x7] channel: 6 | silence_end: 1.25 | silence_duration: 0.75",
        "[silencedetect @ 0x7] channel: 6 | silence_start: 2.0",
        "[silencedetect @ 0x7] channel: 6 | silence_end: 2.1 | silence_duration: 0.1",
        "[Parsed_ametadata_4 @ 0x5] frame:1    pts:16384   pts_time:3.2\r",
        "[Parsed_ametadata_4 @ 0x5] lavfi.astats.Overall.RMS_level=-inf",
        "size=N/A time=00:00:03.20 bitrate=N/A speed= 500x\r",
        "[silencedetect @ 0x7] channel: 6 | silence_start: 3.3",
    };
    // The rows go on from one another, because the same analysis keeps reading. Silence is
    // reported only once it has lasted 0.25 s, so a pause may already have begun in the last 0.25
    // s without a message. That is why 3.2 s analysed gives only 2.95 s settled, and why the
    // settled time stays at 0.0 rather than going below it.
    struct Step {
        size_t lines;  // read so far
        double analysed, settled;
        Pauses pauses;
    } steps[] = {
        {2, 0.0, 0.0, {}},
        {4, 0.0, 0.0, {}},  // channel 6 has begun a pause
        {5, 0.0, 0.0, {{0.5, 1.25}}},
        {7, 0.0, 0.0, {{0.5, 1.25}}},  // too short to be a pause
        {8, 3.2, 2.95, {{0.5, 1.25}}},
        {9, 3.2, 2.95, {{0.5, 1.25}}},  // a level of nothing changes nothing
        {11, 3.2, 2.95, {{0.5, 1.25}}},  // a pause after the settled part
    };
    size_t read = 0;
    for (const auto& st : steps) {
        while (read < st.lines) read_pause_line(a, lines[read++]);
        SCOPED_TRACE("after line " + std::to_string(read));
        // The level must survive the later line with -inf, which carries no usable number;
        // otherwise the channel would change in the middle of the run.
        ASSERT_TRUE(a.level_so_far);
        EXPECT_DOUBLE_EQ(*a.level_so_far, -24.8);
        EXPECT_DOUBLE_EQ(a.analysed, st.analysed);
        EXPECT_NEAR(settled_until(a), st.settled, 1e-9);
        expect_pauses(pauses_so_far(a), st.pauses, "so far");
    }
    // An open pause holds the settled part back to its start.
    read_pause_line(a, "[Parsed_ametadata_4 @ 0x5] frame:2    pts:32768   pts_time:6.4");
    // By the margin alone 6.4 s analysed would settle 6.15 s, but the pause begun at 3.3 has no
    // end yet, so nothing after its start is final.
    EXPECT_NEAR(settled_until(a), 3.3, 1e-9);
    // Read at once, the lines give what the whole output gives.
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    auto whole = parse_pause_analysis(all);
    EXPECT_EQ(whole.starts, a.starts);
    EXPECT_EQ(whole.ends, a.ends);
}

// A jump asked while the analysis runs answers from the settled part only
// when the answer cannot change any more.
TEST(PauseMap, JumpsWhileTheAnalysisRuns) {
    // `known` without a target means there is certainly nothing to jump to; not known means ask
    // again later. Going forward, the whole pause has to be settled, even for a jump to its start:
    // with 3.5 s settled the start at 3.0 is not given, because the pause lasts to 4.0. Going
    // back, it is enough that the settled part reaches the cursor, and reaching it exactly counts,
    // as with 2.0 and 2.0.
    const Pauses p{{0.0, 0.5}, {1.0, 1.5}, {3.0, 4.0}};
    struct Case {
        bool sound, forward;
        double cursor, settled;
        bool known;
        std::optional<double> target;
    } cases[] = {
        {true, true, 0.0, 5.0, true, 0.5},    {true, true, 1.5, 5.0, true, 4.0},
        {true, true, 1.5, 3.9, false, {}},    // the pause may go on past what is settled
        {true, true, 4.0, 5.0, false, {}},    // nothing found yet: more may come
        {false, true, 1.0, 5.0, true, 3.0},   {false, true, 1.0, 3.5, false, {}},
        {true, false, 4.5, 5.0, true, 4.0},   {true, false, 0.5, 5.0, true, std::nullopt},
        {true, false, 5.5, 5.0, false, {}},   // the cursor lies past the settled part
        {false, false, 2.0, 2.0, true, 1.0},  {false, false, 2.0, 1.9, false, {}},
    };
    for (const auto& c : cases) {
        auto r = jump_in_part(p, c.settled, c.sound, c.cursor, c.forward, 60.0);
        SCOPED_TRACE(std::to_string(c.sound) + std::to_string(c.forward) + " from " + std::to_string(c.cursor) +
                     " settled " + std::to_string(c.settled));
        EXPECT_EQ(r.known, c.known);
        ASSERT_EQ(r.jump.has_value(), c.target.has_value());
        if (r.jump) EXPECT_DOUBLE_EQ(r.jump->target, *c.target);
    }
}

TEST(PauseMap, ThresholdFollowsTheFilesOwnLevel) {
    // A mean of -24.8 picks channel 6, which stands at -20 - 24 = -44 dB. The choice is held
    // within channels 0 to 15, and an unknown mean takes 15, the lowest threshold.
    struct Case {
        std::optional<double> mean;
        int channel;
    } cases[] = {
        {-24.8, 6},  {-50.9, 13}, {-20.0, 5}, {0.0, 0}, {-91.0, 15}, {-300.0, 15}, {std::nullopt, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(threshold_channel(c.mean), c.channel) << c.mean.value_or(999);
        // The distance is checked only where a channel can lie near the wanted threshold. At a
        // mean of -91.0 the last channel stays at -80 dB however quiet the file is.
        if (c.mean && *c.mean > -80 && *c.mean < -20)
            EXPECT_NEAR(channel_threshold(c.channel), *c.mean - THRESHOLD_BELOW_MEAN, THRESHOLD_STEP / 2);
    }
}

TEST(PauseMap, EditsMoveThePausesAsAFreshAnalysisFindsThem) {
    const Pauses p{{0.0, 0.5}, {1.0, 1.5}, {3.0, 4.0}, {6.0, 7.0}};
    // The results are computed while the table is built, all from the same untouched `p`. Removing
    // 1.2 to 3.2 leaves 1.0 to 1.2 and 3.2 to 4.0, which meet and become 1.0 to 2.0. Removing 1.1
    // to 2.0 leaves 0.1 s of a pause, too short to be kept. Inserting 2 s at 3.5 splits the pause
    // there, and the silent edges of the new sound join its halves: 3.0 to 3.8 and 4.5 to 6.0.
    struct Case {
        const char* what;
        Pauses got, expected;
    } cases[] = {
        {"delete between pauses", pauses_after_delete(p, 2.0, 2.5), {{0.0, 0.5}, {1.0, 1.5}, {2.5, 3.5}, {5.5, 6.5}}},
        {"delete from sound into a pause", pauses_after_delete(p, 2.0, 3.5), {{0.0, 0.5}, {1.0, 1.5}, {2.0, 2.5}, {4.5, 5.5}}},
        {"delete joining two pauses", pauses_after_delete(p, 1.2, 3.2), {{0.0, 0.5}, {1.0, 2.0}, {4.0, 5.0}}},
        {"delete leaving a short rest", pauses_after_delete(p, 1.1, 2.0), {{0.0, 0.5}, {2.1, 3.1}, {5.1, 6.1}}},
        {"trim", pauses_after_trim(p, 1.2, 6.5), {{0.0, 0.3}, {1.8, 2.8}, {4.8, 5.3}}},
        {"trim cutting pauses short", pauses_after_trim(p, 1.4, 6.1), {{1.6, 2.6}}},
        {"insert in sound", pauses_after_insert(p, 2.0, 1.0, {{0.2, 0.6}}),
         {{0.0, 0.5}, {1.0, 1.5}, {2.2, 2.6}, {4.0, 5.0}, {7.0, 8.0}}},
        {"insert in a pause, silent edges", pauses_after_insert(p, 3.5, 2.0, {{0.0, 0.3}, {1.0, 2.0}}),
         {{0.0, 0.5}, {1.0, 1.5}, {3.0, 3.8}, {4.5, 6.0}, {8.0, 9.0}}},
        {"insert at the start", pauses_after_insert(p, 0.0, 1.0, {}),
         {{1.0, 1.5}, {2.0, 2.5}, {4.0, 5.0}, {7.0, 8.0}}},
    };
    for (const auto& c : cases) expect_pauses(c.got, c.expected, c.what);
    // The times returned count from the start of the range: the pause from 3.0 to 4.0 is cut at
    // 3.5 and moved back by 1.2, giving 1.8 to 2.3.
    expect_pauses(pauses_within(p, 1.2, 3.5), {{0.0, 0.3}, {1.8, 2.3}}, "within");
}

// A sound jump lands on the end of a pause and a pause jump on the start of one. A cursor already
// on such a point moves on to the next, so pressing the key again never stays in place: 0.5 goes
// forward to 1.5 and back to nothing.
TEST(PauseMap, JumpsGoFromPauseToPause) {
    const Pauses p{{0.0, 0.5}, {1.0, 1.5}, {3.0, 4.0}, {6.0, 7.0}};
    struct Case {
        bool sound, forward;
        double cursor;
        std::optional<double> target;
    } cases[] = {
        {true, true, 0.0, 0.5},   {true, true, 0.5, 1.5},    {true, true, 0.503, 1.5},  {true, true, 3.5, 4.0},
        {true, true, 4.0, std::nullopt},  // the last pause reaches the end: no sound after it
        {true, false, 4.0, 1.5},  {true, false, 1.5, 0.5},   {true, false, 0.5, std::nullopt},
        {false, true, 0.0, 1.0},  {false, true, 3.0, 6.0},   {false, true, 6.0, std::nullopt},
        {false, false, 6.0, 3.0}, {false, false, 1.0, 0.0},  {false, false, 0.0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto j = c.sound ? sound_jump(p, c.cursor, c.forward, 7.0) : pause_jump(p, c.cursor, c.forward);
        ASSERT_EQ(j.has_value(), c.target.has_value()) << c.sound << c.forward << " from " << c.cursor;
        if (j) EXPECT_DOUBLE_EQ(j->target, *c.target) << c.sound << c.forward << " from " << c.cursor;
    }
    // The jump also carries the pause it passed over, not just the target.
    auto j = sound_jump(p, 2.0, true, 7.0);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->pause, (Pause{3.0, 4.0}));
}
