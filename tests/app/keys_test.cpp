// Real key presses reach each command exactly once, whichever of the key
// hook, the accelerator table or a menu shortcut serves them.
#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/accessibility.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The observer is a plain function with no object behind it, so this function-local list is what
// links it to the fixture. The list outlives every test, which is why its users clear it before
// they listen.
std::vector<std::string>& spoken() {
    static std::vector<std::string> list;
    return list;
}
// Entries are appended and repeats are kept, so a command that runs twice leaves two equal entries
// instead of one.
void observe(const std::string& text) { spoken().push_back(text); }

// Stands in for the user at a text entry dialog. It works only inside wxTEST_DIALOG, which hands
// the modal dialog to OnInvoked and fails the test if that dialog does not appear.
class ExpectGotoText : public wxExpectModalBase<wxTextEntryDialog> {
public:
    explicit ExpectGotoText(const std::string& text) : m_text(text) {}

protected:
    // The returned id becomes the result of ShowModal, so the text has to be in the dialog before
    // this returns.
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        dlg->SetValue(wxs(m_text));
        return wxID_OK;
    }

private:
    std::string m_text;
};

class KeysTest : public FrameTest {
protected:
    // The base fixture runs first because focus() needs its frame. The observer is installed
    // before focus(), and whatever is spoken up to then is dropped by the clear in press().
    void SetUp() override {
        FrameTest::SetUp();
        // Child processes inherit the environment, so a player started later gets SDL's dummy
        // driver and needs no sound device. The last argument replaces a value that is already
        // set.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::set_speech_observer(&observe);
        focus();
    }
    // The observer is detached first so that nothing said during shutdown is recorded. A test that
    // has closed the window sets frame to nullptr, hence the check before the player is stopped.
    void TearDown() override {
        platform::set_speech_observer(nullptr);
        if (frame) frame->_stop_ffplay();
        FrameTest::TearDown();
    }
    // Under Xvfb there is no window manager: hand the keyboard over.
    void focus() {
        GtkWidget* widget = GTK_WIDGET(frame->GetHandle());
        gtk_window_present(GTK_WINDOW(widget));
        // A GTK widget has no GdkWindow until it is realized, so the pointer can be null here.
        if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_focus(gw, GDK_CURRENT_TIME);
        frame->panel->SetFocus();
        // Focus changes arrive as events. Without this pause the next simulated key could be sent
        // before the panel has the keyboard.
        pump_for(150);
    }
    // Presses a key and returns everything spoken because of it.
    std::vector<std::string> press(int key, int mods = wxMOD_NONE) {
        // Clearing comes before the key, so the result holds only what was said since this press.
        // A command that runs twice yields two entries and fails a comparison with a one-element
        // Said. A silent key costs the full wait below, about 1.65 s.
        spoken().clear();
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        // Until the command has spoken (or clearly will not), then a little
        // longer so that a second run of it would be heard too.
        pump_until([] { return !spoken().empty(); }, std::chrono::milliseconds(1500));
        pump_for(150);
        // Returns a copy, so an earlier result stays valid when the next press clears the list.
        return spoken();
    }
    using Said = std::vector<std::string>;
};

}  // namespace

