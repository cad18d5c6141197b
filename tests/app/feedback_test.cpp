/*
 * Checks what a user sees and hears while the main frame works: progress, phases, status messages,
 * the event log and the keyboard focus. Spoken text reaches g_spoken through an observer, while
 * labels, accessible names and log lines are read back from the widgets. Speech is limited by
 * time, so the tests move the frame's stored time points into the past instead of waiting. Effects
 * that arrive through the event loop are pumped for before they are compared.
 */
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/menuitem.h>
#include <gtk/gtk.h>

#include <regex>
#include <thread>

#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/accessibility.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {
// Utterances in the order they were spoken. The vector outlives each test, so SetUp empties it.
std::vector<std::string> g_spoken;
void record_speech(const std::string& text) { g_spoken.push_back(text); }

// Returns only lines closed by a newline: "a\nb\nc" gives a and b. An entry still lacking its
// newline is therefore not counted.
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
    // The observer is set after the base has been set up, so speech during that step is not
    // recorded. TearDown removes it before the base cleans up, which keeps closing messages out as
    // well.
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

TEST_F(FeedbackTest, ProgressShowsEveryFivePercentBandAndLeavesTheTitleAlone) {
    // 3 and 4 lie in the band from 0 to 5, which shows no text, but the gauge follows each report.
    // 7 enters the next band and writes the label; 9.9 is still in it, so the label stays at 7%
    // while the gauge moves to 9, the fraction cut off.
    frame->_progress(3, 100);
    frame->_progress(4, 100);
    EXPECT_EQ(label_text(frame->lbl_progress), "");
    EXPECT_EQ(frame->gauge->GetValue(), 4);

    frame->_progress(7, 100);
    EXPECT_EQ(label_text(frame->lbl_progress), "Obrada: 7%");
    EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "Obrada 7 procenata");

    frame->_progress(9.9, 100);  // same band: the label stays
    EXPECT_EQ(label_text(frame->lbl_progress), "Obrada: 7%");
    EXPECT_EQ(frame->gauge->GetValue(), 9);

    frame->_progress(250, 100);  // past the expected total
    EXPECT_EQ(frame->gauge->GetValue(), 100);
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0") << "the title never carries progress";

    frame->_progress_done();
    EXPECT_EQ(frame->gauge->GetValue(), 0);
    EXPECT_EQ(label_text(frame->lbl_progress), "");
    EXPECT_EQ(frame->_progress_pct, 0);
    EXPECT_TRUE(g_spoken.empty()) << "a short job is heard only by its result";
}

TEST_F(FeedbackTest, ALongJobIsHeardAtMostEveryTenSecondsAndNeverAfterItEnds) {
    using namespace std::chrono;
    frame->_progress(1, 100);
    // Moves the start of the job four seconds back, so the next report counts as one from a job
    // long enough to be heard.
    frame->_progress_pocetak = steady_clock::now() - seconds(4);
    frame->_progress(35, 100);
    EXPECT_EQ(g_spoken, (std::vector<std::string>{"35 %"}));
    frame->_progress(60, 100);  // within ten seconds of the last
    EXPECT_EQ(g_spoken.size(), 1u);
    frame->_progress_izgovoren = steady_clock::now() - seconds(11);
    frame->_progress(75, 100);
    EXPECT_EQ(g_spoken.back(), "75 %");
    // The ten-second gap is over again, so the silence at 100 comes from the value itself and not
    // from the time limit. The utterances stay at two: 35 % and 75 %.
    frame->_progress_izgovoren = steady_clock::now() - seconds(11);
    frame->_progress(100, 100);  // the result says that
    frame->_progress_done();
    frame->_progress(5, 100);  // a late report of the old job starts afresh: quiet
    EXPECT_EQ(g_spoken.size(), 2u);
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0");
    // The gauge keeps quiet itself: the screen reader hears one voice.
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(frame->gauge->GetHandle()));
    EXPECT_NE(atk_object_get_role(a), ATK_ROLE_PROGRESS_BAR);
}

