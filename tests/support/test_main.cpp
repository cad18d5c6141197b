// Test entry: a real wxApp under Xvfb, so that MainFrame, dialogs and key
// events are the real ones. Listing the tests (ctest discovery) needs no display.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "support/dialogs.hpp"
#include "support/harness.hpp"
#include "platform/system_sound.hpp"
#include "platform/tone.hpp"

namespace testing_support {
void process_gtk_events(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}
}  // namespace testing_support

namespace {
// Outside wxTEST_DIALOG, any modal dialog is unexpected: cancel it, record it,
// and fail the running test instead of hanging.
class CancelUnexpectedDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dlg) override {
        if (testing_support::active_test_hooks() > 0) return wxID_NONE;
        std::string what = dlg->GetTitle().utf8_string();
        if (auto* msg = dynamic_cast<wxMessageDialog*>(dlg)) what += ": " + msg->GetMessage().utf8_string();
        testing_support::unexpected_dialogs().push_back(what);
        ADD_FAILURE() << "unexpected modal dialog: " << what;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void report_assert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    std::cerr << "wx assert " << file.utf8_string() << ":" << line << " " << cond.utf8_string() << " "
              << msg.utf8_string() << std::endl;
}
}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    // Never play real sounds in tests.
    platform::set_tone_sink([](int, int) {});
    platform::set_system_sound_sink([](bool) {});
    wxSetAssertHandler(report_assert);

    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::cerr << "cannot start wxWidgets (no display?)" << std::endl;
        return 1;
    }
    wxTheApp->CallOnInit();
    wxLog::SetActiveTarget(new wxLogStderr());
    CancelUnexpectedDialogs hook;
    hook.Register();
    int rc = RUN_ALL_TESTS();
    hook.Unregister();
    wxTheApp->OnExit();
    // Detached workers (a decode ahead of the cursor, a cache warmed after an
    // edit) may still run; tearing wx and the static objects down under them
    // would crash after every test has passed, as the editor's own exit does
    // not either.
    std::fflush(nullptr);
    std::_Exit(rc);
}
