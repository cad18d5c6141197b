// The pure parts of the text overlay, the audio bed and the subtitles.
#include <gtest/gtest.h>

#include "video/overlay_recipes.hpp"

#include <filesystem>
#include <fstream>

#include "video/font_lookup.hpp"
#include "video/render_support.hpp"

using namespace overlay;
namespace fs = std::filesystem;

TEST(OverlayText, LinesKeepTheirBlanksAndSkipEmptyOnes) {
    EXPECT_EQ(text_lines("jedan"), (std::vector<std::string>{"jedan"}));
    // CR LF is one line end and a lone CR is one too. The line with just a tab is skipped, while "
    // B " keeps its blanks.
    EXPECT_EQ(text_lines("A\r\n\r\n  B \n\t\nC\rD"), (std::vector<std::string>{"A", "  B ", "C", "D"}));
    EXPECT_EQ(text_lines(" \n\t "), std::vector<std::string>{});
}

TEST(OverlayText, SrtTimes) {
    // Times are rounded to the nearest millisecond before they are split, so the carry goes all
    // the way up: 59.9996 s is 60000 ms and becomes 00:01:00,000, not 00:00:60,000. Hours do not
    // wrap at 24, and a negative time becomes zero.
    const std::pair<double, const char*> cases[] = {
        {0.0, "00:00:00,000"},        {75.5, "00:01:15,500"},      {10.0, "00:00:10,000"},
        {3599.9994, "00:59:59,999"},  {59.9996, "00:01:00,000"},   {3600.0 * 27 + 61.25, "27:01:01,250"},
        {-3.0, "00:00:00,000"},       {1.0 / 3.0, "00:00:00,333"},
    };
    for (auto [s, text] : cases) {
        SCOPED_TRACE(s);
        EXPECT_EQ(srt_time(s), text);
    }
}

TEST(OverlayText, ThreeLinesShareTheDurationInEqualThirds) {
    const auto spans = caption_spans(3, 30.0);
    ASSERT_EQ(spans.size(), 3u);
    // Each caption ends on the very millisecond where the next begins, without a gap or an
    // overlap.
    const long long bounds[][2] = {{0, 10000}, {10000, 20000}, {20000, 30000}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spans[i].start_ms, bounds[i][0]);
        EXPECT_EQ(spans[i].end_ms, bounds[i][1]);
    }
    // The inner bounds are rounded, not cut: 2 * 1000 / 3 = 666.67 gives 667.
    EXPECT_EQ(caption_spans(3, 1.0)[1].end_ms, 667);
    // A zero duration gives empty spans instead of an error.
    EXPECT_EQ(caption_spans(2, 0.0)[1].end_ms, 0);
    // One drawtext per line, each only in its third; the last to the end.
    const std::string look = ":expansion=none:fontfile='/f.ttf':fontsize=36:fontcolor=white:borderw=2:"
                             "bordercolor=black:x=(w-text_w)/2:y=h-text_h-60:enable=";
    // The ranges are half open, so at exactly 10 s the second caption is drawn and the first is
    // not. The last one has no upper limit, so it cannot vanish before the final frame through
    // rounding. A leading blank and the colons are escaped, and a line that looks like a subtitle
    // timing is drawn as plain text.
    EXPECT_EQ(caption_filters({"Prvi", " drugi", "00:00:01,000 --> 00:00:02,000"}, 30.0, "/f.ttf", true, 36, 0, 0),
              "drawtext=text='Prvi'" + look + "'gte(t,0.000)*lt(t,10.000)',\n"
              "drawtext=text='\\ drugi'" + look + "'gte(t,10.000)*lt(t,20.000)',\n"
              "drawtext=text='00\\:00\\:01,000 --> 00\\:00\\:02,000'" + look + "'gte(t,20.000)'");
    // The filters are passed by the name of a script file, so the argument list stays equally
    // short however many captions there are.
    EXPECT_EQ(overlay_script_args("/w.mp4", "/s.txt", {"-c:v", "libx264"}, "/o.mp4"),
              (Args{"-y", "-i", "/w.mp4", "-filter_script:v", "/s.txt", "-c:v", "libx264", "/o.mp4"}));
}