// One long session on a 100 s file. Every stage starts from the position and state left by the one
// before, so steps cannot be moved or removed without recalculating those after them.
TEST_F(KeysTest, EveryKeyOfOpeningPlaybackAndNavigationRunsOnce) {
    fs::path media = make_media(scratch_dir("keys"), "keys.wav", {"sine=frequency=440:duration=100"});

    // Ctrl+O: the menu shortcut (the hook passes it on).
    Said said;
    // The key is pressed inside the macro, so the file dialog it opens is answered while press()
    // is still waiting for speech. The 100 s of the file are spoken as 1 min 40 s.
    wxTEST_DIALOG(said = press('O', wxMOD_CONTROL), ExpectFileDialog(wxs(media.string())));
    EXPECT_EQ(said, Said{"Datoteka učitana: keys.wav. Trajanje 1 min 40 s."});
    // Stops the test here on failure, since every later step needs the open file.
    ASSERT_EQ(frame->original_path, media.string());
    focus();

    // Each row gives the absolute position after its key, so rows build on each other: 0 + 1 = 1,
    // + 5 = 6, + 30 = 36, + 60 = 96. On the way back, Alt+Left from 54 would give -6 and must stop
    // at 0.
    struct Step {
        int key;
        int mods;
        const char* said;  // nullptr: nothing at all
        double pos;
    } steps[] = {
        {WXK_RIGHT, wxMOD_NONE, "1 s", 1},
        {WXK_RIGHT, wxMOD_CONTROL, "6 s", 6},
        {WXK_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT, "36 s", 36},
        {WXK_RIGHT, wxMOD_ALT, "1 min 36 s", 96},
        {WXK_LEFT, wxMOD_NONE, "1 min 35 s", 95},
        {WXK_LEFT, wxMOD_SHIFT, "1 min 34 s", 94},
        {WXK_LEFT, wxMOD_CONTROL, "1 min 29 s", 89},
        {WXK_LEFT, wxMOD_CONTROL | wxMOD_ALT, "1 min 24 s", 84},
        {WXK_LEFT, wxMOD_CONTROL | wxMOD_SHIFT, "54 s", 54},
        {WXK_LEFT, wxMOD_ALT, "0 s", 0},
        {WXK_END, wxMOD_CONTROL, "Skok na kraj. Pozicija: 1 min 40 s", 100},
        {WXK_HOME, wxMOD_NONE, nullptr, 100},
        {WXK_END, wxMOD_NONE, nullptr, 100},
        {WXK_F3, wxMOD_NONE, nullptr, 100},
        {WXK_HOME, wxMOD_CONTROL, "Skok na početak. Pozicija: 0 s", 0},
        {WXK_F2, wxMOD_NONE, "Nema zabeležene pozicije. Koristite Ctrl+F2 da zabeleži.", 0},
    };
    for (const auto& s : steps) {
        Said said_now = press(s.key, s.mods);
        // Names the failing row by key code and modifiers, since all rows share the same two
        // checks.
        SCOPED_TRACE(std::to_string(s.key) + " mods " + std::to_string(s.mods));
        // The null case is handled separately because a std::string must not be built from a null
        // pointer. An empty Said demands complete silence.
        EXPECT_EQ(said_now, s.said ? Said{s.said} : Said{});
        EXPECT_NEAR(frame->_play_pos, s.pos, 0.01);
    }

    // Ctrl+G: the hook opens the go-to dialog once.
    wxTEST_DIALOG(said = press('G', wxMOD_CONTROL), ExpectGotoText("1:20"));
    // The typed "1:20" is read as minutes and seconds, so the cursor lands on 80 s.
    EXPECT_EQ(said, Said{"Preskočeno na 1 min 20 s."});
    focus();
    EXPECT_EQ(press(WXK_F2, wxMOD_CONTROL), Said{"Pozicija zabeležena: 1 min 20 s"});
    // Moves away to 0 first, so that F2 has to use the stored 80 s and cannot pass by staying
    // where it is.
    press(WXK_HOME, wxMOD_CONTROL);
    EXPECT_EQ(press(WXK_F2), Said{"Povratak na zabeleženu poziciju: 1 min 20 s."});

    // Space plays and pauses (also with a modifier held); F5 stops.
    EXPECT_EQ(press(WXK_SPACE), Said{"Reprodukcija"});
    EXPECT_TRUE(frame->_playing);
    // Playback has been moving since 80 s while press() waited, so the exact second of the pause
    // is not known. The prefix checked below accepts 1 min 20 s up to 1 min 29 s.
    said = press(WXK_SPACE, wxMOD_SHIFT);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with("Pauzirano na 1 min 2")) << said[0];
    EXPECT_EQ(press(WXK_SPACE, wxMOD_CONTROL), Said{"Reprodukcija"});
    EXPECT_EQ(press(WXK_F5), Said{"Zaustavljeno"});
    EXPECT_FALSE(frame->_playing);
    // Stopping returns the cursor to the start, unlike pausing, which keeps the place.
    EXPECT_EQ(frame->_play_pos, 0.0);

    // Ctrl+W closes without a word (the status line is emptied).
    unsigned long gen = frame->_generacija;
    EXPECT_EQ(press('W', wxMOD_CONTROL), Said{});
    EXPECT_EQ(frame->_generacija, gen + 1);  // closed once
    EXPECT_TRUE(frame->filepath.empty());
    EXPECT_EQ(label_text(frame->lbl_file), "Nije otvorena nijedna datoteka.");

    // Alt+F4: the menu item asks the window to close.
    press(WXK_F4, wxMOD_ALT);
    // The window may already be deleted, so its address is only looked up in the list of top-level
    // windows and never dereferenced.
    EXPECT_TRUE(pump_until([&] { return wxTopLevelWindows.Find(frame) == nullptr; }, std::chrono::seconds(5)));
    // Keeps TearDown from touching the closed window.
    frame = nullptr;
}

