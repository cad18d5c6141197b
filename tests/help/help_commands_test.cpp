// F1 opens the guide in a text window with the focus in its text; Escape
// closes it and gives the focus back. Ctrl+F1 opens the web page in the
// user's browser (a stand-in here that records what it was given).
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/wx_text.hpp"
#include "help/help_dialog.hpp"
#include "help/help_support.hpp"
#include "help/help_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "support/dialogs.hpp"

using namespace testing_support;
using namespace help_testing;
namespace fs = std::filesystem;

namespace {

// Lets the help dialog show for real, notes where its focus is once it is
// up, and presses Escape in it.
class HelpDialogDriver : public wxModalDialogHook {
public:
    HelpDialogDriver() {
        ++active_test_hooks();
        Register();
    }
    ~HelpDialogDriver() override {
        Unregister();
        --active_test_hooks();
    }
    bool seen = false;
    bool focus_in_text = false;
    bool closed_by_escape = false;
    std::string title, button, text_start;

protected:
    int Enter(wxDialog* dlg) override {
        auto* help = dynamic_cast<HelpDialog*>(dlg);
        if (!help) return wxID_NONE;
        seen = true;
        help->CallAfter([this, help] {
            present(help);
            pump_for(150);
            focus_in_text = gtk_focus_of(help) == help->text;
            title = u8(help->GetTitle());
            button = u8(help->btn_close->GetLabel());
            text_start = u8(help->text->GetRange(0, 40));
            wxUIActionSimulator().Char(WXK_ESCAPE);
            pump_until([help] { return !help->IsModal(); }, std::chrono::seconds(2));
            closed_by_escape = !help->IsModal();
            if (help->IsModal()) help->EndModal(wxID_ABORT);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// A stand-in for xdg-open on the search path: it records its argument and
// ends with `exit_code`.
class StandInBrowser {
public:
    explicit StandInBrowser(int exit_code) {
        fs::path bin = scratch_dir("bin");
        log_ = bin / "opened.txt";
        {
            std::ofstream script(bin / "xdg-open");
            script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log_.string() << "'\nexit " << exit_code << "\n";
        }
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (bin.string() + ":" + old_path_).c_str(), 1);
    }
    ~StandInBrowser() { setenv("PATH", old_path_.c_str(), 1); }
    std::vector<std::string> opened() const {
        std::vector<std::string> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    fs::path log_;
    std::string old_path_;
};

std::string url_to_path(const std::string& url) {
    std::string path;
    for (size_t i = 7; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

using HelpCommandsTest = KeyFrameTest;

}  // namespace

TEST_F(HelpCommandsTest, F1ShowsTheGuideWithTheFocusInItsTextAndEscapeReturnsToThePanel) {
    HelpDialogDriver driver;
    press(WXK_F1, wxMOD_NONE, 300);
    pump_until([&] { return driver.seen && wxWindow::FindFocus() == frame->panel; }, std::chrono::seconds(5));
    ASSERT_TRUE(driver.seen);
    EXPECT_TRUE(driver.focus_in_text);
    EXPECT_TRUE(driver.closed_by_escape);
    EXPECT_EQ(driver.title, "Pomoć \xE2\x80\x93 Kelvora 3.0");
    EXPECT_EQ(driver.button, "Zatvori  (Escape)");
    EXPECT_EQ(driver.text_start.rfind("Dobrodošao/la", 0), 0u);
    EXPECT_EQ(gtk_focus_of(frame), frame->panel);
    ASSERT_FALSE(sounds.tones.empty());
    EXPECT_EQ(sounds.tones.front(), std::make_pair(880, 100));
}

TEST_F(HelpCommandsTest, HelpDialogShowsTheTranslatedGuide) {
    load_language("de");
    HelpDialog dlg(frame);
    EXPECT_EQ(u8(dlg.GetTitle()), "Hilfe \xE2\x80\x93 Kelvora 3.0");
    EXPECT_EQ(u8(dlg.btn_close->GetLabel()), "Schließen  (Esc)");
    EXPECT_EQ(u8(dlg.text->GetValue()), *help_text_override());
    EXPECT_EQ(u8(dlg.text->GetValue()).rfind("Willkommen", 0), 0u);
}

TEST_F(HelpCommandsTest, CtrlF1OpensTheWebPageInTheBrowser) {
    // A temporary folder whose path needs escaping in a URL.
    platform::set_temp_parent(scratch_dir("Moji snimci čćž #1"));
    StandInBrowser browser(0);
    auto said = press(WXK_F1, wxMOD_CONTROL, 6000);
    ASSERT_EQ(said, std::vector<std::string>{"Web pomoć otvorena u pregledaču."});
    EXPECT_TRUE(sounds.alerts.empty());
    auto opened = browser.opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("file:///", 0), 0u);
    fs::path page = url_to_path(opened[0]);
    EXPECT_EQ(page.parent_path(), platform::temp_dir());
    EXPECT_EQ(page.extension(), ".html");
    std::string html = platform::read_file(page).value_or("");
    EXPECT_NE(html.find("<h1>Kako se koristi Kelvora</h1>"), std::string::npos);
    EXPECT_NE(html.find("<html lang=\"sr\">"), std::string::npos);

    // A second opening writes a page of its own; the first one stays (a
    // slow browser may not have read it yet).
    said = press(WXK_F1, wxMOD_CONTROL, 6000);
    opened = browser.opened();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_TRUE(fs::exists(url_to_path(opened[0])));
    EXPECT_TRUE(fs::exists(url_to_path(opened[1])));
}

TEST_F(HelpCommandsTest, ABrowserThatFailsIsReportedAsAnError) {
    StandInBrowser browser(3);
    auto said = press(WXK_F1, wxMOD_CONTROL, 6000);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Pregledač nije moguće pokrenuti: xdg-open je završio sa kodom 3.");
    EXPECT_EQ(sounds.alerts, std::vector<bool>{true});
}
