// Kelvora: an audio and video editor for screen-reader users.
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <string>

#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "platform/temp_files.hpp"

namespace {

// The file named on the command line (the desktop entry passes one), taken
// from the raw bytes so that any file name survives whatever the locale.
std::string g_file_arg;

std::string file_argument(int argc, char** argv) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (!options_ended && arg.starts_with("-")) continue;  // toolkit options
        return arg;
    }
    return {};
}

}  // namespace

class KelvoraApp : public wxApp {
public:
    bool OnInit() override {
        platform::remove_stale_temp_dirs();
        auto* frame = new MainFrame();
        if (!g_file_arg.empty()) {
            // A screen reader presents the window when it first becomes
            // active, with the status it holds then; a status that lands in
            // that same moment is read twice. The file opens a moment after
            // the activation, or after a while where no window manager
            // activates anything.
            _frame = frame;
            _open_timer.SetOwner(this);
            Bind(wxEVT_TIMER, [this](wxTimerEvent&) { open_file_argument(); }, _open_timer.GetId());
            frame->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
                e.Skip();
                if (e.GetActive() && !_opened) _open_timer.StartOnce(300);
            });
            _open_timer.StartOnce(1500);
        }
        return true;
    }
    int OnExit() override {
        _open_timer.Stop();
        platform::remove_temp_dir();
        return wxApp::OnExit();
    }

private:
    void open_file_argument() {
        if (_opened || !_frame) return;
        _opened = true;
        _frame->open_from_command_line(g_file_arg);
    }
    wxWeakRef<MainFrame> _frame;
    wxTimer _open_timer;
    bool _opened = false;
};

wxIMPLEMENT_APP_NO_MAIN(KelvoraApp);

int main(int argc, char** argv) {
    g_file_arg = file_argument(argc, argv);
    // The language is chosen before any window exists.
    load_language(load_settings_language());
    return wxEntry(argc, argv);
}
