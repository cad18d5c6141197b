// The menus, the accelerator table and the key hook are made from one
// command table; the running window must show exactly the product's menus,
// and the key written in each label must run that item's command.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "app/command_table.hpp"
#include "app/key_dispatch.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {

// Keeps a hand-written list of the product's menus and holds the live menu bar, the command table
// and the key hook against it. For each label the key is parsed out of the text, sent through
// dispatch_key, and the resulting action is traced back to its table row with command_for. Actions
// are compared as text, so that a failure reads well. The menu bar test needs a running frame; the
// other two work on the tables alone, and the last one checks rules against rows in both
// directions.
KeyAction act(KeyCmd cmd, double number = 0.0, std::string target = {}) { return {cmd, number, std::move(target)}; }

// One line per menu entry, top to bottom, menu after menu; "-" is a
// separator. `key` is what the key hook does with the key the label names
// (Pass: the menu shortcut or the accelerator table serves it).
struct Expected {
    const char* menu;
    const char* label;
    // Left out, it is the default action, which the tests treat as Pass: the hook does nothing
    // with that key, or the label names none.
    KeyAction key = {};
};

// The expected side of the comparisons, built once on the first call. Order and spelling both
// count, down to the ampersands, the tab and the two spaces before a bracket. A new menu command
// therefore needs a row here at its exact place, and a new separator needs a "-" row.
const std::vector<Expected>& product_menus() {
    using K = KeyCmd;
    // The form of the label decides who may serve the key. Text after a tab is a real menu
    // shortcut for wxWidgets, while a key in brackets is only text to it, so a bracketed row must
    // name the action the hook runs.
    static const std::vector<Expected> rows = {
        {"&Datoteka", "&Otvori\tCtrl+O"},
        {"&Datoteka", "&Sačuvaj\tCtrl+S"},
        {"&Datoteka", "Sačuvaj &kao…\tCtrl+Shift+S"},
        {"&Datoteka", "-"},
        {"&Datoteka", "Smanji &veličinu fajla\tAlt+Shift+1"},
        {"&Datoteka", "-"},
        {"&Datoteka", "&Zatvori fajl\tCtrl+W", act(K::CloseFile)},
        {"&Datoteka", "-"},
        {"&Datoteka", "Podesi putanju do &FFmpeg-a…"},
        {"&Datoteka", "-"},
        {"&Datoteka", "&Izlaz\tAlt+F4"},
        {"&Uređivanje", "&Poništi\tCtrl+Z"},
        {"&Uređivanje", "&Vrati\tCtrl+Y"},
        {"&Uređivanje", "-"},
        {"&Uređivanje", "Selektuj &sve\tCtrl+Shift+Y", act(K::SelectAll)},
        {"&Uređivanje", "-"},
        {"&Uređivanje", "&Početni marker  [Ctrl+Shift+Q]", act(K::MarkIn)},
        {"&Uređivanje", "Za&vršni marker  [Ctrl+Shift+E]", act(K::MarkOut)},
        {"&Uređivanje", "&Trim (zadrži između markera)\tCtrl+T", act(K::Trim)},
        {"&Uređivanje", "-"},
        {"&Uređivanje", "&Kopiraj selektovano\tCtrl+Shift+C", act(K::KopirajSeg)},
        {"&Uređivanje", "&Iseci selektovano\tCtrl+Shift+X", act(K::IseciSeg)},
        {"&Uređivanje", "&Zalepi selektovano\tCtrl+Shift+V", act(K::ZalepiSeg)},
        {"&Uređivanje", "&Obriši selektovano\tDel", act(K::DeleteSeg)},
        {"&Uređivanje", "-"},
        {"&Uređivanje", "&Idi na vreme\tCtrl+G", act(K::Goto)},
        {"&Uređivanje", "-"},
        {"&Uređivanje", "&Uvećaj označeno  [Alt+Shift+Z]", act(K::Uvecaj)},
        {"&Spajanje", "Zalepi na &početni marker  [Ctrl+Shift+J]", act(K::Spoji, 0, "marker_in")},
        {"&Spajanje", "Zalepi na za&vršni marker  [Ctrl+Shift+H]", act(K::Spoji, 0, "marker_out")},
        {"&Spajanje", "-"},
        {"&Spajanje", "Zalepi na &početak datoteke  [Ctrl+Shift+B]", act(K::Spoji, 0, "pocetak")},
        {"&Spajanje", "Zalepi na &kraj datoteke  [Ctrl+Shift+K]", act(K::Spoji, 0, "kraj")},
        {"&Spajanje", "-"},
        {"&Spajanje", "Spoji više datoteka u jednu  [Ctrl+Shift+D]", act(K::SpojiVise)},
        {"&Ubacivanje", "Dodaj &sliku kao pozadinu  [Ctrl+Shift+I]", act(K::DodajSliku)},
        {"&Ubacivanje", "Dodaj &tekst  [Ctrl+Shift+T]", act(K::DodajTekst)},
        {"&Ubacivanje", "Dodaj &audio podlogu  [Ctrl+Shift+P]", act(K::DodajAudio)},
        {"&Ubacivanje", "Dodaj &titlove  [Ctrl+Shift+F]", act(K::DodajTitl)},
        {"&Greške", "Označi &početak greške  [Ctrl+Shift+N]", act(K::GreskaStart)},
        {"&Greške", "Označi &kraj greške  [Ctrl+Shift+M]", act(K::GreskaEnd)},
        {"&Greške", "-"},
        {"&Greške", "&Lista grešaka\tCtrl+L", act(K::GreskeLista)},
        {"&Greške", "-"},
        {"&Greške", "&Obriši sve greške iz datoteke  [Ctrl+Shift+Del]", act(K::GreskeBrisi)},
        {"&Oznake", "&Dodaj oznaku  [Ctrl+Q]", act(K::DodajOznaku)},
        {"&Oznake", "&Lista oznaka  [Ctrl+Shift+L]", act(K::ListaOznaka)},
        {"&Oznake", "-"},
        {"&Oznake", "&Podeli po oznakama  [Alt+Shift+P]", act(K::PodeliOznake)},
        {"&Oznake", "-"},
        {"&Oznake", "&Obriši sve oznake  [Alt+Shift+M]", act(K::ObrisiOznake)},
        {"&Tišine", "Dodaj &tišinu  [Ctrl+Shift+O]", act(K::DodajTisinu)},
        {"&Tišine", "Uk&loni tišinu  [Ctrl+Shift+G]", act(K::UkloniTisinu)},
        {"&Puštanje", "&Pusti / Pauziraj\tSpace", act(K::PlayPause)},
        {"&Puštanje", "&Zaustavi\tF5", act(K::Stop)},
        {"&Puštanje", "Preslušaj &rez  [Ctrl+P]", act(K::HearCut)},
        {"&Puštanje", "-"},
        {"&Puštanje", "Za&beleži poziciju\tCtrl+F2", act(K::Zabelezi)},
        {"&Puštanje", "&Idi na zabeleženu poziciju\tF2", act(K::IdiPoz)},
        {"&Puštanje", "-"},
        {"&Puštanje", "&Gde je kursor\tF7", act(K::GdeKursor)},
        {"&Puštanje", "Šta je &označeno\tF8", act(K::StaOznaceno)},
        {"&Puštanje", "O &fajlu\tF11", act(K::OFajlu)},
        {"&Puštanje", "&Dnevnik događaja i nazad\tF6", act(K::Dnevnik)},
        {"&Navigacija", "1 sek unazad  [leva strelica]", act(K::Seek, -1)},
        {"&Navigacija", "1 sek unapred  [desna strelica]", act(K::Seek, 1)},
        {"&Navigacija", "-"},
        {"&Navigacija", "5 sek unazad  [Ctrl+leva strelica]", act(K::Seek, -5)},
        {"&Navigacija", "5 sek unapred  [Ctrl+desna strelica]", act(K::Seek, 5)},
        {"&Navigacija", "-"},
        {"&Navigacija", "30 sek unazad  [Ctrl+Shift+leva strelica]", act(K::Seek, -30)},
        {"&Navigacija", "30 sek unapred  [Ctrl+Shift+desna strelica]", act(K::Seek, 30)},
        {"&Navigacija", "-"},
        {"&Navigacija", "60 sek unazad  [Alt+leva strelica]", act(K::Seek, -60)},
        {"&Navigacija", "60 sek unapred  [Alt+desna strelica]", act(K::Seek, 60)},
        {"&Navigacija", "-"},
        {"&Navigacija", "Na početak  [Ctrl+Home]", act(K::GoStart)},
        {"&Navigacija", "Na kraj  [Ctrl+End]", act(K::GoEnd)},
        {"&Navigacija", "-"},
        {"&Navigacija", "0,1 s unazad uz zvuk  [zarez]", act(K::FineStep, -1)},
        {"&Navigacija", "0,1 s unapred uz zvuk  [tačka]", act(K::FineStep, 1)},
        {"&Navigacija", "Jedna slika ili 10 ms unazad  [Shift+zarez]", act(K::SmallStep, -1)},
        {"&Navigacija", "Jedna slika ili 10 ms unapred  [Shift+tačka]", act(K::SmallStep, 1)},
        {"&Navigacija", "-"},
        {"&Navigacija", "Prethodni zvuk posle pauze  [strelica gore]", act(K::SoundJump, -1)},
        {"&Navigacija", "Sledeći zvuk posle pauze  [strelica dole]", act(K::SoundJump, 1)},
        {"&Navigacija", "Prethodna pauza  [Ctrl+strelica gore]", act(K::PauseJump, -1)},
        {"&Navigacija", "Sledeća pauza  [Ctrl+strelica dole]", act(K::PauseJump, 1)},
        {"&Audio efekti", "&Automatski popravi audio\tCtrl+Shift+A", act(K::AutoFix)},
        {"&Audio efekti", "-"},
        {"&Audio efekti", "&Normalizacija\tCtrl+Shift+1", act(K::Normalize)},
        {"&Audio efekti", "&Uklanjanje šuma i echa\tCtrl+Shift+2", act(K::Denoise)},
        {"&Audio efekti", "-"},
        {"&Audio efekti", "&Ukloni klik (declick)\tCtrl+Shift+3", act(K::Boost)},
        {"&Audio efekti", "&Bass boost\tCtrl+Shift+4", act(K::Bassboost)},
        {"&Audio efekti", "&Izjednači glasnoću\tCtrl+Shift+5", act(K::Compress)},
        {"&Audio efekti", "-"},
        {"&Audio efekti", "Ubrzaj &1.25x\tCtrl+Shift+6", act(K::Speed, 1.25)},
        {"&Audio efekti", "Ubrzaj 1.&5x\tCtrl+Shift+7", act(K::Speed, 1.5)},
        {"&Audio efekti", "Ubrzaj &2x\tCtrl+Shift+8", act(K::Speed, 2.0)},
        {"&Audio efekti", "&Normalna brzina\tCtrl+Shift+9", act(K::Speed, 1.0)},
        {"&Audio efekti", "-"},
        {"&Audio efekti", "I&zvuci zvuk\tCtrl+Shift+0", act(K::ExtractAudio)},
        {"&Audio efekti", "-"},
        {"&Audio efekti", "Postepeno &utišaj\tCtrl+Shift+U", act(K::Fadeout)},
        {"&Audio efekti", "Postepeno p&ojačaj\tCtrl+Shift+R", act(K::Fadein)},
        {"&Audio efekti", "-"},
        {"&Audio efekti", "Stereo u &mono\tCtrl+F9", act(K::StereoToMono)},
        {"&Audio efekti", "&Mono u stereo\tCtrl+F10", act(K::MonoToStereo)},
        {"&Audio efekti", "-"},
        {"&Audio efekti", "&Auto-trim tišine na ivicama  [Ctrl+Shift+W]", act(K::AutoTrim)},
        {"&Video efekti", "Auto &osvetljenje i kontrast\tAlt+Shift+2", act(K::Brightness)},
        {"&Video efekti", "Ukloni &crne pruge\tAlt+Shift+3", act(K::CropAuto)},
        {"&Video efekti", "&Stabilizacija slike\tAlt+Shift+7", act(K::Stabilize)},
        {"&Video efekti", "Automatski ispravi &orjentaciju\tAlt+Shift+8", act(K::AutoOrient)},
        {"&Video efekti", "-"},
        {"&Video efekti", "Rotacija &90 stepeni\tAlt+Shift+4", act(K::Rotate, 90)},
        {"&Video efekti", "Rotacija &180 stepeni\tAlt+Shift+5", act(K::Rotate, 180)},
        {"&Video efekti", "Rotacija &270 stepeni\tAlt+Shift+6", act(K::Rotate, 270)},
        {"&Teme", "&Svetla tema"},
        {"&Teme", "&Tamna tema"},
        {"&Teme", "-"},
        {"&Teme", "Izgovaraj vreme kao &sat"},
        {"&Jezik", "&Izaberi jezik prikaza\tCtrl+F3", act(K::IzaberiJezik)},
        {"Po&moć", "&Tekstualna pomoć\tF1", act(K::Help)},
        {"Po&moć", "&Web pomoć\tCtrl+F1", act(K::HelpWeb)},
    };
    return rows;
}

