/*
 * Checks the text form in which an editor session is kept: a record that is written and read again
 * is equal to the first, and a text that was cut, altered or given a forbidden value is refused as
 * a whole. The tests share one sample record full of awkward characters and numbers. The damage
 * cases edit its text and, where the content is to be judged and not the check sum, seal it again.
 * The rule for plain file names is then tested alone.
 */
#include "app/session_record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The damage cases search the text written from this record for literal pieces such as "cursor
// 12." and "state 1.25". Whoever changes a value here has to change those cases too.
app::SessionRecord sample() {
    app::SessionRecord r;
    r.opened = "/home/ana/Snimci/Don't stop 100% (final).mp3";
    r.work = "k7_123.work.mp3";
    r.modified = true;
    r.cursor = 12.345678901234567;
    r.duration = 95.5;
    r.marker_in = 1.25;
    r.greske = {{2.0, 3.5}, {10.1, 11.0}};
    // The sum is 0.30000000000000004 as a double and not 0.3, so a writer that rounds to fewer
    // digits is found out.
    r.oznake = {4.0, 0.1 + 0.2};
    UndoEntry a;
    a.opis = "Postepeno pojačaj";
    a.fajl = "k9_1.bak.mp3";
    a.radna_kopija = "k7_123.work.mp3";
    a.duration = 100.0;
    UndoEntry b;
    b.opis = "Početni marker";  // a state-only step: no snapshot file
    b.marker_in = 0.5;
    b.marker_out = 7.0;
    b.oznake = {1.0};
    UndoEntry c;
    // Holds the characters that could break a format of lines and escapes: a newline, a tab and a
    // literal "%41", which would come back as "A" if the percent sign were not escaped itself.
    c.opis = "line\nbreak and %41 tab\t";
    c.fajl = "k10_2.bak.mp3";
    r.undo = {a, b};
    r.redo = {c};
    return r;
}

TEST(SessionRecord, RoundTripKeepsEveryField) {
    const app::SessionRecord r = sample();
    const std::string text = app::write_session_record(r);
    auto back = app::parse_session_record(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    // Numbers come back bit for bit, whatever the locale.
    EXPECT_EQ(back->oznake[1], 0.1 + 0.2);
    EXPECT_EQ(app::write_session_record(*back), text);

    // The least a record can hold: no markers, no steps, and the empty lists must stay empty.
    app::SessionRecord empty;
    empty.opened = "/a.wav";
    empty.work = "w.wav";
    auto back_empty = app::parse_session_record(app::write_session_record(empty));
    ASSERT_TRUE(back_empty);
    EXPECT_EQ(*back_empty, empty);
}

// A power cut may leave any prefix of the record: none of them is taken.
TEST(SessionRecord, EveryCutShortRecordIsRefused) {
    const std::string text = app::write_session_record(sample());
    // Stops one short of the full text, so the longest prefix tried lacks just the final newline.
    for (size_t n = 0; n < text.size(); ++n)
        EXPECT_FALSE(app::parse_session_record(text.substr(0, n))) << "prefix of " << n << " bytes";
}

TEST(SessionRecord, DamagedRecordsAreRefused) {
    const std::string good = app::write_session_record(sample());
    // The good record with one line rewritten; such a case is sealed with a
    // fresh check sum, so that the line itself is what is judged.
    auto with_line = [&](const std::string& from, const std::string& to) {
        // Cuts off the check sum line, which seal_session_record() then writes anew for the
        // changed body.
        std::string body = good.substr(0, good.rfind("end "));
        size_t at = body.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        body.replace(at, from.size(), to);
        return body;
    };
    auto without_line = [&](const std::string& tag) {
        std::string body = good.substr(0, good.rfind("end "));
        // Searching for the newline as well finds the tag at the start of a line alone, and + 1
        // steps over it. In "a\nstate 1\nb" the line starts at 2 and its newline is at 9, so 8
        // characters go and "a\nb" remains.
        size_t at = body.find("\n" + tag) + 1;
        body.erase(at, body.find('\n', at) + 1 - at);
        return body;
    };
    struct Case {
        const char* name;
        std::string text;
        bool reseal;
    };
    // Cases without resealing test the seal and the ending. The last digit is swapped for 1 if it
    // is 0 and otherwise for 0, so it changes in either case. The changed byte turns 12.3… into
    // 92.3…, still a valid number, which leaves the check sum as the one thing that can catch it.
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"check sum off by one digit", good.substr(0, good.size() - 2) + (good[good.size() - 2] == '0' ? "1\n" : "0\n"),
         false},
        {"byte changed in the body", [&] {
             std::string s = good;
             s[good.find("cursor ") + 7] = '9';
             return s;
         }(),
         false},
        {"no final newline", good.substr(0, good.size() - 1), false},
        {"wrong header", with_line("kelvora-session 1", "kelvora-session 2"), true},
        {"unknown line", with_line("modified 1\n", "modified 1\ncolour red\n"), true},
        {"modified neither 0 nor 1", with_line("modified 1", "modified yes"), true},
        {"working copy with a folder", with_line("work :k7_123.work.mp3", "work :../../etc/passwd"), true},
        {"working copy '..'", with_line("work :k7_123.work.mp3", "work :.."), true},
        {"snapshot with a folder", with_line(":k9_1.bak.mp3", ":/home/ana/important.mp3"), true},
        {"opened file not absolute", with_line("opened :/home", "opened :home"), true},
        {"text without its colon", with_line("work :k7", "work k7"), true},
        {"broken escape", with_line("work :k7_123", "work :k7%G1_123"), true},
        {"escape cut short", with_line("work :k7_123.work.mp3", "work :k7_123.work.mp3%4"), true},
        {"number with a comma", with_line("cursor 12.", "cursor 12,"), true},
        {"not a number", with_line("state 1.25", "state nan"), true},
        {"infinite number", with_line("state 1.25", "state inf"), true},
        {"span without its end", with_line("2/3.5", "2"), true},
        {"step with a field missing", with_line(" -\nundo", "\nundo"), true},
        {"cursor line twice", with_line("cursor ", "cursor 1\ncursor "), true},
        {"state line missing", without_line("state "), true},
        {"working copy line missing", without_line("work "), true},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        if (c.reseal) text = app::seal_session_record(text);
        EXPECT_FALSE(app::parse_session_record(text)) << c.name;
    }
    // Sealing a good body anew keeps it good.
    EXPECT_TRUE(app::parse_session_record(app::seal_session_record(good.substr(0, good.rfind("end ")))));
}

TEST(SessionRecord, PlainFileNames) {
    // Dots are no fault in themselves: just the exact names "." and ".." are refused, along with
    // the empty name and anything containing a slash.
    for (const char* ok : {"k1.work.mp3", "a b", "..x", "x.."}) EXPECT_TRUE(app::is_plain_file_name(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "/abs"}) EXPECT_FALSE(app::is_plain_file_name(bad)) << bad;
}

}  // namespace
