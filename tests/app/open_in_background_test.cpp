// Opening while the window goes on answering: the working copy is made on a
// worker thread, held here at a gate so the test can act while it "copies".
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "support/gate.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

bool frame_alive(MainFrame* f) { return wxTopLevelWindows.Find(f) != nullptr; }

class OpenInBackground : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        GtkWidget* widget = GTK_WIDGET(frame->GetHandle());
        gtk_window_present(GTK_WINDOW(widget));
        if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_focus(gw, GDK_CURRENT_TIME);
        dir = scratch_dir("obg");
        first = make_media(dir, "first.wav", {"sine=frequency=440:duration=1"});
        second = make_media(dir, "second.mp3", {"sine=frequency=880:duration=2"});
        load_and_wait(frame, first.string());
        ASSERT_EQ(frame->original_path, first.string());
        work = frame->filepath;
        frame->panel->SetFocus();
        pump_for(100);
        sounds.alerts.clear();
    }
    void TearDown() override {
        gate.release();
        MainFrame::_otvaranje_korak_za_test = nullptr;
        FrameTest::TearDown();
    }
    // Starts opening `second`, its copy held at the gate.
    void open_held() {
        MainFrame::_otvaranje_korak_za_test = [this](std::uint64_t copied, std::uint64_t) {
            return copied == 0 && !gate.was_reached() ? gate.wait() : 0;
        };
        frame->_load(second.string());
        ASSERT_TRUE(pump_until([&] { return gate.was_reached(); }, std::chrono::seconds(20)));
    }
    void expect_first_kept() {
        EXPECT_EQ(frame->original_path, first.string());
        EXPECT_EQ(frame->filepath, work);
        EXPECT_TRUE(fs::exists(work));
        EXPECT_EQ(label_text(frame->lbl_file), "Datoteka: first.wav");
        EXPECT_EQ(label_text(frame->lbl_duration), "Trajanje: 00:00:01");
    }
    // The files of this run's temporary folder that belong to an opened MP3.
    size_t mp3_copies() {
        size_t n = 0;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(platform::temp_dir(), ec))
            if (e.path().filename().string().find(".mp3") != std::string::npos) ++n;
        return n;
    }
    Gate gate;
    fs::path dir, first, second;
    std::string work;
};

TEST_F(OpenInBackground, TheWindowAnswersWhileTheCopyRunsAndTheFileOpensAfter) {
    open_held();
    // The copy is held: the window still runs posted calls and shows the open.
    bool answered = false;
    wxTheApp->CallAfter([&] { answered = true; });
    EXPECT_TRUE(pump_until([&] { return answered; }, std::chrono::seconds(10)));
    EXPECT_TRUE(frame->otvaranje_u_toku());
    EXPECT_EQ(label_text(frame->lbl_progress), "Otvaranje datoteke…");
    // Nothing of the document changes before the copy is there.
    expect_first_kept();
    EXPECT_FALSE(frame->modified);

    gate.release();
    ASSERT_TRUE(pump_until([&] { return !frame->otvaranje_u_toku(); }, std::chrono::seconds(30)));
    EXPECT_EQ(frame->original_path, second.string());
    EXPECT_NE(frame->filepath, work);
    EXPECT_TRUE(fs::exists(frame->filepath));
    EXPECT_EQ(platform::read_file(frame->filepath), platform::read_file(second));
    EXPECT_NEAR(frame->duration.value_or(0.0), 2.0, 0.1);
    EXPECT_EQ(label_text(frame->lbl_status), "Datoteka učitana: second.mp3. Trajanje 00:00:02.");
    EXPECT_EQ(label_text(frame->lbl_progress), "");
    EXPECT_FALSE(frame->_obrada_u_toku);
    // The old working copy goes (on a thread of its own).
    EXPECT_TRUE(pump_until([&] { return !fs::exists(work); }, std::chrono::seconds(10)));
}

TEST_F(OpenInBackground, KeysAndASecondOpenDuringTheCopyAreRefusedAsBusy) {
    frame->marker_in = 0.2;
    frame->marker_out = 0.6;
    open_held();
    frame->lbl_status->SetLabel("");
    frame->panel->SetFocus();
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    ASSERT_TRUE(pump_until([&] { return !label_text(frame->lbl_status).empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(label_text(frame->lbl_status), "Sačekajte da se završi obrada u toku.");
    EXPECT_EQ(sounds.alerts, std::vector<bool>{true});

    // Undo, close and another open wait as well.
    for (int key : {'Z', 'W'}) {
        frame->lbl_status->SetLabel("");
        sim.Char(key, wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return !label_text(frame->lbl_status).empty(); }, std::chrono::seconds(10)));
        EXPECT_EQ(label_text(frame->lbl_status), "Sačekajte da se završi obrada u toku.");
    }
    fs::path third = make_media(dir, "third.wav", {"sine=duration=1"});
    frame->_load(third.string());
    EXPECT_EQ(label_text(frame->lbl_status), "Sačekajte da se završi obrada u toku.");
    expect_first_kept();
    EXPECT_EQ(frame->marker_in, 0.2);

    gate.release();
    ASSERT_TRUE(pump_until([&] { return !frame->otvaranje_u_toku(); }, std::chrono::seconds(30)));
    EXPECT_EQ(frame->original_path, second.string());
    EXPECT_EQ(label_text(frame->lbl_status), "Datoteka učitana: second.mp3. Trajanje 00:00:02.");
    EXPECT_FALSE(frame->marker_in.has_value());
}

TEST_F(OpenInBackground, ACopyFailingHalfWayKeepsTheDocumentAndLeavesNoPartialFile) {
    // The data is written when the fault comes.
    MainFrame::_otvaranje_korak_za_test = [](std::uint64_t copied, std::uint64_t total) {
        return copied > 0 && copied == total ? EIO : 0;
    };
    frame->_load(second.string());
    ASSERT_TRUE(pump_until([&] { return !frame->otvaranje_u_toku(); }, std::chrono::seconds(30)));
    EXPECT_EQ(label_text(frame->lbl_status),
              "Datoteka nije otvorena: radna kopija nije napravljena (" + platform::errno_text(EIO) + ").");
    EXPECT_EQ(sounds.alerts, std::vector<bool>{true});
    expect_first_kept();
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_EQ(mp3_copies(), 0u);

    // The next open works.
    MainFrame::_otvaranje_korak_za_test = nullptr;
    load_and_wait(frame, second.string());
    EXPECT_EQ(label_text(frame->lbl_status), "Datoteka učitana: second.mp3. Trajanje 00:00:02.");
}

TEST_F(OpenInBackground, ExitDuringTheCopyLeavesNoHalfCopyAndNothingTouchesTheClosedWindow) {
    open_held();
    EXPECT_EQ(mp3_copies(), 1u);  // the copy's file is there, still empty
    // The exit waits for the copy to stop; the copy goes on once the gate opens.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gate.release();
    });
    EXPECT_TRUE(frame->Close());
    opener.join();
    EXPECT_TRUE(pump_until([&] { return !frame_alive(frame); }, std::chrono::seconds(5)));
    frame = nullptr;
    EXPECT_EQ(mp3_copies(), 0u);
    pump_for(300);  // a late call from the worker would land here
}

}  // namespace