TEST_F(FeedbackTest, APhaseIsNamedSaidByTheProgressRulesAndLeavesNoStaleName) {
    using namespace std::chrono;
    // The first phase answers the key at once.
    frame->_faza("Analiza glasnoće…", true);
    EXPECT_EQ(label_text(frame->lbl_progress), "Analiza glasnoće…");
    EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "Analiza glasnoće…");
    EXPECT_EQ(g_spoken, (std::vector<std::string>{"Analiza glasnoće…"}));
    frame->_progress(50, 100);
    EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "Obrada 50 procenata");
    EXPECT_EQ(g_spoken.size(), 1u) << "no percentage right after the phase";
    // A later phase within ten seconds of the last utterance: shown, and
    // said with the next percentage.
    frame->_faza("Normalizacija…");
    EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "Normalizacija…");
    EXPECT_EQ(g_spoken.size(), 1u);
    // A percentage is spoken only if the job has run long enough and the last utterance is long
    // enough ago, so both time points are moved. The waiting phase name is joined to the next
    // percentage once: "Normalizacija… 10 %", then just "20 %".
    frame->_progress_pocetak = steady_clock::now() - seconds(30);
    frame->_progress_izgovoren = steady_clock::now() - seconds(11);
    frame->_progress(10, 100);
    EXPECT_EQ(g_spoken.back(), "Normalizacija… 10 %");
    frame->_progress_izgovoren = steady_clock::now() - seconds(11);
    frame->_progress(20, 100);
    EXPECT_EQ(g_spoken.back(), "20 %");
    // Past the gap a phase is said at once, as a percentage would be.
    frame->_progress_izgovoren = steady_clock::now() - seconds(11);
    frame->_faza("Provera glasnoće…");
    EXPECT_EQ(g_spoken.back(), "Provera glasnoće…");
    frame->_progress(95, 100);
    EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "Obrada 95 procenata");
    frame->_progress_done();
    EXPECT_EQ(label_text(frame->lbl_progress), "");
    EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "") << "nothing of the ended job stays";
    // A phase that starts a command quietly is said only once it has run long enough.
    const size_t said = g_spoken.size();
    frame->_faza("Brisanje isečenog dela…");
    EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "Brisanje isečenog dela…");
    EXPECT_EQ(g_spoken.size(), said);
    frame->_progress_done();
}

TEST_F(FeedbackTest, ProgressWithoutATotalOnlyPulses) {
    frame->_progress(5, 100);
    // A missing, zero or negative total counts as unknown. No percentage is worked out from it, so
    // the label and the stored 5 stay as the last known total left them.
    for (std::optional<double> total : {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{-3.0}})
        frame->_progress(50, total);
    EXPECT_EQ(label_text(frame->lbl_progress), "Obrada: 5%");
    EXPECT_EQ(frame->_progress_pct, 5);
}

TEST_F(FeedbackTest, TimesAreSpokenInWordsUnlessTheClockIsChosen) {
    // Only the spoken form changes, and leading zero units are dropped: 01:02:05 becomes "1 h 2
    // min 5 s" and 00:00:07 becomes "7 s".
    frame->_status("Obrisano. Novo trajanje: 01:02:05");
    EXPECT_EQ(label_text(frame->lbl_status), "Obrisano. Novo trajanje: 01:02:05") << "the screen keeps the clock";
    EXPECT_EQ(g_spoken.back(), "Obrisano. Novo trajanje: 1 h 2 min 5 s");
    // The last argument replaces the spoken text, so just the time is heard while the label shows
    // the full sentence.
    frame->_status("Korak. Pozicija: 00:00:07", true, "info", "00:00:07");
    EXPECT_EQ(g_spoken.back(), "7 s");
    EXPECT_EQ(label_text(frame->lbl_status), "Korak. Pozicija: 00:00:07");

    // The clock form is a menu choice, kept in kelvora.ini.
    ASSERT_NE(frame->_item_vreme_sat, nullptr);
    // The command event is made by hand and does not toggle the item, so the check mark is set
    // first.
    frame->_item_vreme_sat->Check(true);
    wxCommandEvent ev(wxEVT_MENU, frame->id_vreme_sat);
    frame->GetEventHandler()->ProcessEvent(ev);
    EXPECT_EQ(ucitaj_config().get("Podesavanja", "govor_vremena"), "sat");
    frame->_status("Pozicija: 00:01:05");
    EXPECT_EQ(g_spoken.back(), "Pozicija: 00:01:05");
}