// A label's key in the form dispatch_key takes it: a key code and three modifiers.
struct LabelKey {
    int code = -1;  // -1: a key the hook never sees (Alt+F4)
    bool ctrl = false, shift = false, alt = false;
    bool menu_shortcut = false;  // after a tab: the menu serves it too
};

// An empty string gives an empty vector, and a separator at the very end adds no empty part. The
// caller below takes the last part unchecked, so a label must have some text after its tab or
// inside its brackets.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

// The key a label names, after its tab or between its brackets.
std::optional<LabelKey> key_of_label(const std::string& label) {
    LabelKey k;
    std::string text;
    // The tab is looked for first, so a label with both forms would be read by its tab.
    // "&Izlaz\tAlt+F4" gives "Alt+F4".
    if (size_t tab = label.find('\t'); tab != std::string::npos) {
        text = label.substr(tab + 1);
        k.menu_shortcut = true;
    } else if (size_t open = label.find("  ["); open != std::string::npos) {
        // Skips the two spaces and the opening bracket, and drops the closing one, which must be
        // the label's last character. In "Dodaj &tekst  [Ctrl+Shift+T]" the match is at 12 and the
        // size is 28, so 28 - 12 - 4 = 12 characters are taken from 15: "Ctrl+Shift+T".
        text = label.substr(open + 3, label.size() - open - 4);
    } else {
        // Labels such as "&Svetla tema" name no key; their commands run from the menu alone.
        return std::nullopt;
    }
    auto parts = split(text, '+');
    // The last part is the key and those before it are modifiers: "Ctrl+Shift+Q" gives Q with ctrl
    // and shift set. Since plus is the separator, no label can name the plus key itself.
    std::string rest = parts.back();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "Ctrl") k.ctrl = true;
        else if (parts[i] == "Shift") k.shift = true;
        else if (parts[i] == "Alt") k.alt = true;
        else ADD_FAILURE() << "modifier " << parts[i] << " in " << label;
    }
    // The names are spelled as the Serbian labels spell them, so a new key word in a label needs
    // an entry here. F4 maps to -1 because Alt+F4 is not sent through the hook.
    static const std::map<std::string, int> named = {
        {"Space", keys::SPACE},       {"Del", keys::DELETE_KEY},    {"leva strelica", keys::LEFT},
        {"desna strelica", keys::RIGHT}, {"Home", keys::HOME},      {"End", keys::END},
        {"strelica gore", keys::UP},  {"strelica dole", keys::DOWN}, {"zarez", keys::COMMA},
        {"tačka", keys::PERIOD},      {"F1", keys::F1},             {"F2", keys::F2},
        {"F3", keys::F3},             {"F4", -1},                   {"F5", keys::F5},
        {"F6", keys::F6},             {"F7", keys::F7},             {"F8", keys::F8},
        {"F9", keys::F9},             {"F10", keys::F10},           {"F11", keys::F11},
    };
    // A single capital letter or digit is its own key code: "T" becomes 'T'. The casts matter
    // because std::isupper and std::isdigit are undefined for negative char values, which bytes of
    // UTF-8 text can be.
    if (rest.size() == 1 && (std::isupper(static_cast<unsigned char>(rest[0])) ||
                             std::isdigit(static_cast<unsigned char>(rest[0])))) {
        k.code = rest[0];
    } else if (auto it = named.find(rest); it != named.end()) {
        k.code = it->second;
    } else {
        // The code stays at -1 here, the same value as for F4, so without this failure a misspelt
        // key would pass for one the hook never sees.
        ADD_FAILURE() << "key " << rest << " in " << label;
    }
    return k;
}

