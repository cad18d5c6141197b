#include <wx/stattext.h>

#include <fstream>

#include "annotations/annotation_support.hpp"

using namespace testing_support;
using annot_test::has_tone;
using annot_test::status;
using annot_test::otvori;
namespace fs = std::filesystem;

namespace {

class AnnotationFiles : public FrameTest {};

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

TEST_F(AnnotationFiles, DamagedFilesLoadAsNothing) {
    auto dir = scratch_dir();
    otvori(frame, make_media(dir, "d.wav", {"sine=duration=1"}));
    std::ofstream(dir / "d.Greske.txt") << "1.000\t2.000\nx\t2\n";
    std::ofstream(dir / "d.Oznake.txt", std::ios::binary) << "\xEF\xBB\xBF" "5.000\n";
    frame->_ucitaj_greske_i_oznake();
    EXPECT_TRUE(frame->greske.empty());
    EXPECT_TRUE(frame->oznake.empty());
    EXPECT_EQ(status(frame), "");

    // Binary rubbish is no better.
    std::ofstream(dir / "d.Greske.txt", std::ios::binary) << std::string("\0\xff\t\x01\n", 5);
    frame->_ucitaj_greske_i_oznake();
    EXPECT_TRUE(frame->greske.empty());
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