// A file is loaded first, so that a key wrongly taken for Ctrl+W would have something to close.
TEST_F(KeysTest, KeysWithoutAHandlerHereChangeNothing) {
    fs::path media = make_media(scratch_dir("keys2"), "k.wav", {"sine=frequency=440:duration=10"});
    testing_support::load_and_wait(frame, media.string());
    focus();
    // Alt+Shift+9 is for nobody; Ctrl+Alt+W is not Ctrl+W.
    EXPECT_EQ(press('9', wxMOD_ALT | wxMOD_SHIFT), Said{});
    EXPECT_EQ(press('W', wxMOD_CONTROL | wxMOD_ALT), Said{});
    EXPECT_EQ(frame->original_path, media.string());
    // Ctrl+Alt+G still goes to a time.
    Said said;
    wxTEST_DIALOG(said = press('G', wxMOD_CONTROL | wxMOD_ALT), ExpectGotoText("5"));
    // A bare number counts as seconds.
    EXPECT_EQ(said, Said{"Preskočeno na 5 s."});
}

// The listener asks: where the cursor is (also while playing), what is
// selected, which file is open and whether it is saved.
TEST_F(KeysTest, WhereAmIKeysAnswerWithoutChangingAnything) {
    EXPECT_EQ(press(WXK_F7), Said{"Nema otvorene datoteke."});
    fs::path media = make_media(scratch_dir("gde"), "gde.wav", {"sine=frequency=440:duration=100"});
    testing_support::load_and_wait(frame, media.string());
    focus();
    EXPECT_EQ(press(WXK_F8), Said{"Ništa nije označeno."});
    EXPECT_EQ(press(WXK_F11), Said{"gde.wav, trajanje 1 min 40 s. Sve je sačuvano."});
    // The markers are set directly on the frame, without the commands that normally place them, so
    // nothing is spoken except the answer to F8. One marker alone is not a selection.
    frame->marker_in = 5.0;
    EXPECT_EQ(press(WXK_F8), Said{"Nema ispravne selekcije. Početni marker: 5 s, završni marker: nije postavljen."});
    frame->marker_out = 65.0;
    // The length is the difference of the markers: 65 - 5 = 60 s, spoken as 1 min.
    EXPECT_EQ(press(WXK_F8), Said{"Označeno od 5 s do 1 min 5 s, dužina 1 min."});
    frame->modified = true;
    EXPECT_EQ(press(WXK_F11), Said{"gde.wav, trajanje 1 min 40 s. Ima nesačuvanih izmena."});

    // While playing, the position follows the clock.
    frame->_play_pos = 10.0;
    press(WXK_SPACE);
    ASSERT_TRUE(frame->_playing);
    // The clock starts at 10 s and about 2.2 s pass here, on top of the pause inside press().
    // Hence 12 s is expected, and 11 s is accepted for a slower start.
    pump_for(2200);
    Said said = press(WXK_F7);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0] == "Pozicija: 12 s" || said[0] == "Pozicija: 11 s") << said[0];
    EXPECT_TRUE(frame->_playing) << "asking does not stop playback";
    EXPECT_EQ(*frame->marker_in, 5.0);
}