// Turns an action into text for comparison, for failure messages and for the keys of a set.
// std::to_string writes six decimals, so speed 1.25 appears as 1.250000 and a seek of -5 as
// -5.000000; numbers that differ only beyond the sixth decimal would look equal.
std::string describe(const KeyAction& a) {
    return std::string(key_cmd_name(a.cmd)) + " " + std::to_string(a.number) + " " + a.target;
}

using CommandTableTest = FrameTest;

}  // namespace

// The running window's menu bar, entry by entry, is the product's.
TEST_F(CommandTableTest, TheMenusAreTheProductsEntryByEntry) {
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // Pairs of menu title and entry, so that an entry under the wrong menu fails as surely as one
    // in the wrong place.
    std::vector<std::pair<std::string, std::string>> have, want;
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        const std::string title = u8(bar->GetMenuLabel(m));
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
            have.emplace_back(title, item->IsSeparator() ? "-" : u8(item->GetItemLabel()));
    }
    for (const auto& e : product_menus()) want.emplace_back(e.menu, e.label);
    // Comparing whole vectors also catches missing, extra and reordered entries, separators
    // included.
    EXPECT_EQ(have, want);

    // Each item is the row of the table that names it, and remembers its
    // label for a language switch.
    for (const auto& row : command_table()) {
        // row.id points to a member of MainFrame; the id itself is read from this frame. Zero
        // would mean that the row never got a menu item, and the lookup below would be pointless.
        const int id = frame->*(row.id);
        ASSERT_NE(id, 0) << row.label;
        wxMenuItem* item = bar->FindItem(id);
        ASSERT_NE(item, nullptr) << row.label;
        EXPECT_EQ(u8(item->GetItemLabel()), row.label);
        EXPECT_EQ(frame->_menu_item_originals.at(id), row.label);
        // Only some rows name a frame member that holds their item; where one is named, it must be
        // the very item found in the bar.
        if (row.item) EXPECT_EQ(frame->*(row.item), item) << row.label;
    }
    // The loop has found each row's id in the map, so equal sizes mean that no other entry is
    // there. Two rows sharing an id would also show here, as the map would come out smaller than
    // the table.
    EXPECT_EQ(frame->_menu_item_originals.size(), command_table().size());
}

