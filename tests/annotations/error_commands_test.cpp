/*
 * Exercises marking errors in a recording, listing them and cutting them out, on a live main frame
 * with generated media. Marking is a pair of calls: the start waits in `_greska_start` until an
 * end completes the span in `greske`. The list tests answer the dialogs in order and compare the
 * stored spans with the text file beside the media. The removal tests start a background edit,
 * wait for `_obrada_u_toku` to clear, and then measure the resulting file with external tools.
 */
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <algorithm>
#include <fstream>

#include "annotations/annotation_support.hpp"
#include "app/session_record.hpp"
#include "i18n/catalogue.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"

using namespace testing_support;
using annot_test::has_tone;
using annot_test::status;
using annot_test::ExpectList;
using annot_test::otvori;
namespace fs = std::filesystem;

namespace {

std::string procitaj(const fs::path& p) { return platform::read_file(p).value_or("<none>"); }

// A 10 s recording: 5 s of silence, then 5 s of a 1 kHz tone.
fs::path tisina_pa_ton(const fs::path& dir, const std::string& name, const std::vector<std::string>& codec = {}) {
    // Joins the two audio inputs one after the other: two segments, no video, one audio stream.
    // The codec options follow the filter, so a caller can choose the encoding without touching
    // the content.
    std::vector<std::string> extra{"-filter_complex", "[0][1]concat=n=2:v=0:a=1"};
    extra.insert(extra.end(), codec.begin(), codec.end());
    return make_media(dir, name, {"anullsrc=r=44100:cl=mono:d=5", "sine=frequency=1000:sample_rate=44100:duration=5"},
                      extra);
}

// Longest silence (seconds) that silencedetect finds in `file`.
double najduza_tisina(const fs::path& file) {
    // ffmpeg prints the findings of silencedetect on standard error, so that is what gets
    // captured; the null output throws the decoded audio away.
    std::string err;
    run_program({"ffmpeg", "-hide_banner", "-nostats", "-i", file.string(), "-af", "silencedetect=n=-50dB:d=0.3",
                 "-f", "null", "-"},
                nullptr, &err);
    // Stays 0.0 if nothing is reported. Silences shorter than 0.3 s are not, so a result below 0.3
    // means that none was found.
    double best = 0.0;
    // The search text, with its trailing space, is 18 characters long, so the number begins at `at
    // + 18`. std::stod stops at the first character that does not belong to it.
    for (size_t at = err.find("silence_duration: "); at != std::string::npos;
         at = err.find("silence_duration: ", at + 1))
        best = std::max(best, std::stod(err.substr(at + 18)));
    return best;
}

class ErrorMarks : public FrameTest {};

TEST_F(ErrorMarks, MarkingSnapsToTheEdgesAndMovesTheCursorPastTheError) {
    auto media = make_media(scratch_dir(), "a.wav", {"sine=frequency=440:duration=20"});
    otvori(frame, media);
    wxCommandEvent ev;

    // A start 0.1 s into the file counts as the very beginning, so 0.0 is stored and not 0.1.
    frame->_play_pos = 0.1;
    frame->on_greska_start(ev);
    EXPECT_EQ(frame->_greska_start, 0.0);
    EXPECT_EQ(status(frame), "Početak greške označen na 00:00:00");
    EXPECT_TRUE(has_tone(sounds, 880, 100));
    EXPECT_TRUE(frame->_undo_stek.empty()) << "marking the start takes no snapshot";

    frame->_play_pos = 12.34;
    frame->on_greska_end(ev);
    ASSERT_EQ(frame->greske.size(), 1u);
    EXPECT_EQ(frame->greske[0], (TimeSpan{0.0, 12.34}));
    EXPECT_EQ(status(frame), "Greška 1 označena: 00:00:00 – 00:00:12");
    EXPECT_TRUE(has_tone(sounds, 660, 100));
    // The cursor goes 0.26 s past the end of the span: 12.34 becomes 12.6.
    EXPECT_DOUBLE_EQ(frame->_play_pos, 12.6);
    EXPECT_FALSE(frame->_greska_start.has_value());
    ASSERT_EQ(frame->_undo_stek.size(), 1u);
    EXPECT_EQ(frame->_undo_stek.back().opis, "Označavanje greške");
    // A mark leaves the media alone, so its snapshot names no backup file. The snapshot holds the
    // state before the mark, hence the empty error list.
    EXPECT_TRUE(frame->_undo_stek.back().fajl.empty());
    EXPECT_TRUE(frame->_undo_stek.back().greske.empty());

    // An end 0.15 s before the end of the file is the end of the file.
    double dur = *frame->duration;
    frame->_play_pos = 15.0;
    frame->on_greska_start(ev);
    frame->_play_pos = dur - 0.15;
    frame->on_greska_end(ev);
    ASSERT_EQ(frame->greske.size(), 2u);
    EXPECT_EQ(frame->greske[1], (TimeSpan{15.0, dur}));
    // Here the jump past the error is held at the end of the file.
    EXPECT_DOUBLE_EQ(frame->_play_pos, dur);
    EXPECT_FALSE(fs::exists(media.parent_path() / "a.Greske.txt")) << "marking writes no file";
}

TEST_F(ErrorMarks, RefusalsKeepThePendingStart) {
    wxCommandEvent ev;
    frame->on_greska_start(ev);
    EXPECT_EQ(status(frame), "Nema otvorene datoteke.");
    EXPECT_EQ(sounds.alerts, std::vector<bool>{true});

    otvori(frame, make_media(scratch_dir(), "b.mp3", {"sine=duration=10"}));
    frame->on_greska_end(ev);
    EXPECT_EQ(status(frame), "Najpre označi početak greške (Ctrl+Shift+N).");

    frame->_play_pos = 4.0;
    frame->on_greska_start(ev);
    // The cursor has not moved, so the end equals the start. An empty span is refused, and neither
    // the list nor the undo stack changes.
    frame->on_greska_end(ev);
    EXPECT_EQ(status(frame), "Kraj greške mora biti posle početka.");
    EXPECT_EQ(frame->_greska_start, 4.0);
    EXPECT_TRUE(frame->greske.empty());
    EXPECT_TRUE(frame->_undo_stek.empty());

    // The start is not marked again: the one kept through the refusal completes the span 4.0–5.0.
    frame->_play_pos = 5.0;
    frame->on_greska_end(ev);
    EXPECT_EQ(frame->greske, (std::vector<TimeSpan>{{4.0, 5.0}}));
}

TEST_F(ErrorMarks, ListShowsSortedErrorsAndDeletesWithTheFileWrittenAtOnce) {
    auto dir = scratch_dir();
    auto media = make_media(dir, "snimak.mp3", {"sine=duration=10"});
    otvori(frame, media);
    // Deliberately out of order, with 3.0 and 3.0004 as near twins. In the sorted dialog index 2
    // is the 3.0004 span, while in the stored vector it is the last one.
    frame->greske = {{5.0, 6.0}, {1.0, 2.0}, {7.0, 8.0}, {3.0, 4.5}, {9.0, 9.5}, {3.0004, 4.5}};
    std::vector<std::string> items, items2;
    int shown = -1;
    wxCommandEvent ev;
    wxTEST_DIALOG(frame->on_greske_lista(ev), ExpectList(2, wxID_NO, &items),
                  ExpectList(-1, wxID_CANCEL, &items2, &shown));
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], "Greška : 00:00:01 – 00:00:02  (00:00:01)");
    // Times are cut to whole seconds after the subtraction: 4.5 shows as 4, and the length of 1.5
    // as 1. By the same rule 9.0–9.5 shows a length of 0.
    EXPECT_EQ(items[1], "Greška : 00:00:03 – 00:00:04  (00:00:01)");
    EXPECT_EQ(items[5], "Greška : 00:00:09 – 00:00:09  (00:00:00)");
    // The third item (3.0004–4.5) and its twin within a millisecond both went.
    EXPECT_EQ(frame->greske, (std::vector<TimeSpan>{{5.0, 6.0}, {1.0, 2.0}, {7.0, 8.0}, {9.0, 9.5}}));
    EXPECT_EQ(items2.size(), 4u);
    EXPECT_EQ(shown, 2) << "the selection stays on the new third item";
    // The file follows the order of the stored vector, not the sorted order of the dialog. Each
    // line has start and end in seconds with three decimals, separated by a tab.
    EXPECT_EQ(procitaj(dir / "snimak.Greske.txt"), "5.000\t6.000\n1.000\t2.000\n7.000\t8.000\n9.000\t9.500\n");
    ASSERT_FALSE(frame->_undo_stek.empty());
    EXPECT_EQ(frame->_undo_stek.back().opis, "Brisanje greške iz liste");
    EXPECT_TRUE(has_tone(sounds, 440, 80));
    EXPECT_TRUE(has_tone(sounds, 300, 80)) << "closing tone";
    EXPECT_EQ(status(frame), "Lista grešaka zatvorena. Grešaka: 4");
}