TEST(OverlayRender, CaptionsAreDrawnExactlyAsTyped) {
    // Subtitle markup, backslashes and a cue's own timing line: each caption
    // must look as the same line drawn alone.
    const std::vector<std::string> lines = {"C:\\Novi\\nalog",
                                            "{\\an8}gore",
                                            "<i>kurziv</i> & <b>x</b>",
                                            "00:00:01,000 --> 00:00:02,000",
                                            "Marko's 100% \\N {a}"};
    const auto font = find_font("Arial");
    // The font is dereferenced below, so the test has to stop here if none was found.
    ASSERT_TRUE(font);
    const int w = 320, h = 120;
    // One second for each line at 4 frames per second: five lines give 20 frames, and line i owns
    // frames 4 * i to 4 * i + 3.
    const std::vector<std::string> input = {
        "-f", "lavfi", "-i",
        "color=c=gray:s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=4:d=" + std::to_string(lines.size())};
    const fs::path dir = render_support::scratch("captions");
    const fs::path script = dir / "captions.txt";
    {
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before FFmpeg reads it.
        std::ofstream(script) << caption_filters(lines, static_cast<double>(lines.size()), font->file, true, 24, 1, 0);
    }
    const auto captions = render_support::grey_frames(input, {"-filter_script:v", script.string()}, w * h);
    // The same clip without text, needed to show that something was drawn at all.
    const auto plain = render_support::grey_frames(input, {}, w * h);
    ASSERT_EQ(captions.size(), 4 * lines.size());
    ASSERT_EQ(plain.size(), captions.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The line by itself has no enable range, so it stands in all 20 frames and can be
        // compared at any index. Font, size, colour and placement must be those given to
        // caption_filters above, since the frames are compared byte for byte.
        const auto alone =
            render_support::grey_frames(input, {"-vf", drawtext_filter(lines[i], font->file, true, 24, 1, 0)}, w * h);
        ASSERT_EQ(alone.size(), captions.size());
        // The middle of the line's second and both of its neighbours' edges.
        const size_t mid = 4 * i + 2;
        // Without this check two filters that both drew nothing would count as equal.
        EXPECT_NE(alone[mid], plain[mid]);
        EXPECT_TRUE(captions[mid] == alone[mid]);
        EXPECT_TRUE(captions[4 * i] == alone[4 * i]);
        EXPECT_TRUE(captions[4 * i + 3] == alone[4 * i + 3]);
    }
}

TEST(OverlayEscaping, PlainValuesLookAsWritten) {
    // The value is put in quotes even when nothing in it needs them.
    EXPECT_EQ(filter_value("Zdravo svete"), "'Zdravo svete'");
    EXPECT_EQ(filter_value("/tmp/kelvora-1/a.srt"), "'/tmp/kelvora-1/a.srt'");
    // A colon reaches the filter's option parser after one backslash, a backslash doubled.
    EXPECT_EQ(filter_value("Naslov: 1"), "'Naslov\\: 1'");
    // In C++ notation the input is the three characters a\b, and the backslash comes out doubled
    // inside the quotes.
    EXPECT_EQ(filter_value("a\\b"), "'a\\\\b'");
}

TEST(OverlayEscaping, QuotesAndEdgesCannotLeaveTheValue) {
    // A quote closes the quoted stretch, comes escaped, and a new one opens.
    EXPECT_EQ(filter_value("Marko's"), "'Marko\\'\\''s'");
    // Graph separators stay inside the quotes untouched.
    EXPECT_EQ(filter_value("a,b;[c]"), "'a,b;[c]'");
    // Blanks at the ends would be dropped by the option parser.
    EXPECT_EQ(filter_value(" x "), "'\\ x\\ '");
    // The percent sign and braces pass unchanged; drawtext does not expand them because its filter
    // is built with expansion=none.
    EXPECT_EQ(filter_value("čćžšđ %{pts}"), "'čćžšđ %{pts}'");
    EXPECT_EQ(filter_value(""), "''");
}

