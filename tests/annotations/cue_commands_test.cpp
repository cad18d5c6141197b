/*
 * Drives the cue point commands and the split at cue points on a live main frame, with small media
 * files generated for each test. The handlers are called directly with an empty wxCommandEvent,
 * and their effect is read from the frame's fields, the status text, the recorded tones and the
 * files on disk. Where a command opens a dialog, wxTEST_DIALOG answers it with the listed
 * expectations, in that order. A split goes on after its handler returns, so the tests pump events
 * until the status text changes and only then look at the parts.
 */
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <algorithm>
#include <fstream>

#include "annotations/annotation_support.hpp"
#include "app/config.hpp"
#include "i18n/catalogue.hpp"

using namespace testing_support;
using annot_test::has_tone;
using annot_test::status;
using annot_test::ExpectFolder;
using annot_test::ExpectList;
using annot_test::otvori;
namespace fs = std::filesystem;

namespace {

class CuePoints : public FrameTest {};

TEST_F(CuePoints, AddingTwiceAtOnePlaceKeepsOneCuePointAndTwoUndoEntries) {
    wxCommandEvent ev;
    frame->on_dodaj_oznaku(ev);
    EXPECT_EQ(status(frame), "Nema otvorene datoteke.");

    otvori(frame, make_media(scratch_dir(), "a.mp3", {"sine=duration=5"}));
    frame->_play_pos = 3.5;
    frame->on_dodaj_oznaku(ev);
    EXPECT_EQ(status(frame), "Oznaka dodana na 00:00:03. Ukupno oznaka: 1.");
    // The position has not moved, so the value is already in the list and the count stays at 1.
    frame->on_dodaj_oznaku(ev);
    EXPECT_EQ(status(frame), "Oznaka dodana na 00:00:03. Ukupno oznaka: 1.");
    frame->_play_pos = 1.25;
    frame->on_dodaj_oznaku(ev);
    // 1.25 was added last but stands first: the list is kept in ascending order, not in order of
    // adding.
    EXPECT_EQ(frame->oznake, (std::vector<double>{1.25, 3.5}));
    // Three adds give three snapshots although the list holds two values, because the duplicate
    // add takes one too. The call refused before a file was open is not among them. The size is
    // asserted since the next line indexes the stack.
    ASSERT_EQ(frame->_undo_stek.size(), 3u);
    EXPECT_EQ(frame->_undo_stek[1].opis, "Dodavanje oznake");
    EXPECT_TRUE(has_tone(sounds, 880, 100));

    frame->on_obrisi_oznake(ev);
    EXPECT_TRUE(frame->oznake.empty());
    EXPECT_EQ(status(frame), "Sve oznake obrisane.");
    EXPECT_EQ(frame->_undo_stek.back().opis, "Brisanje svih oznaka");
    // With nothing left to clear the command only reports that, with a message different from the
    // one after a real clearing.
    frame->on_obrisi_oznake(ev);
    EXPECT_EQ(status(frame), "Nema oznaka za brisanje.");
}

TEST_F(CuePoints, ListNumbersItemsDeletesAndWritesTheFile) {
    auto dir = scratch_dir();
    otvori(frame, make_media(dir, "c.wav", {"sine=duration=4"}));
    wxCommandEvent ev;
    // The check below compares the whole vector, so tones from opening the file must not be in it.
    sounds.tones.clear();
    frame->on_lista_oznaka(ev);
    EXPECT_EQ(status(frame), "Nema oznaka. Dodaj oznake pomoću Ctrl+Q.");
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{300, 150}}));

    // Written straight into the field, so the near twins 1.0 and 1.0005 can stand side by side.
    // 135.7 s is 2 min 15.7 s and is shown as 00:02:15: fractions are cut off, not rounded.
    frame->oznake = {0.5, 1.0, 1.0005, 135.7};
    std::vector<std::string> items, items2;
    // wxID_NO is the answer that deletes. The first dialog deletes index 1, the command shows the
    // list again with the remaining items, and the second answer closes it.
    wxTEST_DIALOG(frame->on_lista_oznaka(ev), ExpectList(1, wxID_NO, &items),
                  ExpectList(-1, wxID_CANCEL, &items2));
    EXPECT_EQ(items, (std::vector<std::string>{"Oznaka 1: 00:00:00", "Oznaka 2: 00:00:01", "Oznaka 3: 00:00:01",
                                               "Oznaka 4: 00:02:15"}));
    // One deletion took two entries: 1.0005 lies half a millisecond from the selected 1.0 and goes
    // with it. The rest are numbered anew, so the old fourth item is now the second.
    EXPECT_EQ(items2, (std::vector<std::string>{"Oznaka 1: 00:00:00", "Oznaka 2: 00:02:15"}));
    EXPECT_EQ(frame->oznake, (std::vector<double>{0.5, 135.7}));
    // One value per line in seconds with three decimals, in a file beside the media that takes its
    // stem.
    EXPECT_EQ(platform::read_file(dir / "c.Oznake.txt").value_or(""), "0.500\n135.700\n");
    EXPECT_EQ(frame->_undo_stek.back().opis, "Brisanje oznake iz liste");
    EXPECT_EQ(status(frame), "Lista oznaka zatvorena. Oznaka: 2");

    // Enter plays from the cue point; the last one plays to the end.
    sounds.tones.clear();
    wxTEST_DIALOG(frame->on_lista_oznaka(ev), ExpectList(0, wxID_OK), ExpectList(-1, wxID_CANCEL));
    EXPECT_TRUE(has_tone(sounds, 1000, 80));
    // The 1000 Hz tone is there as soon as the handler returns, but the closing 600 Hz tone comes
    // through the event loop, hence the pumping. The 20 s are a limit, not a delay.
    EXPECT_TRUE(pump_until([&] { return has_tone(sounds, 600, 100); }, std::chrono::seconds(20)));
}