// The menus carry the commands with their keys, in order; each item runs its
// command once.
TEST_F(KeysTest, MenusOfOpeningPlaybackAndNavigation) {
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> titles;
    // The titles are collected in the order of this container, and labels_of later uses an index
    // into them as a menu position. Both must therefore run in the same order from 0.
    for (const auto& [pos, original] : frame->_submenu_originals) {
        EXPECT_EQ(u8(bar->GetMenuLabel(pos)), original);
        titles.push_back(original);
    }
    // A title that is not found gives titles.size(). The chain of comparisons ends with a check
    // against that size, so a missing menu fails as surely as a misplaced one.
    auto at = [&](const std::string& title) { return std::find(titles.begin(), titles.end(), title) - titles.begin(); };
    EXPECT_LT(at("&Datoteka"), at("&Uređivanje"));
    EXPECT_LT(at("&Uređivanje"), at("&Puštanje"));
    EXPECT_LT(at("&Puštanje"), at("&Navigacija"));
    EXPECT_LT(at("&Navigacija"), at("&Teme"));
    EXPECT_LT(at("&Teme"), static_cast<long>(titles.size()));

    // Returns the item labels of one menu without its separators, and checks on the way that each
    // label equals the original stored under the item's id. The at() lookup throws if an id was
    // not registered.
    auto labels_of = [&](const std::string& title) {
        std::vector<std::string> out;
        wxMenu* menu = bar->GetMenu(at(title));
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            EXPECT_EQ(frame->_menu_item_originals.at(item->GetId()), u8(item->GetItemLabel()));
            out.push_back(u8(item->GetItemLabel()));
        }
        return out;
    };
    // Checks for a subsequence: other items may stand between the wanted ones. With have {a, x, b}
    // and want {a, b}, i goes 1, 1, 2 and the result is true.
    auto in_order = [](const std::vector<std::string>& have, const std::vector<std::string>& want) {
        size_t i = 0;
        for (const auto& h : have)
            if (i < want.size() && h == want[i]) ++i;
        return i == want.size();
    };
    EXPECT_TRUE(in_order(labels_of("&Datoteka"), {"&Otvori\tCtrl+O", "&Zatvori fajl\tCtrl+W",
                                                  "Podesi putanju do &FFmpeg-a…", "&Izlaz\tAlt+F4"}));
    EXPECT_TRUE(in_order(labels_of("&Uređivanje"), {"&Idi na vreme\tCtrl+G"}));
    // Compared as a whole, so an added, missing or moved item fails here, unlike in the two menus
    // above.
    EXPECT_EQ(labels_of("&Puštanje"),
              (std::vector<std::string>{"&Pusti / Pauziraj\tSpace", "&Zaustavi\tF5", "Preslušaj &rez  [Ctrl+P]",
                                        "Za&beleži poziciju\tCtrl+F2",
                                        "&Idi na zabeleženu poziciju\tF2", "&Gde je kursor\tF7",
                                        "Šta je &označeno\tF8", "O &fajlu\tF11", "&Dnevnik događaja i nazad\tF6"}));
    EXPECT_EQ(labels_of("&Navigacija"),
              (std::vector<std::string>{
                  "1 sek unazad  [leva strelica]", "1 sek unapred  [desna strelica]",
                  "5 sek unazad  [Ctrl+leva strelica]", "5 sek unapred  [Ctrl+desna strelica]",
                  "30 sek unazad  [Ctrl+Shift+leva strelica]", "30 sek unapred  [Ctrl+Shift+desna strelica]",
                  "60 sek unazad  [Alt+leva strelica]", "60 sek unapred  [Alt+desna strelica]",
                  "Na početak  [Ctrl+Home]", "Na kraj  [Ctrl+End]", "0,1 s unazad uz zvuk  [zarez]",
                  "0,1 s unapred uz zvuk  [tačka]", "Jedna slika ili 10 ms unazad  [Shift+zarez]",
                  "Jedna slika ili 10 ms unapred  [Shift+tačka]", "Prethodni zvuk posle pauze  [strelica gore]",
                  "Sledeći zvuk posle pauze  [strelica dole]", "Prethodna pauza  [Ctrl+strelica gore]",
                  "Sledeća pauza  [Ctrl+strelica dole]"}));

    // A menu item runs its command once.
    fs::path media = make_media(scratch_dir("menus"), "m.wav", {"sine=frequency=440:duration=100"});
    testing_support::load_and_wait(frame, media.string());
    // Sends the menu event straight to the frame, with no key involved. ProcessEvent returns after
    // the handler has run, so the speech is read without waiting.
    auto run = [&](int id) {
        spoken().clear();
        wxCommandEvent ev(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(ev);
        return spoken();
    };
    // Starts from 0 in the freshly loaded file: 0 + 30 = 30, then 30 - 5 = 25.
    EXPECT_EQ(run(frame->id_fwd30), Said{"30 s"});
    EXPECT_EQ(run(frame->id_back5), Said{"25 s"});
    EXPECT_EQ(run(frame->id_go_end), Said{"Skok na kraj. Pozicija: 1 min 40 s"});
    EXPECT_EQ(run(frame->id_go_start), Said{"Skok na početak. Pozicija: 0 s"});
    EXPECT_EQ(run(frame->id_stop), Said{"Zaustavljeno"});
    EXPECT_EQ(run(frame->id_zabelezi), Said{"Pozicija zabeležena: 0 s"});
    // The three rotation placeholders of the accelerator table run nothing.
    EXPECT_EQ(run(frame->id_accel_rot90), Said{});
}
