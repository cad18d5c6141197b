#pragma once
// Modal dialogs in tests. Include this header (never <wx/testing.h> directly)
// so that wxTEST_DIALOG uses a hook that fails the test on an unexpected
// dialog and cancels it instead of hanging.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/dirdlg.h>
#include <wx/modalhook.h>

#include <atomic>

class KvTestHook;
#define wxTEST_DIALOG_HOOK_CLASS KvTestHook
#include <wx/testing.h>

#include <functional>

class wxUIActionSimulator;

namespace testing_support {
// Gives a dialog the keyboard (there is no window manager under Xvfb).
void focus_top_level(wxWindow* w);
// Shows `dlg` modally for real, presses `keys` once it is up and returns the
// result of ShowModal (wxID_ABORT when the dialog did not react).
int show_and_press(wxDialog& dlg, const std::function<void(wxUIActionSimulator&)>& keys);
// How many wxTEST_DIALOG blocks are active (the global fallback stays quiet then).
inline std::atomic<int>& active_test_hooks() {
    static std::atomic<int> n{0};
    return n;
}
void process_gtk_events(int ms);
}  // namespace testing_support

class KvTestHook : public wxTestingModalHook {
public:
    KvTestHook(const char* file, int line, const char* func) : wxTestingModalHook(file, line, func) {
        ++testing_support::active_test_hooks();
    }
    ~KvTestHook() override { --testing_support::active_test_hooks(); }

protected:
    int Enter(wxDialog* dlg) override {
        int rc = wxTestingModalHook::Enter(dlg);
        return rc == wxID_NONE ? wxID_CANCEL : rc;
    }
    void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg.utf8_string(); }
};

// A file or folder dialog answered with `path`. GTK applies a path
// asynchronously, so the expectation waits until the dialog reports it.
template <class Dialog>
class ExpectChosenPath : public wxExpectModalBase<Dialog> {
public:
    explicit ExpectChosenPath(const wxString& path, int id = wxID_OK) : m_path(path), m_id(id) {}

protected:
    int OnInvoked(Dialog* dlg) const override {
        if (m_id == wxID_OK) {
            dlg->SetPath(m_path);
            for (int i = 0; i < 200 && dlg->GetPath() != m_path; ++i) testing_support::process_gtk_events(10);
        }
        return m_id;
    }

private:
    wxString m_path;
    int m_id;
};

using ExpectFileDialog = ExpectChosenPath<wxFileDialog>;
using ExpectDirDialog = ExpectChosenPath<wxDirDialog>;