TEST_F(ErrorMarks, DeletingTheLastErrorClosesTheListAndDeletesTheFile) {
    auto dir = scratch_dir();
    otvori(frame, make_media(dir, "x.wav", {"sine=duration=3"}));
    // Put there beforehand so that its absence afterwards shows a deletion, not merely that
    // nothing was written.
    std::ofstream(dir / "x.Greske.txt") << "1.000\t2.000\n";
    frame->greske = {{1.0, 2.0}};
    wxCommandEvent ev;
    // One expectation is enough: once the last error is deleted the list is not shown again.
    wxTEST_DIALOG(frame->on_greske_lista(ev), ExpectList(0, wxID_NO));
    EXPECT_TRUE(frame->greske.empty());
    EXPECT_FALSE(fs::exists(dir / "x.Greske.txt"));
    EXPECT_EQ(status(frame), "Lista grešaka zatvorena. Grešaka: 0");

    sounds.tones.clear();
    // No dialog is expected for an empty list, just the message and a single tone.
    frame->on_greske_lista(ev);
    EXPECT_EQ(status(frame), "Nema označenih grešaka.");
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{300, 80}}));
}

TEST_F(ErrorMarks, EnterPlaysTheSelectedErrorWithItsOwnPlayer) {
    otvori(frame, make_media(scratch_dir(), "p.wav", {"sine=duration=4"}));
    frame->greske = {{1.0, 1.4}, {2.0, 2.5}};
    wxCommandEvent ev;
    // wxID_OK previews the item at index 1, the span 2.0–2.5. The list then comes up again, and
    // the second answer closes it.
    wxTEST_DIALOG(frame->on_greske_lista(ev), ExpectList(1, wxID_OK), ExpectList(-1, wxID_CANCEL));
    EXPECT_TRUE(has_tone(sounds, 1000, 80)) << "the preview started";
    // Every preview ends with its own tone, also one ended by closing the list.
    EXPECT_TRUE(pump_until([&] { return has_tone(sounds, 600, 100); }, std::chrono::seconds(20)));
    EXPECT_FALSE(frame->_ffplay_proc) << "the main player is not used";
}

