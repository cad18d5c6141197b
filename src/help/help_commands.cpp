// The two forms of the user guide: the text window (F1) and the web page in
// the user's browser (Ctrl+F1).
#include <wx/panel.h>
#include <wx/utils.h>

#include <chrono>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "help/help_dialog.hpp"
#include "help/help_page.hpp"
#include "help/help_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"

void MainFrame::on_help(wxCommandEvent&) {
    _ton(880, 100);
    {
        HelpDialog dlg(this);
        dlg.ShowModal();
    }
    panel->SetFocus();
}

void MainFrame::_generisi_html_pomoc(const std::string& putanja) {
    help::PageTexts texts{current_lang(), get_app_name(), t("Pomoć"), t("Kako se koristi Kelvora"),
                          t("Korisni saveti")};
    // A page that cannot be written shows up as the browser's own error.
    platform::write_file_atomic(putanja, help::help_page_html(get_help_text(), texts));
}

void MainFrame::on_help_web(wxCommandEvent&) {
    _ton(880, 100);
    // The page stays in the run's private folder until exit: a browser that
    // starts slowly must still find it.
    std::string page = platform::fresh_temp_path(".html").string();
    _generisi_html_pomoc(page);
    _otvori_u_pregledacu(help::file_url(page));
}

void MainFrame::_otvori_u_pregledacu(const std::string& url) {
    auto reported = [this](const std::string& error) {
        if (error.empty()) {
            _status(t("Web pomoć otvorena u pregledaču."), false);
        } else {
            _status(fmt(t("Pregledač nije moguće pokrenuti: {0}"), error), true, "greska");
        }
    };
    if (!platform::find_executable("xdg-open")) {
        reported(wxLaunchDefaultBrowser(wxs(url)) ? std::string() : t("nije pronađen nijedan pregledač."));
        return;
    }
    std::string error;
    auto child = platform::ChildProcess::spawn({"xdg-open", url}, {}, &error);
    if (!child) {
        reported(error);
        return;
    }
    // xdg-open hands the page to the browser and ends, or (with a plain
    // browser command) runs as long as the browser does: an early failure is
    // an error, a browser still running after a moment is a success.
    platform::in_background(
        alive_token(),
        [child] {
            std::optional<int> rc = child->wait_for(std::chrono::seconds(3));
            std::string why;
            if (rc && *rc != 0) why = fmt(t("xdg-open je završio sa kodom {0}."), *rc);
            return why;
        },
        reported);
}