// The key each label names runs that item's command from the key hook, or
// is left to the item's menu shortcut or the accelerator table.
TEST(CommandTable, TheKeyOfEveryLabelRunsItsCommand) {
    // Holds pointers because the row is compared by address with what command_for returns. If two
    // rows had the same label, only the later one would stay in the map.
    std::map<std::string, const CommandRow*> by_label;
    for (const auto& row : command_table()) by_label[row.label] = &row;
    for (const auto& e : product_menus()) {
        // The label is a plain char pointer; without the std::string the comparison would be
        // between addresses, not text.
        if (std::string(e.label) == "-") continue;
        SCOPED_TRACE(e.label);
        ASSERT_TRUE(by_label.count(e.label));
        const CommandRow& row = *by_label.at(e.label);
        // First the table's own entry is checked against the list; further down, what the hook
        // really does with the key. Both are needed, since a row could declare the right action
        // while the rules send its key elsewhere.
        EXPECT_EQ(describe(row.hook), describe(e.key));

        auto key = key_of_label(e.label);
        if (!key) {
            // The list must agree that there is no key: an action given for a label without one is
            // an error in the row above.
            EXPECT_EQ(e.key.cmd, KeyCmd::Pass) << "a command without a key runs from its menu only";
            continue;
        }
        // A negative code is not sent to the hook; the empty action stands in for it. Otherwise
        // the label's key goes in as if pressed: "Ctrl+G" becomes 'G' with ctrl alone.
        KeyAction got = key->code < 0 ? KeyAction{} : dispatch_key(key->code, key->ctrl, key->shift, key->alt);
        EXPECT_EQ(describe(got), describe(e.key));
        if (got.cmd == KeyCmd::Pass) {
            // The hook lets this key through, so something else has to serve it. A bracketed label
            // gives the menu no shortcut, so Pass is accepted only for a label with a tab.
            EXPECT_TRUE(key->menu_shortcut) << "nothing would run it";
        } else {
            // Compared by address: another row with the same text or action would not do.
            EXPECT_EQ(command_for(got), &row) << "the hook runs another row";
        }
        // An accelerator entry holds the label's own key (and, for a digit
        // with Shift, the character GTK may report instead).
        if (!row.accel.empty())
            EXPECT_EQ(row.accel.front(), (AccelKey{key->ctrl, key->shift, key->alt, key->code}));
        // Every key the hook leaves to the menus that GTK would not match by
        // its label needs the accelerator table: a Shift+digit.
        if (got.cmd == KeyCmd::Pass && key->shift && key->code >= '0' && key->code <= '9')
            EXPECT_GE(row.accel.size(), 2u) << "GTK reports Shift with a digit by its shifted character";
    }
}

