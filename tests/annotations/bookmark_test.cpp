/*
 * Checks the bookmark, one playing position kept in a text file beside the opened media file. The
 * path and the text are tested as plain functions. The tests on a MainFrame follow the whole way:
 * on_zabelezi stores the position in memory and in the file, a load reads the file, and on_idi_poz
 * jumps back and deletes it. A load has to be finished before the position is looked at, which
 * load_and_wait sees to.
 */
#include <filesystem>
#include <fstream>

#include "annotations/annotation_paths.hpp"
#include "app/main_frame.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

TEST(AnnotationPaths, StemOfTheOpenedFile) {
    using annotations::annotation_path;
    EXPECT_EQ(annotation_path("/Snimci/intervju.mp3", annotations::GRESKE_SUFFIX), "/Snimci/intervju.Greske.txt");
    EXPECT_EQ(annotation_path("/Snimci/intervju.mp3", annotations::OZNAKE_SUFFIX), "/Snimci/intervju.Oznake.txt");
    EXPECT_EQ(annotation_path("/Snimci/intervju.mp3", annotations::OBELEZIVAC_SUFFIX),
              "/Snimci/intervju.Obelezivac.txt");
    // Only the last extension goes; files differing in extension share.
    EXPECT_EQ(annotation_path("/a/b.c/x.tar.mkv", annotations::OBELEZIVAC_SUFFIX), "/a/b.c/x.tar.Obelezivac.txt");
    EXPECT_EQ(annotation_path("/a/x.mkv", ".Greske.txt"), annotation_path("/a/x.mp4", ".Greske.txt"));
    EXPECT_EQ(annotation_path("/a/noext", ".Greske.txt"), "/a/noext.Greske.txt");
    // A name whose only dot is its first character has no extension, so nothing is cut from it.
    EXPECT_EQ(annotation_path("/a/.hidden", ".Greske.txt"), "/a/.hidden.Greske.txt");
    EXPECT_EQ(annotation_path("", ".Greske.txt"), std::nullopt);
}

TEST(AnnotationPaths, BookmarkText) {
    EXPECT_EQ(annotations::format_bookmark(83.25), "83.250\n");
    EXPECT_EQ(annotations::format_bookmark(0.0), "0.000\n");
    // White space around the number is accepted, but the whole text has to be one number, so two
    // lines give no position rather than the first one.
    EXPECT_EQ(annotations::parse_bookmark(" 83.250\r\n"), 83.25);
    EXPECT_EQ(annotations::parse_bookmark("12"), 12.0);
    EXPECT_EQ(annotations::parse_bookmark(""), std::nullopt);
    EXPECT_EQ(annotations::parse_bookmark("12.5\n13.0\n"), std::nullopt);
    EXPECT_EQ(annotations::parse_bookmark("abc"), std::nullopt);
    EXPECT_EQ(annotations::parse_bookmark("nan"), std::nullopt);
    // No position a file may hold: negative, beyond 100 hours.
    EXPECT_EQ(annotations::parse_bookmark("-3"), std::nullopt);
    EXPECT_EQ(annotations::parse_bookmark("1e300"), std::nullopt);
    EXPECT_EQ(annotations::format_bookmark(1e300), "");
}

// Ctrl+F2, a new start of the program, the same file, F2: back at the
// position, and the bookmark file is gone.
TEST_F(FrameTest, BookmarkSurvivesARestartAndIsUsedOnce) {
    fs::path dir = scratch_dir("bm");
    fs::path media = make_media(dir, "rec.wav", {"sine=frequency=440:duration=90"});
    fs::path file = dir / "rec.Obelezivac.txt";
    wxCommandEvent ev;

    testing_support::load_and_wait(frame, media.string());
    frame->_seek_to(83.25);
    sounds.tones.clear();
    frame->on_zabelezi(ev);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 80}}));
    EXPECT_EQ(label_text(frame->lbl_status), "Pozicija zabeležena: 00:01:23");
    EXPECT_EQ(platform::read_file(file), "83.250\n");

    // Destroy skips the close event, so the closing flag is set by hand. The window is deleted by
    // the event loop, which therefore runs before the new window is made.
    frame->_zatvaranje = true;
    frame->Destroy();
    pump_for(30);
    frame = new MainFrame();
    pump_until([&] { return frame->IsShown(); }, std::chrono::seconds(5));

    testing_support::load_and_wait(frame, media.string());
    EXPECT_EQ(frame->_zabelezena_pozicija, 83.25);
    EXPECT_EQ(label_text(frame->lbl_status), "Obeležavač učitan: 00:01:23");
    sounds.tones.clear();
    frame->on_idi_poz(ev);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 80}}));
    // The exact 83.25 comes back, while the texts show whole seconds: 83.25 s is 1 min 23 s.
    EXPECT_EQ(frame->_play_pos, 83.25);
    EXPECT_EQ(label_text(frame->lbl_status),
              "Povratak na zabeleženu poziciju: 00:01:23. Pozicija: 00:01:23");
    EXPECT_FALSE(fs::exists(file));
    // The position is used up by the first jump, in memory as well as on disk, so a second one
    // finds none.
    frame->on_idi_poz(ev);
    EXPECT_EQ(label_text(frame->lbl_status), "Nema zabeležene pozicije. Koristite Ctrl+F2 da zabeleži.");
}

TEST_F(FrameTest, BookmarkOfAnotherFileDoesNotCarryOver) {
    fs::path dir = scratch_dir("bm2");
    fs::path a = make_media(dir, "a.wav", {"sine=frequency=440:duration=5"});
    fs::path b = make_media(dir, "b.wav", {"sine=frequency=440:duration=5"});
    { std::ofstream(dir / "a.Obelezivac.txt") << "3.000\n"; }
    { std::ofstream(dir / "damaged.Obelezivac.txt") << "x\n"; }
    testing_support::load_and_wait(frame, a.string());
    EXPECT_EQ(frame->_zabelezena_pozicija, 3.0);
    testing_support::load_and_wait(frame, b.string());
    // 3.0 from a.wav is still held when b.wav is opened; as b.wav has no bookmark file, the load
    // has to clear it, or the jump would go to the position of another file.
    EXPECT_FALSE(frame->_zabelezena_pozicija.has_value());
    wxCommandEvent ev;
    frame->on_idi_poz(ev);
    EXPECT_EQ(label_text(frame->lbl_status), "Nema zabeležene pozicije. Koristite Ctrl+F2 da zabeleži.");
    fs::path damaged = make_media(dir, "damaged.wav", {"sine=frequency=440:duration=1"});
    testing_support::load_and_wait(frame, damaged.string());
    // The text x is no number, which counts as no bookmark at all.
    EXPECT_FALSE(frame->_zabelezena_pozicija.has_value());
}
