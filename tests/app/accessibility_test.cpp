// What a screen reader sees of the main window, read through AT-SPI by a
// separate client process.
#include <unistd.h>
#include <wx/stattext.h>

#include "app/main_frame.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {
// Built from the source folder set at compile time, so the tests do not depend on the working
// directory.
std::string probe_script() { return (std::filesystem::path(KELVORA_SOURCE_DIR) / "tests/support/atspi_probe.py").string(); }

// Matches a complete line, not a part of one. The added newline lets the first line match too; the
// last one matches only if the output ends with a newline.
bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}
}  // namespace

class AccessibilityTest : public FrameTest {};

TEST_F(AccessibilityTest, EveryLabelIsExposedWithItsTextAsName) {
    // The client is a separate process, so it is given this process's id to find the right
    // application.
    BackgroundProgram probe({"/usr/bin/python3", probe_script(), "tree", std::to_string(getpid())});
    ASSERT_EQ(probe.wait(), 0) << probe.output();
    const std::string out = probe.output();
    for (const char* line : {"label|Nije otvorena nijedna datoteka.|", "label|Trajanje: —|", "label|Početni marker: —|",
                             "label|Završni marker: —|", "label|Pozicija: 00:00:00|", "label|Dnevnik događaja:|",
                             "frame|Kelvora 3.0|"})
        EXPECT_TRUE(has_line(out, line)) << line << "\n" << out;
    // A looser search than the lines above: some object of whatever role must carry this name,
    // here without the colon of the visible label.
    EXPECT_NE(out.find("|Dnevnik događaja|"), std::string::npos) << out;
}

TEST_F(AccessibilityTest, StatusAndProgressRaiseTheEventsTheScreenReaderSpeaks) {
    BackgroundProgram probe({"/usr/bin/python3", probe_script(), "listen", std::to_string(getpid()), "4"});
    // Events raised before the client listens would be lost, so nothing is triggered until it
    // reports READY.
    ASSERT_TRUE(pump_until([&] { return probe.output().find("READY") != std::string::npos; }, std::chrono::seconds(15)))
        << probe.output();
    pump_for(300);
    frame->_status("Segment obrisan.");
    // The same text again on purpose: a repeated message must raise a second event, though the
    // text has not changed. The second search below therefore starts just after the first hit.
    frame->_status("Segment obrisan.");
    frame->_progress(12, 100);
    // A step from 12 to 13 is too small to be announced, while the one to 20 is spoken.
    frame->_progress(13, 100);
    frame->_progress(20, 100);
    // The output is read after the client has ended, so the check that 13 is absent covers the
    // whole listening time.
    probe.wait();
    const std::string out = probe.output();
    size_t first = out.find("description|filler|Segment obrisan.");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("description|filler|Segment obrisan.", first + 1), std::string::npos) << "said once only\n" << out;
    EXPECT_NE(out.find("name|label|Segment obrisan."), std::string::npos) << out;
    EXPECT_NE(out.find("name|label|Obrada 12 procenata"), std::string::npos) << out;
    EXPECT_NE(out.find("name|label|Obrada 20 procenata"), std::string::npos) << out;
    EXPECT_EQ(out.find("Obrada 13"), std::string::npos) << out;
}

// The title on the screen names the open file; the screen reader keeps the
// program's name and hears no name change when a file opens or closes.
TEST_F(AccessibilityTest, OpeningAndClosingChangeTheTitleButNotTheWindowsName) {
    auto dir = scratch_dir("a11y_title");
    auto file = make_media(dir, "naslov.wav", {"sine=frequency=440:duration=1"});
    BackgroundProgram probe({"/usr/bin/python3", probe_script(), "listen", std::to_string(getpid()), "4"});
    ASSERT_TRUE(pump_until([&] { return probe.output().find("READY") != std::string::npos; }, std::chrono::seconds(15)))
        << probe.output();
    pump_for(300);
    load_and_wait(frame, file.string());
    EXPECT_NE(frame->GetTitle().utf8_string().find("naslov.wav"), std::string::npos) << frame->GetTitle().utf8_string();
    // Gives the events of the opening time to go out before the closing changes the labels again.
    pump_for(300);
    wxCommandEvent close;
    frame->on_close_file(close);
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Kelvora 3.0");
    probe.wait();
    const std::string out = probe.output();
    // This event must be present, otherwise the missing frame event below would prove nothing: a
    // client that heard nothing would pass as well.
    EXPECT_NE(out.find("name|label|Datoteka: naslov.wav"), std::string::npos) << "the probe heard the open\n" << out;
    EXPECT_EQ(out.find("name|frame|"), std::string::npos) << out;
}