// Every action a rule of the hook produces is the command of one row, and
// every row the hook runs is reached by a rule.
TEST(CommandTable, EveryRuleRunsOneRowAndEveryRowHasItsRule) {
    // Filled from the rules in the first loop and read by the second, so the loops must run in
    // this order.
    std::set<std::string> reached;
    for (const auto& rule : key_rules()) {
        // These two outcomes run no command, so no row is expected for them.
        if (rule.action.cmd == KeyCmd::Pass || rule.action.cmd == KeyCmd::Swallow) continue;
        int rows = 0;
        // Each comparison adds 0 or 1. A sum of 0 means a key whose action has no command, and 2
        // or more means that the action does not tell which row to run. Several rules may still
        // share one action, as the count is of rows.
        for (const auto& row : command_table()) rows += row.hook == rule.action;
        EXPECT_EQ(rows, 1) << describe(rule.action);
        reached.insert(describe(rule.action));
    }
    for (const auto& row : command_table()) {
        // Rows the hook leaves alone have no rule to look for; their keys, if they have any, are
        // served by the menu or the accelerator table.
        if (row.hook.cmd == KeyCmd::Pass) continue;
        EXPECT_TRUE(reached.count(describe(row.hook))) << row.label;
        // The two sides are booleans, so the inequality holds only when exactly one handler is
        // set; both or neither fails.
        EXPECT_TRUE((row.on != nullptr) != (row.run != nullptr)) << row.label << ": one handler";
    }
    // Each identifier field belongs to one row.
    std::vector<int MainFrame::*> ids;
    // Returns true only the first time it is given a field, and remembers the field either way. A
    // vector with a linear search is used because pointers to members can be compared for equality
    // but have no order for a std::set.
    auto once = [&](int MainFrame::*field) {
        bool fresh = std::find(ids.begin(), ids.end(), field) == ids.end();
        ids.push_back(field);
        return fresh;
    };
    for (const auto& row : command_table()) {
        EXPECT_TRUE(once(row.id)) << row.label;
        // The accelerator's field is optional, but goes into the same list as the menu ids. A
        // field used as id in one row and as accel_id in another is therefore caught too,
        // whichever comes first.
        if (row.accel_id) EXPECT_TRUE(once(row.accel_id)) << row.label;
    }
}
