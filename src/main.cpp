// Kelvora: an audio and video editor for screen-reader users.
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/command_line.hpp"
#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/start_language.hpp"
#include "platform/temp_files.hpp"

namespace {

// The file named on the command line (the desktop entry passes one), taken
// from the raw bytes so that any file name survives whatever the locale.
std::string g_file_arg;

// Ctrl+C, kill and a logout end the editor at once and without a question;
// unsaved work is left for the next start to offer back. GLib hands the
// signal to the window's thread, also while a dialog is open.
wxWeakRef<MainFrame> g_frame;

gboolean on_signal(gpointer exit_code) {
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(exit_code));
    if (MainFrame* frame = g_frame.get()) frame->zavrsi_na_signal(code);
    std::_Exit(code);
}

void handle_end_signals() {
    g_unix_signal_add(SIGINT, on_signal, reinterpret_cast<gpointer>(intptr_t{130}));
    g_unix_signal_add(SIGTERM, on_signal, reinterpret_cast<gpointer>(intptr_t{0}));
    g_unix_signal_add(SIGHUP, on_signal, reinterpret_cast<gpointer>(intptr_t{0}));
}

}  // namespace

class KelvoraApp : public wxApp {
public:
    bool OnInit() override {
        handle_end_signals();
        platform::remove_stale_temp_dirs();
        auto* frame = new MainFrame();
        g_frame = frame;
        // A screen reader presents the window when it first becomes active,
        // with the status it holds then; a status that lands in that same
        // moment is read twice. The offer of interrupted work and the file
        // come a moment after the activation, or after a while where no
        // window manager activates anything.
        _frame = frame;
        _open_timer.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { open_file_argument(); }, _open_timer.GetId());
        frame->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
            e.Skip();
            if (e.GetActive() && !_opened) _open_timer.StartOnce(300);
        });
        _open_timer.StartOnce(1500);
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
        if (_frame->ponudi_oporavak() || g_file_arg.empty() || !_frame) return;
        _frame->open_from_command_line(g_file_arg);
    }
    wxWeakRef<MainFrame> _frame;
    wxTimer _open_timer;
    bool _opened = false;
};

wxIMPLEMENT_APP_NO_MAIN(KelvoraApp);

int main(int argc, char** argv) {
    // The language is chosen before any window exists; the terminal answers
    // in it too, without a display, and without writing any setting.
    load_language(start_language(false));
    CommandLine cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc), "kelvora", KELVORA_VERSION);
    if (cl.action != CommandLine::Action::run) {
        std::fputs(cl.text.c_str(), cl.action == CommandLine::Action::refuse ? stderr : stdout);
        return cl.exit_code;
    }
    start_language(true);
    g_file_arg = cl.file;
    const int rc = wxEntry(argc, argv);
    // Everything is saved and the temporary folder is gone by now. Detached
    // workers (a decode ahead of the cursor, a cache warmed after an edit)
    // may still run: the static objects are not torn down under them.
    std::fflush(nullptr);
    std::_Exit(rc);
}