TEST_F(ErrorMarks, MarkingTheEndWhilePlayingRestartsPlaybackJustAfterTheError) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // the player needs an audio device of some kind
    otvori(frame, make_media(scratch_dir(), "igra.wav", {"sine=duration=8"}));
    wxCommandEvent ev;
    frame->_play_pos = 1.0;
    frame->on_greska_start(ev);
    frame->on_play_pause(ev);
    ASSERT_TRUE(frame->_playing);
    // Playback has to move the position beyond 1.0 first, otherwise the end would equal the start
    // and be refused.
    pump_for(400);
    auto first_player = frame->_ffplay_proc;
    frame->on_greska_end(ev);
    ASSERT_EQ(frame->greske.size(), 1u);
    double end = frame->greske[0].end;
    EXPECT_GT(end, 1.0);
    EXPECT_TRUE(frame->_playing) << "playback goes on";
    EXPECT_NE(frame->_ffplay_proc, first_player) << "a new player, started after the error";
    EXPECT_GE(frame->_play_pos, end) << "the cursor is past the new error";
    // Without playback the cursor lands 0.26 s after the end. The bound of 0.4 s leaves some room
    // for the new player to advance.
    EXPECT_LE(frame->_play_pos, end + 0.4);
    frame->on_stop(ev);
}

class ErrorRemoval : public FrameTest {
protected:
    // Starts the removal and returns when it has finished. The flag must be set as soon as the
    // handler returns, which tells a started edit from a refused one. A failed ASSERT leaves just
    // this helper, not the calling test, so callers check the duration themselves before using it.
    void run_and_wait() {
        wxCommandEvent ev;
        frame->on_greske_brisi(ev);
        EXPECT_TRUE(frame->_obrada_u_toku);
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
        pump_for(50);
    }
};