TEST(OverlayText, DrawtextFilters) {
    // The third argument tells whether the second is a font file, written as fontfile=, or a
    // family name, written as font=, which the next check uses.
    EXPECT_EQ(drawtext_filter("Zdravo", "/usr/share/fonts/LiberationSans-Regular.ttf", true, 36, 0, 0),
              "drawtext=text='Zdravo':expansion=none:fontfile='/usr/share/fonts/LiberationSans-Regular.ttf'"
              ":fontsize=36:fontcolor=white:borderw=2:bordercolor=black:x=(w-text_w)/2:y=h-text_h-60");
    EXPECT_EQ(drawtext_filter("a:b", "Trebuchet MS", false, 120, 5, 4),
              "drawtext=text='a\\:b':expansion=none:font='Trebuchet MS':fontsize=120:fontcolor=black:borderw=2"
              ":bordercolor=black:x=w-text_w-60:y=h-text_h-60");
    const char* placements[] = {"x=(w-text_w)/2:y=h-text_h-60", "x=(w-text_w)/2:y=60",
                                "x=(w-text_w)/2:y=(h-text_h)/2", "x=60:y=h-text_h-60",
                                "x=w-text_w-60:y=h-text_h-60"};
    // ASS numbers the positions like a numeric keypad: 2 is bottom centre, 8 top centre, 5 the
    // middle, 1 bottom left and 3 bottom right. The order follows the placements above, since one
    // index is used for both functions.
    const int align[] = {2, 8, 5, 1, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(drawtext_placement(i), placements[i]);
        EXPECT_EQ(caption_alignment(i), align[i]);
    }
    const char* names[] = {"white", "yellow", "red", "green", "blue", "black"};
    // ASS writes colours as alpha, blue, green, red, the reverse of the usual order: red is 0000FF
    // at the end and yellow, green plus red, is 00FFFF.
    const char* ass[] = {"&H00FFFFFF", "&H0000FFFF", "&H000000FF", "&H0000FF00", "&H00FF0000", "&H00000000"};
    // Checked first, because the loop below indexes the list up to 5.
    ASSERT_EQ(colours().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // Both sides are C strings, so their text has to be compared and not their pointers.
        EXPECT_STREQ(colours()[i].drawtext, names[i]);
        EXPECT_STREQ(colours()[i].ass, ass[i]);
    }
    // Subtitles use the same keypad numbers: index 0 is the bottom and index 1 the top.
    EXPECT_EQ(subtitle_alignment(0), 2);
    EXPECT_EQ(subtitle_alignment(1), 8);
}

TEST(OverlayText, SubtitlesFilterWithForcedStyle) {
    // The style list has commas of its own; the quotes around it keep the filter graph from
    // splitting there.
    EXPECT_EQ(subtitles_filter("/tmp/k/x.srt", "Arial", 36, "&H00FFFFFF", 2),
              "subtitles=filename='/tmp/k/x.srt':force_style='FontName=Arial,FontSize=36,PrimaryColour=&H00FFFFFF,"
              "OutlineColour=&H00000000,BorderStyle=1,Outline=2,Alignment=2'");
    // Commas and brackets of the path stay as they are inside the quotes, while the apostrophe
    // closes and reopens them and the colon gets a backslash.
    EXPECT_EQ(subtitles_filter("/tmp/Lectures, Vol. 1 [2024]/Marko's talk: 1/x.srt", "Liberation Sans", 24,
                               "&H0000FFFF", 8),
              "subtitles=filename='/tmp/Lectures, Vol. 1 [2024]/Marko\\'\\''s talk\\: 1/x.srt':force_style='FontName="
              "Liberation Sans,FontSize=24,PrimaryColour=&H0000FFFF,OutlineColour=&H00000000,BorderStyle=1,"
              "Outline=2,Alignment=8'");
    // A single filter goes straight into -vf; the rest of the list is the same as in the script
    // form.
    EXPECT_EQ(overlay_args("/w.mp4", "F", {"-c:v", "libx264"}, "/o.mp4"),
              (Args{"-y", "-i", "/w.mp4", "-vf", "F", "-c:v", "libx264", "/o.mp4"}));
}

