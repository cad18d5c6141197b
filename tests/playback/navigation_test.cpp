/*
 * Drives the main window through its seek, go-to and marker handlers and checks the cursor, the
 * spoken status text and the alert sounds together. The fixture makes a 100 s tone, and the
 * clamped positions and clock texts rest on that length. Within a test the cursor carries over
 * from one case to the next, so the order of the rows matters.
 */
#include <wx/textdlg.h>

#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The go-to dialog: checks its texts and answers with `text` (or cancels).
class ExpectGoto : public wxExpectModalBase<wxTextEntryDialog> {
public:
    // An empty `initial` leaves the starting text of the field unchecked. Passing wxID_CANCEL acts
    // out a user who typed something and then gave up.
    ExpectGoto(const std::string& text, std::string initial = {}, int id = wxID_OK)
        : m_text(text), m_initial(std::move(initial)), m_id(id) {}

protected:
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        EXPECT_EQ(u8(dlg->GetTitle()), "Idi na vreme");
        if (!m_initial.empty()) EXPECT_EQ(u8(dlg->GetValue()), m_initial);
        // The text is entered even when the answer is Cancel, so the test can tell that a typed
        // value is ignored.
        dlg->SetValue(wxs(m_text));
        return m_id;
    }

private:
    std::string m_text, m_initial;
    int m_id;
};

class NavigationTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        media = make_media(scratch_dir("nav"), "nav.wav", {"sine=frequency=440:duration=100"});
    }
    std::string status() { return label_text(frame->lbl_status); }
    fs::path media;
};

}  // namespace

TEST_F(NavigationTest, StepsAnnounceAndClamp) {
    // A step without a file is silent, unlike the go-to command, which reports that no file is
    // open.
    frame->_seek(1);  // no file: nothing at all
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(sounds.alerts.empty());

    testing_support::load_and_wait(frame, media.string());
    frame->_seek_to(0.4);
    frame->_seek(-1);
    EXPECT_EQ(frame->_play_pos, 0.0);
    EXPECT_EQ(status(), "1 sekundi unazad. Pozicija: 00:00:00");
    // Each step starts where the last one ended: 0 + 5, then + 30 gives 35, + 1 gives 36, + 60
    // gives 96, and back down to 1. A row added in the middle shifts the wanted values after it.
    struct Step {
        int delta;
        double want;
        const char* text;
    } steps[] = {
        {5, 5.0, "5 sekundi unapred. Pozicija: 00:00:05"},
        {30, 35.0, "30 sekundi unapred. Pozicija: 00:00:35"},
        {1, 36.0, "1 sekundi unapred. Pozicija: 00:00:36"},
        {60, 96.0, "1 minut unapred. Pozicija: 00:01:36"},
        {-30, 66.0, "30 sekundi unazad. Pozicija: 00:01:06"},
        {-60, 6.0, "1 minut unazad. Pozicija: 00:00:06"},
        {-5, 1.0, "5 sekundi unazad. Pozicija: 00:00:01"},
    };
    for (const auto& s : steps) {
        frame->_seek(s.delta);
        EXPECT_DOUBLE_EQ(frame->_play_pos, s.want) << s.delta;
        EXPECT_EQ(status(), s.text);
        // The last eight characters of the status are the clock, HH:MM:SS, so the position label
        // is checked against the same time.
        EXPECT_EQ(label_text(frame->lbl_pos), "Pozicija: " + std::string(s.text).substr(std::string(s.text).size() - 8));
    }
    // Alt+Right 40 s before the end stops exactly at the end.
    double end = *frame->duration;
    frame->_seek_to(end - 40);
    frame->_seek(60);
    EXPECT_EQ(frame->_play_pos, end);
    EXPECT_EQ(status(), "1 minut unapred. Pozicija: 00:01:40");
    frame->_seek_to(0.0, "Skok na početak");
    EXPECT_EQ(status(), "Skok na početak. Pozicija: 00:00:00");
    EXPECT_FALSE(sounds.alerts.empty());
    // An alert is recorded as true for a refusal and false for information.
    EXPECT_FALSE(sounds.alerts.back());  // the information sound
}

TEST_F(NavigationTest, GoToTime) {
    wxCommandEvent ev;
    frame->on_goto(ev);
    EXPECT_EQ(status(), "Nema otvorene datoteke.");
    testing_support::load_and_wait(frame, media.string());

    wxTEST_DIALOG(frame->on_goto(ev), ExpectGoto("1:20", "00:00:00"));
    EXPECT_EQ(frame->_play_pos, 80.0);
    EXPECT_EQ(status(), "Preskočeno na 00:01:20. Pozicija: 00:01:20");

    // The rejected texts expect 100.0 because "0.2" has just moved the cursor to the end: it means
    // 0 hours and 2 minutes, 120 s, which is capped at 100 s. A rejected text must leave the
    // cursor there.
    struct Case {
        const char* text;
        double want;
        const char* status;
    } cases[] = {
        {"90", 90.0, "Preskočeno na 00:01:30. Pozicija: 00:01:30"},
        {"0:1:30", 90.0, "Preskočeno na 00:01:30. Pozicija: 00:01:30"},
        {"1:30.0", 90.0, "Preskočeno na 00:01:30. Pozicija: 00:01:30"},
        {"0.2", 100.0, "Preskočeno na 00:01:40. Pozicija: 00:01:40"},  // 2 minutes: after the end
        {"1.2.3", 100.0, "Nevažeći format vremena."},
        {"-5", 100.0, "Nevažeće vreme."},
        {"1:2:3:4", 100.0, "Nevažeće vreme."},
        {"letters", 100.0, "Nevažeći format vremena."},
        {"", 100.0, "Nevažeći format vremena."},
        {"99999999999999999999999999999999", 100.0, "Preskočeno na 00:01:40. Pozicija: 00:01:40"},
        {"12", 12.0, "Preskočeno na 00:00:12. Pozicija: 00:00:12"},
    };
    for (const auto& c : cases) {
        wxTEST_DIALOG(frame->on_goto(ev), ExpectGoto(c.text));
        EXPECT_NEAR(frame->_play_pos, c.want, 0.001) << c.text;
        EXPECT_EQ(status(), c.status) << c.text;
    }
    // The initial text is the cursor; Cancel says nothing.
    sounds.alerts.clear();
    // 12 s is where the last row of the table left the cursor.
    wxTEST_DIALOG(frame->on_goto(ev), ExpectGoto("50", "00:00:12", wxID_CANCEL));
    EXPECT_EQ(frame->_play_pos, 12.0);
    EXPECT_TRUE(sounds.alerts.empty());
}

TEST_F(NavigationTest, RefusalsWithoutAFile) {
    wxCommandEvent ev;
    for (auto handler : {&MainFrame::on_zabelezi, &MainFrame::on_idi_poz, &MainFrame::on_goto}) {
        // Clearing first shows that each handler gives exactly one alert of its own.
        sounds.alerts.clear();
        (frame->*handler)(ev);
        EXPECT_EQ(status(), "Nema otvorene datoteke.");
        EXPECT_EQ(sounds.alerts, std::vector<bool>{true});
    }
    // Besides the message, the refused start must not leave the window in the playing state.
    frame->on_play_pause(ev);
    EXPECT_EQ(status(), "Nema otvorene datoteke.");
    EXPECT_FALSE(frame->_playing);
}