TEST_F(ErrorRemoval, AudioDropsShortGapsAndKeepsOnlyTheRest) {
    auto dir = scratch_dir();
    auto media = tisina_pa_ton(dir, "r.mp3");
    otvori(frame, media);
    // Literally, 0–0.02, 3.0–3.03 and 5–10 would be left. Pieces as short as the first two are
    // dropped, so the result is the 5 s tone alone. The spans are given in reverse order to show
    // that the input need not be sorted.
    frame->greske = {{3.03, 5.0}, {0.02, 3.0}};
    frame->oznake = {1.0};
    frame->marker_in = 0.5;
    std::ofstream(dir / "r.Greske.txt") << "3.030\t5.000\n0.020\t3.000\n";
    run_and_wait();
    ASSERT_TRUE(frame->duration);
    EXPECT_EQ(status(frame), "Sve greške obrisane. Novo trajanje: " + seconds_to_hms(frame->duration));
    EXPECT_NEAR(*frame->duration, 5.0, 0.1);
    EXPECT_NEAR(*probe_duration(frame->filepath), 5.0, 0.1);
    EXPECT_LT(najduza_tisina(frame->filepath), 0.3) << "the silent part was removed";
    EXPECT_TRUE(frame->greske.empty());
    EXPECT_TRUE(frame->modified);
    // Cue points and markers keep their values even though 1.0 and 0.5 lay inside the removed
    // part; they are not moved to fit the shorter recording.
    EXPECT_EQ(frame->oznake, std::vector<double>{1.0});
    EXPECT_EQ(frame->marker_in, 0.5);
    EXPECT_TRUE(has_tone(sounds, 1000, 200));
    ASSERT_FALSE(frame->_undo_stek.empty());
    EXPECT_EQ(frame->_undo_stek.back().opis, "Brisanje grešaka");
    // Unlike marking, this edit replaces the media, so the snapshot must name a backup file to
    // return to.
    EXPECT_FALSE(frame->_undo_stek.back().fajl.empty());
    // The errors file changes only at its own moments.
    EXPECT_TRUE(fs::exists(dir / "r.Greske.txt"));
    // The error list is empty by now, so saving it removes the file instead of writing an empty
    // one.
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_FALSE(fs::exists(dir / "r.Greske.txt"));
    // The pieces and the list are gone; only the working copy and the backup stay.
    // (Besides them the run's owner line and the document's record.)
    app::wait_session_records();
    size_t files = 0;
    for (auto& e : fs::directory_iterator(platform::temp_dir()))
        files += e.is_regular_file() && e.path().filename() != "owner" &&
                 e.path().filename() != platform::kSessionRecord;
    EXPECT_EQ(files, 2u);
}

// H.264 and HEVC take the smart cut (SmartCutTest); other video streams
// keep the one filtering pass.
TEST_F(ErrorRemoval, OtherVideoIsOneFilteringPass) {
    // The mpeg4 codec is what keeps this file away from the smart cut.
    auto media = make_media(scratch_dir(), "v.mp4",
                            {"testsrc2=size=160x120:rate=10:duration=4", "sine=frequency=500:duration=4"},
                            {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    otvori(frame, media);
    // The second span lies inside the first, so together they remove one second: 0–1 and 2–4 stay,
    // 3 s in all.
    frame->greske = {{1.0, 2.0}, {1.2, 1.5}};
    run_and_wait();
    ASSERT_TRUE(frame->duration);
    EXPECT_NEAR(*frame->duration, 3.0, 0.25);
    std::string out;
    run_program({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", frame->filepath},
                &out);
    EXPECT_NE(out.find("video"), std::string::npos);
    EXPECT_NE(out.find("audio"), std::string::npos);
    std::string log = u8(frame->txt_log->GetValue());
    // Two ranges in the expression show that the nested span was merged. The text stops after 2.0
    // because the last end depends on the measured length.
    EXPECT_NE(log.find("select='between(t,0.0,1.0)+between(t,2.0,"), std::string::npos) << log;
}

TEST_F(ErrorRemoval, RefusalsAndTheOneEditAtATimeGuard) {
    wxCommandEvent ev;
    frame->on_greske_brisi(ev);
    EXPECT_EQ(status(frame), "Nema otvorene datoteke.");

    auto media = make_media(scratch_dir(), "w.wav", {"sine=duration=3"});
    otvori(frame, media);
    frame->on_greske_brisi(ev);
    EXPECT_EQ(status(frame), "Nema označenih grešaka.");

    // Leaves 30 ms at each end of a 3 s file. Both pieces are too short to keep, so the edit is
    // refused before it starts and the mark stays.
    frame->greske = {{0.03, 2.97}};
    frame->on_greske_brisi(ev);
    EXPECT_EQ(status(frame), "Nakon brisanja grešaka ne bi ostalo ništa.");
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_EQ(frame->greske.size(), 1u);

    frame->greske = {{1.0, 2.0}};
    frame->_obrada_u_toku = true;  // another edit runs
    // The guard must act before a snapshot is taken, so the stack may not grow.
    size_t undo = frame->_undo_stek.size();
    frame->on_greske_brisi(ev);
    EXPECT_EQ(status(frame), "Sačekajte da se završi obrada u toku.");
    EXPECT_EQ(frame->_undo_stek.size(), undo);
    // The flag was set by hand, so no finishing edit will clear it.
    frame->_obrada_u_toku = false;
}

}  // namespace
