// Kelvora: an audio and video editor for screen-reader users.
#include <wx/app.h>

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
            std::string file = g_file_arg;
            frame->CallAfter([frame, file] { frame->open_from_command_line(file); });
        }
        return true;
    }
    int OnExit() override {
        platform::remove_temp_dir();
        return wxApp::OnExit();
    }
};

wxIMPLEMENT_APP_NO_MAIN(KelvoraApp);

int main(int argc, char** argv) {
    g_file_arg = file_argument(argc, argv);
    // The language is chosen before any window exists.
    load_language(load_settings_language());
    return wxEntry(argc, argv);
}
