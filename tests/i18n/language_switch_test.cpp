// Ctrl+F3 switches the display language at once: menus, title and the fixed
// labels are relabelled in place, the keys keep working, the choice is saved
// and the next start uses it.
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>

#include "app/wx_text.hpp"
#include "help/help_support.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/ini.hpp"
#include "i18n/text_format.hpp"
#include "media/texts.hpp"
#include "platform/files.hpp"
#include "support/dialogs.hpp"

using namespace testing_support;
using namespace help_testing;
namespace fs = std::filesystem;

namespace {

// Answers the language dialog with the entry `index` (or cancels), noting
// what the dialog offered.
class ExpectLanguage : public wxExpectModalBase<wxSingleChoiceDialog> {
public:
    ExpectLanguage(int index, int* preselected, std::string* caption, int rc = wxID_OK)
        : m_index(index), m_pre(preselected), m_caption(caption), m_rc(rc) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dlg) const override {
        *m_pre = dlg->GetSelection();
        *m_caption = u8(dlg->GetTitle());
        if (m_rc == wxID_OK) dlg->SetSelection(m_index);
        return m_rc;
    }

private:
    int m_index;
    int* m_pre;
    std::string* m_caption;
    int m_rc;
};

std::string saved_language(const fs::path& prog_dir) {
    auto text = platform::read_file(prog_dir / "settings.ini");
    auto ini = parse_ini(text.value_or(""), IniDialect{true, true});
    return ini ? ini->get("opste", "jezik").value_or("") : "";
}

// The name of the text view inside the log's scrolled window: the widget
// that has the focus in the log.
std::string inner_name(wxWindow* w) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(static_cast<GtkWidget*>(w->GetHandle())));
    const char* name = child ? atk_object_get_name(gtk_widget_get_accessible(child)) : nullptr;
    return name ? name : "";
}

std::vector<std::string> menu_titles(wxMenuBar* bar) {
    std::vector<std::string> out;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) out.push_back(u8(bar->GetMenuLabel(i)));
    return out;
}

class LanguageSwitchTest : public KeyFrameTest {
protected:
    // Ctrl+F3, choosing the entry `index`; returns what was spoken.
    std::vector<std::string> choose(int index, int rc = wxID_OK) {
        std::vector<std::string> said;
        wxTEST_DIALOG(said = press(WXK_F3, wxMOD_CONTROL), ExpectLanguage(index, &preselected, &caption, rc));
        return said;
    }
    std::string item(int id) { return u8(frame->GetMenuBar()->FindItem(id)->GetItemLabel()); }
    int preselected = -1;
    std::string caption;
};

}  // namespace

TEST_F(LanguageSwitchTest, CtrlF3RelabelsEverythingAtOnceAndSavesTheChoice) {
    auto said = choose(1);
    EXPECT_EQ(caption, "Jezik prikaza");
    EXPECT_EQ(preselected, 0);
    EXPECT_EQ(said, std::vector<std::string>{"Display language changed."});
    EXPECT_EQ(current_lang(), "en");
    EXPECT_EQ(saved_language(prog_dir), "en");
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0");
    EXPECT_EQ(label_text(frame->lbl_file), "No file is open.");
    EXPECT_EQ(label_text(frame->lbl_duration), "Duration: —");
    EXPECT_EQ(label_text(frame->lbl_in), "Start marker: —");
    EXPECT_EQ(label_text(frame->lbl_out), "End marker: —");
    EXPECT_EQ(label_text(frame->lbl_dnevnik), "Event log:");
    EXPECT_EQ(platform::accessible_name(frame->lbl_in), "Start marker: —");
    EXPECT_EQ(platform::accessible_name(frame->txt_log), "Event log");
    EXPECT_EQ(inner_name(frame->txt_log), "Event log");
    EXPECT_EQ(item(frame->id_open), "&Open\tCtrl+O");
    EXPECT_EQ(item(frame->id_help), "&Text help\tF1");
    EXPECT_EQ(menu_titles(frame->GetMenuBar()).front(), "&File");
    EXPECT_EQ(menu_titles(frame->GetMenuBar()).back(), "&Help");
    // Every item and title now shows its English catalogue text.
    for (const auto& [id, original] : frame->_menu_item_originals)
        EXPECT_EQ(item(id), t(original)) << original;
    for (const auto& [pos, original] : frame->_submenu_originals)
        EXPECT_EQ(u8(frame->GetMenuBar()->GetMenuLabel(pos)), t(original));
    EXPECT_EQ(std::count(sounds.tones.begin(), sounds.tones.end(), std::make_pair(600, 80)), 1);

    // The keys still run their commands, now speaking English.
    EXPECT_EQ(press(WXK_F5), std::vector<std::string>{"Stopped"});

    said = choose(2);
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(said, std::vector<std::string>{"Anzeigesprache geändert."});
    EXPECT_EQ(saved_language(prog_dir), "de");
    EXPECT_EQ(label_text(frame->lbl_file), "Keine Datei geöffnet.");
    EXPECT_EQ(inner_name(frame->txt_log), "Ereignisprotokoll");
    EXPECT_EQ(menu_titles(frame->GetMenuBar()).front(), "&Datei");
    EXPECT_EQ(press(WXK_F5), std::vector<std::string>{"Gestoppt"});

    // The next start uses the saved language.
    frame->_zatvaranje = true;
    frame->Destroy();
    frame = nullptr;
    pump_for(30);
    load_language(load_settings_language());
    frame = new MainFrame();
    pump_for(50);
    EXPECT_EQ(current_lang(), "de");
    EXPECT_EQ(menu_titles(frame->GetMenuBar()).front(), "&Datei");
    EXPECT_EQ(label_text(frame->lbl_file), "Keine Datei geöffnet.");
}