TEST(OverlayRender, SubtitlesAreReadFromAFolderOfAnyName) {
    // The private temporary folder may lie anywhere; its path is one option
    // value of the filter whatever it holds.
    const char* folders[] = {"a=b", "x:y=z", "c,d;e", "Marko's", "b\\s\\", "[l] q", "50% {x}"};
    const auto font = find_font("Arial");
    ASSERT_TRUE(font);
    const int w = 160, h = 120;
    // 2 s at 4 frames per second make 8 frames. The ground is black, so bright pixels can come
    // only from the letters.
    const std::vector<std::string> input = {"-f", "lavfi", "-i", "color=c=black:s=160x120:r=4:d=2"};
    for (const char* name : folders) {
        SCOPED_TRACE(name);
        const fs::path dir = render_support::scratch("subtitles") / name;
        fs::create_directories(dir);
        // The file name has an equals sign too, so each folder is tested together with a character
        // that separates option names from values.
        const fs::path srt = dir / "t=1.srt";
        std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:01,000\nXXXX\n\n";
        const auto frames = render_support::grey_frames(
            input, {"-vf", subtitles_filter(srt.string(), font->family, 40, "&H00FFFFFF", 5)}, w * h);
        ASSERT_EQ(frames.size(), 8u);
        // Frame 2 is at 0.5 s, inside the cue; frame 6 is at 1.5 s, after its end. FFmpeg could
        // also run without having read the file, so the letters themselves are looked for.
        EXPECT_GT(render_support::bright(frames[2]), 100u);
        EXPECT_EQ(render_support::bright(frames[6]), 0u);
    }
}

