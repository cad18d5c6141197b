// Kelvora: an audio and video editor for screen-reader users.
#include <wx/app.h>

#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "platform/temp_files.hpp"

class KelvoraApp : public wxApp {
public:
    bool OnInit() override {
        platform::remove_stale_temp_dirs();
        new MainFrame();
        return true;
    }
    int OnExit() override {
        platform::remove_temp_dir();
        return wxApp::OnExit();
    }
};

wxIMPLEMENT_APP_NO_MAIN(KelvoraApp);

int main(int argc, char** argv) {
    // The language is chosen before any window exists.
    load_language(load_settings_language());
    return wxEntry(argc, argv);
}
