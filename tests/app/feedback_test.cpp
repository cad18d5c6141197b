#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <regex>
#include <thread>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/accessibility.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {
std::vector<std::string> g_spoken;
void record_speech(const std::string& text) { g_spoken.push_back(text); }

std::vector<std::string> log_lines(wxTextCtrl* log) {
    std::vector<std::string> lines;
    std::string text = u8(log->GetValue());
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}
}  // namespace

class FeedbackTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        g_spoken.clear();
        platform::set_speech_observer(record_speech);
    }
    void TearDown() override {
        platform::set_speech_observer(nullptr);
        FrameTest::TearDown();
    }
};

TEST_F(FeedbackTest, ProgressAnnouncesOnlyANewFivePercentBand) {
    frame->_progress(3, 100);
    frame->_progress(4, 100);
    EXPECT_EQ(label_text(frame->lbl_progress), "");
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0");
    EXPECT_EQ(frame->gauge->GetValue(), 4);

    frame->_progress(7, 100);
    EXPECT_EQ(label_text(frame->lbl_progress), "Obrada: 7%");
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0 — Obrada: 7%");
    EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "Obrada 7 procenata");

    frame->_progress(9.9, 100);  // same band: nothing new is said
    EXPECT_EQ(label_text(frame->lbl_progress), "Obrada: 7%");
    EXPECT_EQ(frame->gauge->GetValue(), 9);

    frame->_progress(250, 100);  // past the expected total
    EXPECT_EQ(frame->gauge->GetValue(), 100);
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0 — Obrada: 100%");

    frame->_progress_done();
    EXPECT_EQ(frame->gauge->GetValue(), 0);
    EXPECT_EQ(label_text(frame->lbl_progress), "");
    EXPECT_EQ(frame->_progress_pct, 0);
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0 — Obrada: 100%");
}

TEST_F(FeedbackTest, ProgressWithoutATotalOnlyPulses) {
    frame->_progress(5, 100);
    for (std::optional<double> total : {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{-3.0}})
        frame->_progress(50, total);
    EXPECT_EQ(label_text(frame->lbl_progress), "Obrada: 5%");
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0 — Obrada: 5%");
    EXPECT_EQ(frame->_progress_pct, 5);
}

TEST_F(FeedbackTest, StatusIsLabelledLoggedSpokenAndSoundedEachTime) {
    frame->_status("Segment obrisan.");
    frame->_status("Segment obrisan.");
    frame->_status("Greška.", true, "greska");
    frame->_status("Tiho.", false);
    pump_for(50);
    EXPECT_EQ(label_text(frame->lbl_status), "Tiho.");
    EXPECT_EQ(platform::accessible_name(frame->lbl_status), "Tiho.");
    EXPECT_EQ(platform::accessible_description(frame->panel), "Tiho.");
    EXPECT_EQ(g_spoken, (std::vector<std::string>{"Segment obrisan.", "Segment obrisan.", "Greška.", "Tiho."}));
    EXPECT_EQ(sounds.alerts, (std::vector<bool>{false, false, true}));
    auto lines = log_lines(frame->txt_log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d\d:\d\d:\d\d\] Segment obrisan\.)"))) << lines[0];
}

TEST_F(FeedbackTest, LogLinesFromABackgroundThreadKeepTheirOrder) {
    frame->_log_ui("prvi");
    std::thread worker([f = frame] {
        f->_log("drugi");
        f->_log_ui("  treći");
        for (int i = 0; i < 50; ++i) f->_log_ui("linija " + std::to_string(i));
        f->_log("poslednji");
    });
    worker.join();
    pump_until([&] { return log_lines(frame->txt_log).size() == 54; }, std::chrono::seconds(5));
    auto lines = log_lines(frame->txt_log);
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines[0], "prvi");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[\d\d:\d\d:\d\d\] drugi)"))) << lines[1];
    EXPECT_EQ(lines[2], "  treći");
    for (int i = 0; i < 50; ++i) EXPECT_EQ(lines[3 + i], "linija " + std::to_string(i));
    EXPECT_TRUE(std::regex_match(lines[53], std::regex(R"(\[\d\d:\d\d:\d\d\] poslednji)")));
}

TEST_F(FeedbackTest, StatusGivesTheFocusBackToThePanel) {
    frame->Raise();
    frame->txt_log->SetFocus();
    pump_for(100);
    frame->_status("Gotovo.");
    pump_until([&] { return wxWindow::FindFocus() == frame->panel; }, std::chrono::seconds(3));
    EXPECT_EQ(wxWindow::FindFocus(), frame->panel);
}

TEST_F(FeedbackTest, ThePanelHoldsTheRealKeyboardFocusAfterStartAndAfterAStatus) {
    focus_frame(frame);
    EXPECT_EQ(gtk_focus_of(frame), frame->panel);
    frame->txt_log->SetFocus();
    pump_for(50);
    frame->_status("Gotovo.");
    pump_for(100);
    EXPECT_EQ(gtk_focus_of(frame), frame->panel);
}