TEST_F(FeedbackTest, AStatusIsForgottenWhenTheFocusLeavesThePanel) {
    focus_frame(frame);
    // The status becomes the accessible description of the focused panel. It has to be emptied
    // when the focus leaves, or a screen reader would read the old message on return.
    frame->_status("Sačuvano kao x.mp3");
    pump_for(100);
    EXPECT_EQ(platform::accessible_description(frame->panel), "Sačuvano kao x.mp3");
    frame->txt_log->SetFocus();
    pump_for(100);
    EXPECT_EQ(platform::accessible_description(frame->panel), "") << "a return of the focus must not repeat it";
}

TEST_F(FeedbackTest, StatusIsLabelledLoggedSpokenAndSoundedEachTime) {
    frame->_status("Segment obrisan.");
    // A repeated message is not suppressed: it is spoken, sounded and logged again.
    frame->_status("Segment obrisan.");
    frame->_status("Greška.", true, "greska");
    frame->_status("Tiho.", false);
    pump_for(50);
    EXPECT_EQ(label_text(frame->lbl_status), "Tiho.");
    EXPECT_EQ(platform::accessible_name(frame->lbl_status), "Tiho.");
    EXPECT_EQ(platform::accessible_description(frame->panel), "Tiho.");
    EXPECT_EQ(g_spoken, (std::vector<std::string>{"Segment obrisan.", "Segment obrisan.", "Greška.", "Tiho."}));
    // Four statuses give three sounds, since false as the second argument silences "Tiho." but not
    // its speech. The true entry belongs to the "greska" status.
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
    // The worker is joined before the event loop runs, so logging from a thread must queue its
    // lines and return. If it waited for the interface thread, this join would never end.
    worker.join();
    // 54 lines: "prvi", "drugi", "  treći", the 50 numbered ones and "poslednji". _log puts the
    // time in front, _log_ui adds the text as it is, leading spaces included.
    pump_until([&] { return log_lines(frame->txt_log).size() == 54; }, std::chrono::seconds(5));
    auto lines = log_lines(frame->txt_log);
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines[0], "prvi");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[\d\d:\d\d:\d\d\] drugi)"))) << lines[1];
    EXPECT_EQ(lines[2], "  treći");
    for (int i = 0; i < 50; ++i) EXPECT_EQ(lines[3 + i], "linija " + std::to_string(i));
    EXPECT_TRUE(std::regex_match(lines[53], std::regex(R"(\[\d\d:\d\d:\d\d\] poslednji)")));
}

TEST_F(FeedbackTest, ThePanelHoldsTheFocusAndAReaderOfTheLogStaysThere) {
    // The simulator sends real key presses to whichever window has the focus, so the frame must
    // hold it before F6 is sent.
    focus_frame(frame);
    EXPECT_EQ(gtk_focus_of(frame), frame->panel);
    frame->_status("Gotovo.");
    pump_for(100);
    EXPECT_EQ(gtk_focus_of(frame), frame->panel);

    // F6 leads into the event log: a status there is said there and the
    // focus is not pulled away; F6 again returns.
    wxUIActionSimulator sim;
    sim.Char(WXK_F6);
    pump_until([&] { return wxWindow::FindFocus() == frame->txt_log; }, std::chrono::seconds(2));
    ASSERT_EQ(wxWindow::FindFocus(), frame->txt_log);
    // On the panel a plain Right would seek forward one second; here the key belongs to the text
    // control.
    sim.Char(WXK_RIGHT);  // reads the log, does not move the cursor
    pump_for(100);
    EXPECT_EQ(frame->_play_pos, 0.0);
    frame->_status("Usput.");
    pump_for(150);
    EXPECT_EQ(wxWindow::FindFocus(), frame->txt_log);
    EXPECT_EQ(g_spoken.back(), "Usput.");
    sim.Char(WXK_F6);
    pump_until([&] { return wxWindow::FindFocus() == frame->panel; }, std::chrono::seconds(2));
    EXPECT_EQ(wxWindow::FindFocus(), frame->panel);
}
