/*
 * Saves and loads a window's error spans (greske) and cue points (oznake) and checks the text
 * files that hold them beside the opened media file. A test sets original_path, through otvori or
 * a real load, because the file names come from its stem. It then fills or clears the lists on the
 * frame and calls _sacuvaj_greske_i_oznake or _ucitaj_greske_i_oznake. Log lines and large files
 * arrive through the event loop, so checks on those come after pumping it.
 */
#include <wx/stattext.h>

#include <fstream>

#include "annotations/annotation_files.hpp"
#include "annotations/annotation_support.hpp"

using namespace testing_support;
using annot_test::has_tone;
using annot_test::status;
using annot_test::otvori;
namespace fs = std::filesystem;

namespace {

class AnnotationFiles : public FrameTest {};

// otvori makes filepath a copy in the temporary folder while original_path stays in the test
// folder, which is what lets the test tell the two places apart.
TEST_F(AnnotationFiles, WrittenBesideTheOpenedFileAndSharedAcrossExtensions) {
    auto dir = scratch_dir();
    auto mkv = make_media(dir, "a.mkv", {"sine=duration=2"}, {"-c:a", "flac"});
    otvori(frame, mkv);
    frame->greske = {{12.5, 14.25}};
    frame->oznake = {10.0, 30.0};
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_EQ(platform::read_file(dir / "a.Greske.txt"), "12.500\t14.250\n");
    EXPECT_EQ(platform::read_file(dir / "a.Oznake.txt"), "10.000\n30.000\n");
    EXPECT_FALSE(fs::exists(fs::path(frame->filepath).replace_extension(".Greske.txt")))
        << "never beside the working copy";

    // a.mp4 in the same folder shares the stem.
    frame->greske.clear();
    frame->oznake.clear();
    // Both lists are empty by now, so the values found after loading can come from nothing but the
    // two files written under a.mkv. No a.mp4 is made; its path is enough.
    frame->original_path = (dir / "a.mp4").string();
    frame->_ucitaj_greske_i_oznake();
    EXPECT_EQ(frame->greske, (std::vector<TimeSpan>{{12.5, 14.25}}));
    EXPECT_EQ(frame->oznake, (std::vector<double>{10.0, 30.0}));
    EXPECT_EQ(status(frame), "Učitano 2 oznaka iz prethodne sesije.");
    pump_for(50);  // log lines arrive through the event loop
    EXPECT_NE(u8(frame->txt_log->GetValue()).find("Učitano 1 grešaka iz prethodne sesije."), std::string::npos);
    EXPECT_TRUE(sounds.alerts.empty()) << "loading is reported without sound";

    // Empty lists delete the files.
    frame->greske.clear();
    frame->oznake.clear();
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_FALSE(fs::exists(dir / "a.Greske.txt"));
    EXPECT_FALSE(fs::exists(dir / "a.Oznake.txt"));
}

TEST_F(AnnotationFiles, DamagedFilesGiveWhatTheyCanAndAreLeftAsTheyAreUntilTheListChanges) {
    auto dir = scratch_dir();
    otvori(frame, make_media(dir, "n.wav", {"sine=duration=1"}));
    // An empty greske or oznake text means that the case has no such file, not that the file is
    // empty. In the second case the nan line and the 3000 digits give no usable time, so two lines
    // are lost and 5 to 8 stays.
    struct Case {
        const char* what;
        std::string greske, oznake;
        std::vector<TimeSpan> lista_gresaka;
        std::vector<double> lista_oznaka;
        std::string poruka;
    } cases[] = {
        {"a word costs its line", "1.000\t2.000\nx\t2\n", "", {{1.0, 2.0}}, {},
         "Iz datoteke n.Greske.txt učitano 1, a 1 redova nije moglo da se pročita. Datoteka ostaje nepromenjena dok "
         "ne izmenite listu."},
        {"nan, a good span, 3000 digits", "nan\tinf\n5\t8\n" + std::string(3000, '9') + "\n", "", {{5.0, 8.0}}, {},
         "Iz datoteke n.Greske.txt učitano 1, a 2 redova nije moglo da se pročita. Datoteka ostaje nepromenjena dok "
         "ne izmenite listu."},
        {"a huge cue point", "", "10\n1e300\n", {}, {10.0},
         "Iz datoteke n.Oznake.txt učitano 1, a 1 redova nije moglo da se pročita. Datoteka ostaje nepromenjena dok "
         "ne izmenite listu."},
        {"nothing readable at all", "", "\xEF\xBB\xBF" "5.000\n", {}, {},
         "Iz datoteke n.Oznake.txt učitano 0, a 1 redova nije moglo da se pročita. Datoteka ostaje nepromenjena dok "
         "ne izmenite listu."},
    };
    for (const auto& c : cases) {
        // The cases share one folder, one frame and one sound recorder, so the files, lists and
        // alerts of the case before are removed first; otherwise the single expected alert would
        // add up.
        fs::remove(dir / "n.Greske.txt");
        fs::remove(dir / "n.Oznake.txt");
        if (!c.greske.empty()) std::ofstream(dir / "n.Greske.txt", std::ios::binary) << c.greske;
        if (!c.oznake.empty()) std::ofstream(dir / "n.Oznake.txt", std::ios::binary) << c.oznake;
        frame->greske.clear();
        frame->oznake.clear();
        sounds.alerts.clear();
        frame->_ucitaj_greske_i_oznake();
        EXPECT_EQ(frame->greske, c.lista_gresaka) << c.what;
        EXPECT_EQ(frame->oznake, c.lista_oznaka) << c.what;
        EXPECT_EQ(status(frame), c.poruka) << c.what;
        EXPECT_EQ(sounds.alerts, std::vector<bool>{true}) << c.what << ": said once, as a problem";

        // An exit leaves the damaged file exactly as it was ...
        frame->_sacuvaj_greske_i_oznake();
        if (!c.greske.empty()) EXPECT_EQ(platform::read_file(dir / "n.Greske.txt"), c.greske) << c.what;
        if (!c.oznake.empty()) EXPECT_EQ(platform::read_file(dir / "n.Oznake.txt"), c.oznake) << c.what;
        // Saving must not create a file for the list that had none, and must not delete the
        // damaged one even when nothing was read from it: in the last case the list is empty,
        // which for an undamaged file means deletion.
        EXPECT_EQ(c.greske.empty(), !fs::exists(dir / "n.Greske.txt")) << c.what;
        EXPECT_EQ(c.oznake.empty(), !fs::exists(dir / "n.Oznake.txt")) << c.what;
    }
    // ... until the user changes that list: then it holds the list.
    frame->oznake.push_back(3.0);
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_EQ(platform::read_file(dir / "n.Oznake.txt"), "3.000\n");
}

TEST_F(AnnotationFiles, AHugeFileIsReadOffTheWindowsThreadUpToTheCap) {
    auto dir = scratch_dir();
    otvori(frame, make_media(dir, "h.wav", {"sine=duration=1"}));
    std::string tekst;
    tekst.reserve(24u << 20);
    // A line has 6 to 9 bytes, so the text ends less than 9 bytes past 20 MiB and holds over two
    // million entries. The remainder by 3000 keeps each time between 0.25 and 2999.25, so the cap,
    // not a bad value, is what cuts the list.
    for (int i = 0; tekst.size() < (20u << 20); ++i) tekst += std::to_string(i % 3000) + ".250\n";
    { std::ofstream(dir / "h.Oznake.txt", std::ios::binary) << tekst; }
    frame->_ucitaj_greske_i_oznake();
    EXPECT_EQ(frame->_liste_u_ucitavanju, 1) << "the window goes on at once";
    // An exit while it is read leaves it alone.
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_EQ(fs::file_size(dir / "h.Oznake.txt"), tekst.size());
    ASSERT_TRUE(pump_until([&] { return frame->_liste_u_ucitavanju == 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(frame->oznake.size(), NAJVISE_UNOSA);
    EXPECT_EQ(status(frame), "Datoteka h.Oznake.txt ima previše unosa: učitano je prvih 50000. Ostaje nepromenjena "
                             "dok ne izmenite listu.");
    // The list now has 50000 of the entries; writing it out would lose the rest, so an unchanged
    // shortened list has to leave the file at its full size.
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_EQ(fs::file_size(dir / "h.Oznake.txt"), tekst.size());
}

TEST_F(AnnotationFiles, AFailedWriteKeepsTheListsAndTheProgramRunning) {
    auto dir = scratch_dir();
    otvori(frame, make_media(dir, "f.wav", {"sine=duration=1"}));
    // A folder where the errors file should be: neither writing nor deleting can work.
    fs::create_directories(dir / "f.Greske.txt" / "inside");
    frame->greske = {{1.0, 2.0}};
    frame->oznake = {0.5};
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_EQ(frame->greske, (std::vector<TimeSpan>{{1.0, 2.0}}));
    EXPECT_TRUE(fs::is_directory(dir / "f.Greske.txt"));
    EXPECT_EQ(platform::read_file(dir / "f.Oznake.txt"), "0.500\n") << "the other file is written regardless";
    // An empty list asks for deletion instead of writing. The folder holds "inside", so a plain
    // remove fails on it, whereas an empty folder could be removed.
    frame->greske.clear();
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_TRUE(fs::is_directory(dir / "f.Greske.txt"));
    EXPECT_EQ(status(frame), "");

    // No opened file: nothing is written anywhere.
    frame->original_path.clear();
    frame->oznake = {7.0};
    frame->_sacuvaj_greske_i_oznake();
    EXPECT_EQ(platform::read_file(dir / "f.Oznake.txt"), "0.500\n");
}

TEST_F(AnnotationFiles, ErrorsAndCuePointsSurviveARestart) {
    auto dir = scratch_dir();
    auto media = make_media(dir, "sesija.mp3", {"sine=duration=6"});
    testing_support::load_and_wait(frame, media.string());
    ASSERT_EQ(frame->original_path, media.string());
    frame->greske = {{1.0, 2.0}, {4.0, 4.5}};
    frame->oznake = {3.0};
    frame->modified = false;
    // Exit: the lists are written beside the media before the window goes.
    frame->Close();
    pump_for(100);
    // Destruction of a top-level window is completed by the event loop, hence the pumping; after
    // it the pointer is stale and is cleared until the new window takes its place.
    frame = nullptr;
    EXPECT_EQ(platform::read_file(dir / "sesija.Greske.txt"), "1.000\t2.000\n4.000\t4.500\n");
    EXPECT_EQ(platform::read_file(dir / "sesija.Oznake.txt"), "3.000\n");

    frame = new MainFrame();
    pump_for(50);
    testing_support::load_and_wait(frame, media.string());
    EXPECT_EQ(frame->greske, (std::vector<TimeSpan>{{1.0, 2.0}, {4.0, 4.5}}));
    EXPECT_EQ(frame->oznake, std::vector<double>{3.0});
    pump_for(50);
    std::string log = u8(frame->txt_log->GetValue());
    EXPECT_NE(log.find("Učitano 2 grešaka iz prethodne sesije."), std::string::npos) << log;
    EXPECT_NE(log.find("Učitano 1 oznaka iz prethodne sesije."), std::string::npos) << log;
}

}  // namespace