class Split : public FrameTest {
protected:
    // Measures the parts 01 to n in `dir`; `ext` includes the dot. A missing or unreadable part
    // yields -1.0, so the result has n entries and the caller's length check fails instead of an
    // empty optional being read.
    std::vector<double> part_lengths(const fs::path& dir, const std::string& ext, int n) {
        std::vector<double> out;
        for (int i = 1; i <= n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d%s", i, ext.c_str());
            out.push_back(probe_duration(dir / name).value_or(-1.0));
        }
        return out;
    }
};

TEST_F(Split, AudioSplitsIntoNumberedStreamCopiedPartsAndRemembersTheFolder) {
    auto media = make_media(scratch_dir(), "s.mp3", {"sine=duration=6"});
    otvori(frame, media);
    // Two cue points in 6 s give three parts: 0–2, 2–4 and 4–6.
    frame->oznake = {2.0, 4.0};
    // Neither level of this path has been created, so the split must make the nested folders
    // itself.
    auto target = scratch_dir() / "novi" / "delovi";
    wxCommandEvent ev;
    // Starts as something other than the expected empty string, so the check proves that the
    // dialog's value was really read.
    std::string offered = "?";
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder(target.string(), wxID_OK, &offered));
    EXPECT_EQ(offered, "") << "nothing saved yet";
    // Waits for the beginning of the message only. A wrong number of parts then fails at the exact
    // comparison below, with its text, and not as a timeout.
    ASSERT_TRUE(pump_until([&] { return status(frame).rfind("Datoteka podeljena", 0) == 0; },
                           std::chrono::seconds(60)))
        << status(frame);
    EXPECT_EQ(status(frame), "Datoteka podeljena na 3 delova.");
    auto lens = part_lengths(target, ".mp3", 3);
    for (double l : lens) EXPECT_NEAR(l, 2.0, 0.1);
    EXPECT_FALSE(fs::exists(target / "04.mp3"));
    EXPECT_TRUE(has_tone(sounds, 1000, 200));
    EXPECT_EQ(frame->_cfg.get("Podesavanja", "podeli_fascikla"), target.string());
    // The value must be in the frame's own configuration and also in one loaded separately.
    EXPECT_EQ(ucitaj_config().get("Podesavanja", "podeli_fascikla"), target.string());
    std::string log = u8(frame->txt_log->GetValue());
    EXPECT_NE(log.find("Fascikla sačuvana u ini: " + target.string() + " — OK"), std::string::npos) << log;
    EXPECT_NE(log.find("-accurate_seek"), std::string::npos);
    EXPECT_TRUE(frame->_undo_stek.empty()) << "a split takes no snapshot";
    EXPECT_EQ(frame->oznake, (std::vector<double>{2.0, 4.0}));

    // The next split offers the saved folder.
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder("", wxID_CANCEL, &offered));
    EXPECT_EQ(offered, target.string());
}

