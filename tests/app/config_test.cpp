/*
 * Checks how settings pass between memory, the ini file and the theme menu. The tests place raw
 * text at config_path, then load, save or rebuild the main frame and compare parsed values or
 * exact bytes. Some rewrite the file after it was loaded, because a save has to respect what the
 * disk holds at that moment.
 */
#include <wx/menu.h>

#include <fstream>

#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
// Replaces the whole file. The temporary stream closes at the end of the statement, so the next
// line of a test already reads the complete text.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
}  // namespace

class ConfigTest : public ProgramDirTest {};

TEST_F(ConfigTest, MissingOrDamagedFileGivesAnEmptyConfiguration) {
    EXPECT_TRUE(ucitaj_config().sections().empty());
    // Here a key stands before any section; below, a section name occurs twice. Either fault
    // discards the whole file, the well-formed part included.
    write(config_path(), "tema = svetla\n[Podesavanja]\ntema = svetla\n");
    EXPECT_TRUE(ucitaj_config().sections().empty());
    write(config_path(), "[Podesavanja]\ntema = svetla\n[Podesavanja]\n");
    EXPECT_TRUE(ucitaj_config().sections().empty());
}

TEST_F(ConfigTest, SavingKeepsTheFfmpegPathAsTheFileHoldsItNow) {
    IniFile cfg = ucitaj_config();
    cfg.set("FFmpeg", "path", "/stale/ffmpeg");
    // The path setting writes the file directly after start-up.
    write(config_path(), "[FFmpeg]\npath = /opt/ffmpeg 100%/bin/ffmpeg\n\n");
    cfg.set("Podesavanja", "tema", "svetla");
    // The save takes the FFmpeg path from the file, so /stale/ffmpeg in cfg loses, while the theme
    // set in cfg is written. The space and the % come back unchanged.
    ASSERT_TRUE(sacuvaj_config(cfg));
    IniFile back = ucitaj_config();
    EXPECT_EQ(back.get("FFmpeg", "path"), "/opt/ffmpeg 100%/bin/ffmpeg");
    EXPECT_EQ(back.get("Podesavanja", "tema"), "svetla");
}

TEST_F(ConfigTest, MarkersOfTheFileSavedLastReplaceTheWholeSection) {
    IniFile cfg;
    cfg.set("Markeri", "marker_in", "1.5");
    cfg.set("Markeri", "marker_out", "2.0");
    cfg.set("Markeri", "filepath", "/a.mp3");
    cfg.remove_section("Markeri");
    cfg.set("Markeri", "marker_in", "10.0");
    cfg.set("Markeri", "marker_out", "");
    cfg.set("Markeri", "filepath", "/b.mp3");
    ASSERT_TRUE(sacuvaj_config(cfg));
    EXPECT_EQ(platform::read_file(config_path()), "[Markeri]\nmarker_in = 10.0\nmarker_out = \nfilepath = /b.mp3\n\n");
}

TEST_F(ConfigTest, FailedWriteIsReportedOnTheConsoleOnly) {
    fs::create_directories(config_path());  // a folder in the way
    IniFile cfg;
    cfg.set("Podesavanja", "tema", "svetla");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(sacuvaj_config(cfg));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[config] Greška pri čuvanju: "), std::string::npos);
}

class ThemeTest : public FrameTest {
protected:
    // Sends the command straight to the frame; no item is clicked, so this does not move the check
    // mark.
    void choose(int id) {
        wxCommandEvent ev(wxEVT_MENU, id);
        frame->ProcessWindowEvent(ev);
    }
};

TEST_F(ThemeTest, DarkIsMarkedWithoutAFileAndChoosingLightWritesItKeepingTheFfmpegPath) {
    EXPECT_TRUE(frame->_item_tema_tamna->IsChecked());
    write(config_path(), "[FFmpeg]\npath = /usr/bin/ffmpeg\n\n");  // stored after start-up
    frame->_item_tema_svetla->Check(true);
    choose(frame->id_tema_svetla);
    EXPECT_EQ(frame->_tema, "svetla");
    EXPECT_EQ(label_text(frame->lbl_status), "Svetla tema zabeležena. Primenjivaće se pri sledećem pokretanju.");
    EXPECT_EQ(sounds.alerts, std::vector<bool>{false});
    IniFile back = ucitaj_config();
    EXPECT_EQ(back.get("Podesavanja", "tema"), "svetla");
    EXPECT_EQ(back.get("FFmpeg", "path"), "/usr/bin/ffmpeg");

    choose(frame->id_tema_tamna);
    EXPECT_EQ(ucitaj_config().get("Podesavanja", "tema"), "tamna");
    EXPECT_EQ(label_text(frame->lbl_status), "Tamna tema zabeležena. Primenjivaće se pri sledećem pokretanju.");
}

TEST_F(ThemeTest, AnyValueButExactlyTamnaMarksTheLightItemAtStart) {
    for (const char* value : {"TAMNA", "svetla"}) {
        write(config_path(), std::string("[Podesavanja]\ntema = ") + value + "\n");
        frame->_zatvaranje = true;
        frame->Destroy();
        // The stored theme is applied while a frame is built, so each value needs a new one. TAMNA
        // marks the light item, yet _tema keeps the text as written.
        frame = new MainFrame();
        pump_for(20);
        EXPECT_TRUE(frame->_item_tema_svetla->IsChecked()) << value;
        EXPECT_EQ(frame->_tema, value);
    }
}