TEST_F(LanguageSwitchTest, WithAFileOpenTheTitleAndMarkersChangeAndTheUndoLabelKeepsItsDescription) {
    fs::path media = make_media(scratch_dir("lang"), "govor.wav", {"sine=frequency=440:duration=2"});
    load_language("en");
    frame->refresh_ui_language();
    testing_support::load_and_wait(frame, media.string());
    pump_until([&] { return frame->duration.has_value(); }, std::chrono::seconds(10));
    frame->_play_pos = 1.0;
    wxCommandEvent ev;
    frame->on_mark_in(ev);  // an undo step described in English
    pump_for(50);
    ASSERT_EQ(item(frame->id_undo), "&Undo: Start marker\tCtrl+Z");
    std::string file_label = label_text(frame->lbl_file);

    choose(2);
    EXPECT_EQ(u8(frame->GetTitle()), "Kelvora 3.0 – govor.wav [Arbeitskopie]");
    ASSERT_TRUE(frame->marker_in.has_value());
    EXPECT_EQ(label_text(frame->lbl_in), fmt("Startmarker: {0}", seconds_to_hms(*frame->marker_in)));
    EXPECT_EQ(label_text(frame->lbl_out), "Endmarker: —");
    EXPECT_EQ(label_text(frame->lbl_duration), fmt("Dauer: {0}", seconds_to_hms(*frame->duration)));
    // The file label keeps the language it was made in.
    EXPECT_EQ(label_text(frame->lbl_file), file_label);
    EXPECT_EQ(item(frame->id_undo), "&Rückgängig: Start marker\tCtrl+Z");
}

TEST_F(LanguageSwitchTest, SerbianNeedsNoCatalogueAndTheSameLanguageIsReloadedAndSaved) {
    load_language("en");
    frame->refresh_ui_language();
    fs::remove_all(prog_dir / "lang");
    auto said = choose(0);
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(said, std::vector<std::string>{"Jezik prikaza promenjen."});
    EXPECT_EQ(saved_language(prog_dir), "sr");
    EXPECT_EQ(u8(frame->GetMenuBar()->GetMenuLabel(0)), "&Datoteka");
    EXPECT_EQ(label_text(frame->lbl_file), "Nije otvorena nijedna datoteka.");

    fs::remove(prog_dir / "settings.ini");
    said = choose(0);
    EXPECT_EQ(preselected, 0);
    EXPECT_EQ(said, std::vector<std::string>{"Jezik prikaza promenjen."});
    EXPECT_EQ(saved_language(prog_dir), "sr");
}

TEST_F(LanguageSwitchTest, CancelChangesNothingAndGivesTheFocusBack) {
    auto said = choose(2, wxID_CANCEL);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(current_lang(), "sr");
    EXPECT_FALSE(fs::exists(prog_dir / "settings.ini"));
    EXPECT_EQ(u8(frame->GetMenuBar()->GetMenuLabel(0)), "&Datoteka");
    EXPECT_EQ(wxWindow::FindFocus(), frame->panel);
}

// A choice that cannot be saved is said with the error sound: the next start
// would come up in the old language otherwise unannounced.
TEST_F(LanguageSwitchTest, AChoiceThatCannotBeSavedIsSaid) {
    fs::create_directories(prog_dir / "settings.ini");  // a folder in the way: writing fails
    auto said = choose(2);
    EXPECT_EQ(said, std::vector<std::string>{
                        "Anzeigesprache geändert, aber die Wahl konnte nicht gespeichert werden: Sie gilt nur bis "
                        "zum Beenden."});
    EXPECT_EQ(current_lang(), "de");
    EXPECT_EQ(menu_titles(frame->GetMenuBar()).front(), "&Datei");
    EXPECT_EQ(std::count(sounds.tones.begin(), sounds.tones.end(), std::make_pair(600, 80)), 0);
    EXPECT_EQ(sounds.alerts, std::vector<bool>{true});
}