TEST_F(Split, VideoPartsAreReEncoded) {
    auto media = make_media(scratch_dir(), "v.mkv",
                            {"testsrc2=size=160x120:rate=10:duration=4", "sine=frequency=500:duration=4"},
                            {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    otvori(frame, media);
    // A cue point 5 ms after the start makes no part of its own. Taken literally the cue points
    // would give three parts, yet two of 2 s are expected.
    frame->oznake = {0.005, 2.0};
    auto target = scratch_dir();
    wxCommandEvent ev;
    // The blanks around the path must be stripped, since the parts are looked for in `target`
    // itself.
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder("  " + target.string() + " "));
    ASSERT_TRUE(pump_until([&] { return status(frame).rfind("Datoteka podeljena", 0) == 0; },
                           std::chrono::seconds(90)))
        << status(frame);
    EXPECT_EQ(status(frame), "Datoteka podeljena na 2 delova.");
    auto lens = part_lengths(target, ".mkv", 2);
    EXPECT_NEAR(lens[0], 2.0, 0.3);
    EXPECT_NEAR(lens[1], 2.0, 0.3);
    // The length alone would also fit a part that had lost its picture, so the stream types are
    // listed as well.
    std::string out;
    run_program({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                 (target / "01.mkv").string()},
                &out);
    EXPECT_NE(out.find("video"), std::string::npos);
}

TEST_F(Split, FilesAlreadyThereAreNeverReplacedAndAnEmptyPartIsNoSuccess) {
    auto media = make_media(scratch_dir(), "s.mp3", {"sine=duration=4"});
    otvori(frame, media);
    frame->oznake = {2.0};
    auto target = scratch_dir();
    // The two names a split would use first are taken by files that are not even media. Numbering
    // moves on to 03 and 04, and the old contents must survive.
    for (const char* ime : {"01.mp3", "02.mp3"}) std::ofstream(target / ime) << "moje";
    wxCommandEvent ev;
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder(target.string()));
    ASSERT_TRUE(pump_until([&] { return status(frame).rfind("Datoteka podeljena", 0) == 0; },
                           std::chrono::seconds(60)))
        << status(frame);
    EXPECT_EQ(status(frame), "Datoteka podeljena na 2 delova. Datoteke tih imena već postoje, pa su delovi "
                             "nazvani od 03.mp3 do 04.mp3.");
    EXPECT_EQ(platform::read_file(target / "01.mp3"), "moje");
    EXPECT_EQ(platform::read_file(target / "02.mp3"), "moje");
    EXPECT_NEAR(probe_duration(target / "03.mp3").value_or(-1), 2.0, 0.1);
    EXPECT_NEAR(probe_duration(target / "04.mp3").value_or(-1), 2.0, 0.1);

    // A length the file does not really have: the part past its end comes
    // out without sound, and the split says so instead of succeeding.
    auto target2 = scratch_dir();
    // The file holds 4 s, but the frame is told 10. The parts become 0–1, 1–6 and 6–10: the second
    // still has 3 s of sound, the third starts past the real end.
    frame->duration = 10.0;
    frame->oznake = {1.0, 6.0};
    sounds.alerts.clear();
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder(target2.string()));
    // The status still holds the success message of the first split, so the wait must look for a
    // different beginning.
    ASSERT_TRUE(pump_until([&] { return status(frame).rfind("Deo ", 0) == 0; }, std::chrono::seconds(60)))
        << status(frame);
    EXPECT_EQ(status(frame), "Deo 03.mp3 je prazan ili nečitljiv. Deljenje prekinuto: upisano 2 od 3 delova.");
    EXPECT_FALSE(sounds.alerts.empty());
}

TEST_F(Split, RefusalsAndFoldersThatCannotBeMade) {
    wxCommandEvent ev;
    // This call and the next stand outside wxTEST_DIALOG: both refusals come before a folder is
    // asked for.
    frame->on_podeli_oznake(ev);
    EXPECT_EQ(status(frame), "Nema otvorene datoteke.");
    otvori(frame, make_media(scratch_dir(), "r.wav", {"sine=duration=2"}));
    frame->on_podeli_oznake(ev);
    EXPECT_EQ(status(frame), "Nema oznaka. Prvo dodaj oznake pomoću Ctrl+Q.");

    frame->oznake = {1.0};
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder("   "));
    EXPECT_EQ(status(frame), "Nije izabrana fascikla.");

    auto file = scratch_dir() / "obican.txt";
    std::ofstream(file) << "x";
    // A folder cannot be created below a regular file, whatever rights the user has, so this
    // failure is reliable.
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder((file / "pod").string()));
    EXPECT_EQ(status(frame).rfind("Ne mogu kreirati fasciklu: ", 0), 0u) << status(frame);
    EXPECT_FALSE(frame->_cfg.get("Podesavanja", "podeli_fascikla"));

    // Cancel writes nothing and remembers nothing.
    auto before = status(frame);
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder(scratch_dir().string(), wxID_CANCEL));
    EXPECT_EQ(status(frame), before);
    EXPECT_FALSE(frame->_cfg.get("Podesavanja", "podeli_fascikla"));
}

}  // namespace