TEST(OverlayFonts, FontconfigAnswers) {
    // The format puts the file on the first line and the family on the second, which is the order
    // parse_fc_match reads.
    EXPECT_EQ(fc_match_args("Arial"), (Args{"fc-match", "--format=%{file}\n%{family}\n", "Arial"}));
    EXPECT_EQ(liberation_twin("Arial"), "Liberation Sans");
    EXPECT_EQ(liberation_twin("Verdana"), "Liberation Sans");
    EXPECT_EQ(liberation_twin("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(liberation_twin("Courier New"), "Liberation Mono");
    // The second argument is the name asked for; the answer counts only if its family list has
    // that name.
    auto r = parse_fc_match("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf\nLiberation Sans\n",
                            "Liberation Sans");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->file, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    EXPECT_EQ(r->family, "Liberation Sans");
    // fontconfig's silent substitute for an unknown name is not the font asked for.
    EXPECT_FALSE(parse_fc_match("/usr/share/fonts/DejaVuSans.ttf\nDejaVu Sans\n", "Verdana"));
    // fontconfig may list several family names separated by commas. Here the second one matches,
    // without regard to case, and the first is returned as the family.
    auto multi = parse_fc_match("/f/arial.ttf\nArial,Arial Regular\n", "arial regular");
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->family, "Arial");
    // No output, or a family without a file, gives no font.
    EXPECT_FALSE(parse_fc_match("", "Arial"));
    EXPECT_FALSE(parse_fc_match("\nArial\n", "Arial"));
}

TEST(OverlayDecoding, TextFilesBeyondTheBoundsAreRefused) {
    // Exactly the longest line allowed, so one more character is over the limit.
    const std::string line(NAJDUZI_RED_TEKSTA, 'a');
    struct Case {
        // The size reported for the file and the length of its bytes are separate inputs, and
        // either can refuse it: a size of 0 does not excuse contents that are too long. The limit
        // for a line holds for each line alone and does not count its line end, CR LF included.
        std::uintmax_t size;
        std::string bytes;
        TextFileProblem expected;
    } cases[] = {
        {5, "Zdravo", TextFileProblem::none},
        {0, line + "\n" + line + "\r\n" + line, TextFileProblem::none},
        {0, line + "a", TextFileProblem::line_too_long},
        {0, "x\n" + line + "a\n", TextFileProblem::line_too_long},
        {NAJVECA_TEKST_DATOTEKA + 1, "", TextFileProblem::too_big},  // never even read
        {0, std::string(NAJVECA_TEKST_DATOTEKA + 1, '\n'), TextFileProblem::too_big},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_file_problem(c.size, c.bytes), c.expected) << c.size << " " << c.bytes.size();
}

TEST(OverlayDecoding, Utf8ThenCodePage1250) {
    // Valid UTF-8 is kept as it is; code page 1250 is tried only for bytes that are not valid
    // UTF-8, so the strictness of is_valid_utf8 decides how a file is read.
    EXPECT_EQ(decode_text("čćžšđ ČĆŽŠĐ"), "čćžšđ ČĆŽŠĐ");
    // "čćžšđ ČĆŽŠĐ" in code page 1250.
    EXPECT_EQ(decode_text("\xE8\xE6\x9E\x9A\xF0 \xC8\xC6\x8E\x8A\xD0"), "čćžšđ ČĆŽŠĐ");
    // The five unassigned bytes become replacement characters.
    EXPECT_EQ(decode_text("a\x81\x98"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    // Overlong forms and surrogates are not UTF-8.
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
    // A three-byte character cut off after its second byte.
    EXPECT_FALSE(is_valid_utf8("\xE2\x82"));
    // Four-byte characters are accepted.
    EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
    // A byte-order mark is not text to draw.
    EXPECT_EQ(decode_text("\xEF\xBB\xBFtekst"), "tekst");
}

TEST(OverlayDecoding, LoadedFilesAreTrimmedAndJoined) {
    // Line ends at the end of each text are trimmed before joining, so one LF stands between the
    // files however many there were.
    EXPECT_EQ(join_loaded_texts({"A", "B\n\n\n"}), "A\nB");
    // Each file is decoded by itself: the first is code page 1250, the second UTF-8 with a
    // byte-order mark, and no single decoding would fit both once joined. The literals are split
    // because a hex escape would otherwise take in the letters a to f that follow it.
    EXPECT_EQ(join_loaded_texts({"  \xE8" "ao\r\n", "\xEF\xBB\xBF" "drugi"}), "čao\ndrugi");
    EXPECT_EQ(join_loaded_texts({}), "");
    // CR LF and lone CR become LF, while blank lines inside a text are kept.
    EXPECT_EQ(join_loaded_texts({"a\r\n\r\nb\rc"}), "a\n\nb\nc");
}

TEST(SubtitlesMerge, ContinuousNumberingTimesKept) {
    const std::string a = "1\n00:00:00,000 --> 00:00:01,000\nA1\n\n2\n00:00:01,000 --> 00:00:02,000\nA2\n\n"
                          "3\n00:00:02,000 --> 00:00:03,000\nA3 red 1\nA3 red 2\n";
    // This file starts again from 1, uses CR LF and has an extra blank line between two cues.
    const std::string b = "1\r\n00:00:00,000 --> 00:00:01,500\r\nB1\r\n\r\n2\r\n00:00:04,000 --> 00:00:05,000\r\n"
                          "B2\r\n\r\n\r\n3\r\n00:00:05,000 --> 00:00:06,000\r\nB3\r\n";
    // The numbers of the second file go on from 4, but its times are not moved and the cues are
    // not sorted: cue 4 starts at 0 s, after cue 3 at 2 s. Line ends become LF, and each cue
    // closes with exactly one blank line.
    EXPECT_EQ(merge_srt({a, b}),
              "1\n00:00:00,000 --> 00:00:01,000\nA1\n\n2\n00:00:01,000 --> 00:00:02,000\nA2\n\n"
              "3\n00:00:02,000 --> 00:00:03,000\nA3 red 1\nA3 red 2\n\n"
              "4\n00:00:00,000 --> 00:00:01,500\nB1\n\n5\n00:00:04,000 --> 00:00:05,000\nB2\n\n"
              "6\n00:00:05,000 --> 00:00:06,000\nB3\n\n");
    // Blocks without a timing line (a VTT header, a stray word) go.
    EXPECT_EQ(merge_srt({"WEBVTT\n\n00:00.000 --> 00:01.000\nhi\n", "x"}),
              "1\n00:00:00,000 --> 00:00:01,000\nhi\n\n");
}

TEST(SubtitlesMerge, WebVttCuesKeepTheirTimesInSrtForm) {
    struct Case {
        const char* vtt;
        const char* srt;
    };
    // In the SRT form hours are added when absent, the dot becomes a comma and the fraction is
    // filled to three digits, so 00:02.5 turns into 00:00:02,500. Numbers count the cues that
    // remain, so a dropped block leaves no hole.
    const Case cases[] = {
        // A cue without a name: its timing line is its first line.
        {"WEBVTT\n\n00:01.500 --> 00:03.000\nPrvi\n", "1\n00:00:01,500 --> 00:00:03,000\nPrvi\n\n"},
        // A named cue with hours and settings after the end time.
        {"WEBVTT - naslov\n\nuvod\n01:02:03.250 --> 01:02:04.000 align:start line:0\nDva\nreda\n",
         "1\n01:02:03,250 --> 01:02:04,000\nDva\nreda\n\n"},
        // NOTE and STYLE blocks and a cue without text are no cues.
        {"WEBVTT\r\n\r\nNOTE ovo nije titl\r\n\r\nSTYLE\r\n::cue { color: red }\r\n\r\n"
         "00:00.000 --> 00:01.000\r\n\r\n00:02.5 --> 00:04.000\r\n<i>kurziv</i>\r\n",
         "1\n00:00:02,500 --> 00:00:04,000\n<i>kurziv</i>\n\n"},
        // A timing that is no time at all leaves its cue out.
        {"WEBVTT\n\n00:61.000 --> 00:62.000\nne\n\n00:01.000 --> 00:02.000\nda\n",
         "1\n00:00:01,000 --> 00:00:02,000\nda\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vtt);
        EXPECT_EQ(merge_srt({c.vtt}), c.srt);
        // The merged text is an SRT that merging keeps as it is.
        EXPECT_EQ(merge_srt({c.srt}), c.srt);
    }
}

TEST(BedRecipes, LevelRateAndFrameRate) {
    // The slider value is divided by 80: 30 / 80 = 0.375. Whole results keep a decimal point, as
    // in 0.0 and 1.0.
    EXPECT_EQ(bed_level(30), "0.375");
    EXPECT_EQ(bed_level(0), "0.0");
    EXPECT_EQ(bed_level(80), "1.0");
    EXPECT_EQ(parse_sample_rate("48000\n"), 48000);
    // Output that is no number falls back to 44100.
    EXPECT_EQ(parse_sample_rate(""), 44100);
    EXPECT_EQ(parse_sample_rate("N/A"), 44100);
    // A fraction is worked out to six decimals: 30000 / 1001 = 29.970030. A zero denominator or
    // empty output gives 30, and a plain number is passed on as it was written.
    EXPECT_EQ(parse_frame_rate("25/1\n"), "25.000000");
    EXPECT_EQ(parse_frame_rate("30000/1001"), "29.970030");
    EXPECT_EQ(parse_frame_rate("0/0"), "30");
    EXPECT_EQ(parse_frame_rate(""), "30");
    EXPECT_EQ(parse_frame_rate("24"), "24");
    // A bed is repeated only if its length is known, above zero and shorter than the time to fill:
    // 20 s for 60 s is, 90 s is not.
    EXPECT_EQ(repeat_args(20.0, 60.0), (Args{"-stream_loop", "-1"}));
    EXPECT_EQ(repeat_args(90.0, 60.0), Args{});
    EXPECT_EQ(repeat_args(std::nullopt, 60.0), Args{});
    EXPECT_EQ(repeat_args(0.0, 60.0), Args{});
}

namespace {
// Common input of the recipe tests: a 60 s document, a 20 s bed and level 30, which becomes 0.375.
// The parameters p and e are the seconds before and after; together with the audio flag they
// decide which recipe is taken.
BedInputs inputs(bool audio, int p, int e) {
    BedInputs in;
    in.audio = audio;
    in.duration = 60.0;
    in.level = 30;
    in.before = p;
    in.after = e;
    in.rate = 48000;
    in.fps = "25.000000";
    in.bed_duration = 20.0;
    in.work = "/t/w";
    in.bed = "/m/bed.mp3";
    in.output = "/t/o";
    in.temp = "/t/len.mkv";
    // One short argument shows in the expected lists where the codec options go: right before the
    // output.
    in.codec = {"C"};
    return in;
}
}  // namespace

TEST(BedRecipes, AudioWithoutLeadIn) {
    auto in = inputs(true, 0, 3);
    EXPECT_EQ(bed_recipe(in), "A1");
    auto jobs = bed_jobs(in);
    ASSERT_EQ(jobs.size(), 1u);
    // The original is padded by 3 s, and duration=first ends the mix with it at 60 + 3 = 63 s. The
    // bed is looped without end inside the graph, so atrim has to cut it. Both are brought to one
    // sample rate, and normalize=0 stops amix from lowering the inputs.
    EXPECT_EQ(jobs[0].args,
              (Args{"-y", "-i", "/t/w", "-i", "/m/bed.mp3", "-filter_complex",
                    "[0:a]apad=pad_dur=3[orig];[1:a]aloop=loop=-1:size=2e+09,atrim=0:63.0,volume=0.375[a1];"
                    "[orig]aresample=48000[origr];[a1]aresample=48000[a1r];[origr][a1r]amix=inputs=2:duration=first:"
                    "normalize=0[aout]",
                    "-map", "[aout]", "-t", "63.0", "C", "/t/o"}));
    EXPECT_EQ(jobs[0].length, 63.0);
    // Without a known duration the sums are whole numbers.
    in.duration.reset();
    // Argument 10 is the value after -t. An unknown duration counts as zero, so just the 3 s of
    // tail remain, written without a decimal point.
    EXPECT_EQ(bed_jobs(in)[0].args[10], "3");
}

TEST(BedRecipes, AudioWithLeadInRunsOneBedAcrossThreeParts) {
    auto in = inputs(true, 10, 3);
    EXPECT_EQ(bed_recipe(in), "A2");
    auto jobs = bed_jobs(in);
    ASSERT_EQ(jobs.size(), 1u);
    // The three pieces of the bed join without a jump: 0-10 s alone at full level, 10-70 s under
    // the sound and 70-73 s as the tail, both at 0.375. asetpts starts each piece at zero again,
    // as concat needs. The repeat option must stand before the bed's own -i, since it applies to
    // the input that follows.
    EXPECT_EQ(jobs[0].args,
              (Args{"-y", "-i", "/t/w", "-stream_loop", "-1", "-i", "/m/bed.mp3", "-filter_complex",
                    "[1:a]asplit=3[as1][as2][as3];[as1]atrim=0:10,asetpts=PTS-STARTPTS,volume=1.0[auvod];"
                    "[as2]atrim=70.0:73.0,asetpts=PTS-STARTPTS,volume=0.375[akraj];[0:a]aresample=48000[aorig];"
                    "[as3]atrim=10:70.0,asetpts=PTS-STARTPTS,volume=0.375,aresample=48000[apod];"
                    "[aorig][apod]amix=inputs=2:duration=first:normalize=0[amain];"
                    "[auvod][amain][akraj]concat=n=3:v=0:a=1[aout]",
                    "-map", "[aout]", "-t", "73.0", "C", "/t/o"}));
    // A bed longer than the whole result is not repeated.
    in.bed_duration = 80.0;
    // 80 s cover the 73 s needed, so the place where -stream_loop stood now holds the bed's -i.
    EXPECT_EQ(bed_jobs(in)[0].args[3], "-i");
}

TEST(BedRecipes, VideoWithTailLengthensThenMixes) {
    auto in = inputs(false, 0, 3);
    EXPECT_EQ(bed_recipe(in), "B1");
    auto jobs = bed_jobs(in);
    ASSERT_EQ(jobs.size(), 2u);
    // The first job holds the last picture for 3 s with tpad and pads the sound equally, writing a
    // temporary file with fixed codec settings.
    EXPECT_EQ(jobs[0].args, (Args{"-y", "-i", "/t/w", "-vf", "tpad=stop_mode=clone:stop_duration=3", "-af",
                                  "apad=pad_dur=3", "-t", "63.0", "-c:v", "libx264", "-preset", "fast", "-crf", "22",
                                  "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k", "/t/len.mkv"}));
    // The second job reads that temporary file instead of the document, so the two have to run in
    // this order. The document's codec options appear only here, where the final output is
    // written.
    EXPECT_EQ(jobs[1].args,
              (Args{"-y", "-i", "/t/len.mkv", "-stream_loop", "-1", "-i", "/m/bed.mp3", "-filter_complex",
                    "[1:a]aresample=48000,volume=0.375[apod];[0:a]aresample=48000[aorig];[aorig][apod]amix=inputs=2:"
                    "duration=first:normalize=0[aout]",
                    "-map", "0:v", "-map", "[aout]", "-shortest", "C", "/t/o"}));
}

TEST(BedRecipes, VideoWithoutLeadInOrTail) {
    auto in = inputs(false, 0, 0);
    // Longer than the 60 s of picture, so the expected list has no -stream_loop.
    in.bed_duration = 90.0;
    EXPECT_EQ(bed_recipe(in), "B2");
    auto jobs = bed_jobs(in);
    ASSERT_EQ(jobs.size(), 1u);
    // With no time added one job is enough: the picture is mapped as it is and only the sound
    // passes through the graph.
    EXPECT_EQ(jobs[0].args,
              (Args{"-y", "-i", "/t/w", "-i", "/m/bed.mp3", "-filter_complex",
                    "[1:a]volume=0.375[a1];[0:a]aresample=48000[a0r];[a1]aresample=48000[a1r];[a0r][a1r]amix=inputs=2:"
                    "duration=first:normalize=0[aout]",
                    "-map", "0:v", "-map", "[aout]", "-shortest", "C", "/t/o"}));
    EXPECT_EQ(jobs[0].length, 60.0);
}

TEST(BedRecipes, VideoWithLeadInGetsBlackIntroAndOutro) {
    auto in = inputs(false, 10, 3);
    EXPECT_EQ(bed_recipe(in), "B3");
    auto jobs = bed_jobs(in);
    ASSERT_EQ(jobs.size(), 1u);
    // The black parts are pieces of the video itself painted over with drawbox, so they have its
    // size; fps and format are then made equal too, because concat needs matching inputs. The tail
    // takes the first 3 s, which makes no difference once it is black.
    const std::string video =
        "[0:v]split=3[vs1][vs2][vs3];[vs1]trim=0:10,setpts=PTS-STARTPTS,drawbox=c=black:t=fill,fps=25.000000,"
        "scale=iw:ih,format=yuv420p[vuvod];[vs2]setpts=PTS-STARTPTS,fps=25.000000,scale=iw:ih,format=yuv420p[vmain];"
        "[vs3]trim=0:3,setpts=PTS-STARTPTS,drawbox=c=black:t=fill,fps=25.000000,scale=iw:ih,format=yuv420p[vkraj];"
        "[vuvod][vmain][vkraj]concat=n=3:v=1:a=0[vout]";
    // Argument 8 is the whole filter graph. The semicolon after the video part shows that the
    // sound part follows it in the same graph.
    EXPECT_EQ(jobs[0].args[8].substr(0, video.size() + 1), video + ";");
    EXPECT_EQ(Args(jobs[0].args.begin() + 9, jobs[0].args.end()),
              (Args{"-map", "[vout]", "-map", "[aout]", "-t", "73.0", "C", "/t/o"}));
    // 10 + 60 + 3 = 73 s.
    EXPECT_EQ(jobs[0].length, 73.0);

    in.after = 0;
    auto two = bed_jobs(in)[0].args[8];
    // Without a tail both the picture and the bed are split in two and concat joins two parts,
    // since a split output that nothing uses would be an error in FFmpeg. The 20 s bed is still
    // repeated for 70 s, so the graph remains argument 8.
    EXPECT_EQ(two,
              "[0:v]split=2[vs1][vs2];[vs1]trim=0:10,setpts=PTS-STARTPTS,drawbox=c=black:t=fill,fps=25.000000,"
              "scale=iw:ih,format=yuv420p[vuvod];[vs2]setpts=PTS-STARTPTS,fps=25.000000,scale=iw:ih,format=yuv420p"
              "[vmain];[vuvod][vmain]concat=n=2:v=1:a=0[vout];[1:a]asplit=2[as1][as2];[as1]atrim=0:10,"
              "asetpts=PTS-STARTPTS,volume=1.0[auvod];[0:a]aresample=48000[aorig];[as2]atrim=10:70.0,"
              "asetpts=PTS-STARTPTS,volume=0.375,aresample=48000[apod];[aorig][apod]amix=inputs=2:duration=first:"
              "normalize=0[amain];[auvod][amain]concat=n=2:v=0:a=1[aout]");
}
