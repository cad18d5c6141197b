// The guide names the key of every command; a key named there must be the
// key that really runs the command, in every language of the guide.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <sstream>

#include "app/key_dispatch.hpp"
#include "app/main_frame.hpp"
#include "help/help_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/ini.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {

struct Key {
    int code = -1;  // a keys:: code, a letter or digit; -1 for keys the hook never sees (F4)
    bool ctrl = false, shift = false, alt = false;
    std::string shown;
    bool operator==(const Key& o) const {
        return code == o.code && ctrl == o.ctrl && shift == o.shift && alt == o.alt && shown == o.shown;
    }
};

// How each language names the keys of the guide.
struct KeyWords {
    std::string ctrl, shift, alt, space, del, left, right, home, end, up, down, comma, period;
};
const std::map<std::string, KeyWords> kWords = {
    {"sr", {"Ctrl", "Shift", "Alt", "Razmak", "Delete", "leva strelica", "desna strelica", "Home", "End",
            "strelica gore", "strelica dole", "zarez", "tačka"}},
    {"en", {"Ctrl", "Shift", "Alt", "Space", "Delete", "left arrow", "right arrow", "Home", "End", "up arrow",
            "down arrow", "comma", "period"}},
    {"de", {"Strg", "Umschalt", "Alt", "Leertaste", "Entf", "Pfeil links", "Pfeil rechts", "Pos1", "Ende",
            "Pfeil oben", "Pfeil unten", "Komma", "Punkt"}},
};

int function_key(int n) {
    switch (n) {
        case 1: return keys::F1;
        case 2: return keys::F2;
        case 3: return keys::F3;
        case 5: return keys::F5;
        case 6: return keys::F6;
        case 7: return keys::F7;
        case 8: return keys::F8;
        case 9: return keys::F9;
        case 10: return keys::F10;
        case 11: return keys::F11;
        default: return -1;
    }
}

// A key as a list of words (modifiers first); nullopt when the words are
// not a key of this language.
std::optional<Key> parse_key(std::vector<std::string> words, const KeyWords& w) {
    Key k;
    size_t i = 0;
    for (; i < words.size(); ++i) {
        if (words[i] == w.ctrl) k.ctrl = true;
        else if (words[i] == w.shift) k.shift = true;
        else if (words[i] == w.alt) k.alt = true;
        else break;
    }
    std::string rest;
    for (size_t j = i; j < words.size(); ++j) rest += (j > i ? " " : "") + words[j];
    static const std::regex fkey("F([0-9]+)");
    std::smatch m;
    if (rest.size() == 1 && (std::isupper(static_cast<unsigned char>(rest[0])) || std::isdigit(static_cast<unsigned char>(rest[0])))) {
        k.code = rest[0];
    } else if (std::regex_match(rest, m, fkey)) {
        k.code = function_key(std::stoi(m[1]));
        k.shown = rest;
    } else if (rest == w.space) k.code = keys::SPACE;
    else if (rest == w.del) k.code = keys::DELETE_KEY;
    else if (rest == w.left) k.code = keys::LEFT;
    else if (rest == w.right) k.code = keys::RIGHT;
    else if (rest == w.home) k.code = keys::HOME;
    else if (rest == w.end) k.code = keys::END;
    else if (rest == w.up) k.code = keys::UP;
    else if (rest == w.down) k.code = keys::DOWN;
    else if (rest == w.comma) k.code = keys::COMMA;
    else if (rest == w.period) k.code = keys::PERIOD;
    else return std::nullopt;
    return k;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

struct CommandLine {
    std::string name;
    Key key;
};

// The command lines ("name: keys.") of the menu sections, in order.
std::vector<CommandLine> command_lines(const std::string& guide, const std::string& lang) {
    const KeyWords& w = kWords.at(lang);
    std::vector<CommandLine> out;
    static const std::regex line_re("^(.+): ([^:]+)\\.$");
    bool in_menus = false;
    for (const auto& line : split(guide, '\n')) {
        if (line == t("Kako se koristi Kelvora")) in_menus = true;
        if (line == t("Korisni saveti")) in_menus = false;
        std::smatch m;
        if (!in_menus || !std::regex_match(line, m, line_re)) continue;
        if (auto key = parse_key(split(m[2], ' '), w)) out.push_back({m[1], *key});
    }
    return out;
}

// The key written in a menu label: after the tab, or between the brackets.
std::optional<Key> label_key(const std::string& label, bool* menu_shortcut) {
    std::string text;
    size_t tab = label.find('\t');
    size_t open = label.find("  [");
    if (tab != std::string::npos) {
        text = label.substr(tab + 1);
        *menu_shortcut = true;
    } else if (open != std::string::npos) {
        text = label.substr(open + 3, label.size() - open - 4);
        *menu_shortcut = false;
    } else {
        return std::nullopt;
    }
    std::vector<std::string> words;
    for (auto& part : split(text, '+')) {
        if (part == "Del") part = "Delete";
        if (part == "Space") part = "Razmak";
        words.push_back(part);
    }
    // "Ctrl+leva strelica": a key name may hold a blank.
    return parse_key(words, kWords.at("sr"));
}

struct Expected {
    int MainFrame::*id;
    KeyAction action;  // Pass: the menu shortcut serves the key
};

KeyAction act(KeyCmd cmd, double number = 0.0, std::string target = {}) { return {cmd, number, std::move(target)}; }

const std::map<std::string, Expected>& expected() {
    using F = MainFrame;
    static const std::map<std::string, Expected> table = {
        {"Otvori datoteku", {&F::id_open, act(KeyCmd::Pass)}},
        {"Sačuvaj", {&F::id_save, act(KeyCmd::Pass)}},
        {"Sačuvaj kao", {&F::id_saveas, act(KeyCmd::Pass)}},
        {"Smanji veličinu fajla", {&F::id_shrink_file, act(KeyCmd::Pass)}},
        {"Zatvori fajl", {&F::id_close, act(KeyCmd::CloseFile)}},
        {"Izlaz", {&F::id_exit, act(KeyCmd::Pass)}},
        {"Početni marker", {&F::id_mark_in, act(KeyCmd::MarkIn)}},
        {"Završni marker", {&F::id_mark_out, act(KeyCmd::MarkOut)}},
        {"Trim", {&F::id_trim, act(KeyCmd::Trim)}},
        {"Selektuj sve", {&F::id_selall, act(KeyCmd::SelectAll)}},
        {"Obriši selektovano", {&F::id_delete, act(KeyCmd::DeleteSeg)}},
        {"Kopiraj selektovano", {&F::id_kopiraj, act(KeyCmd::KopirajSeg)}},
        {"Iseci selektovano", {&F::id_iseci, act(KeyCmd::IseciSeg)}},
        {"Zalepi selektovano", {&F::id_zalepi, act(KeyCmd::ZalepiSeg)}},
        {"Poništi", {&F::id_undo, act(KeyCmd::Pass)}},
        {"Vrati", {&F::id_redo, act(KeyCmd::Pass)}},
        {"Uvećaj označeno", {&F::id_uvecaj, act(KeyCmd::Uvecaj)}},
        {"Zalepi na početni marker", {&F::id_spoji_marker_in, act(KeyCmd::Spoji, 0, "marker_in")}},
        {"Zalepi na završni marker", {&F::id_spoji_marker_out, act(KeyCmd::Spoji, 0, "marker_out")}},
        {"Zalepi na početak datoteke", {&F::id_spoji_pocetak, act(KeyCmd::Spoji, 0, "pocetak")}},
        {"Zalepi na kraj datoteke", {&F::id_spoji_kraj, act(KeyCmd::Spoji, 0, "kraj")}},
        {"Spoji više datoteka u jednu", {&F::id_spoji_vise, act(KeyCmd::SpojiVise)}},
        {"Dodaj sliku kao pozadinu", {&F::id_dodaj_sliku, act(KeyCmd::DodajSliku)}},
        {"Dodaj tekst", {&F::id_dodaj_tekst, act(KeyCmd::DodajTekst)}},
        {"Dodaj audio podlogu", {&F::id_dodaj_audio, act(KeyCmd::DodajAudio)}},
        {"Dodaj titlove", {&F::id_dodaj_titl, act(KeyCmd::DodajTitl)}},
        {"Označi početak greške", {&F::id_greska_start, act(KeyCmd::GreskaStart)}},
        {"Označi kraj greške", {&F::id_greska_end, act(KeyCmd::GreskaEnd)}},
        {"Lista grešaka", {&F::id_greske_lista, act(KeyCmd::GreskeLista)}},
        {"Obriši sve greške iz datoteke", {&F::id_greske_brisi, act(KeyCmd::GreskeBrisi)}},
        {"Dodaj oznaku", {&F::id_dodaj_oznaku, act(KeyCmd::DodajOznaku)}},
        {"Lista oznaka", {&F::id_lista_oznaka, act(KeyCmd::ListaOznaka)}},
        {"Podeli po oznakama", {&F::id_podeli_oznake, act(KeyCmd::PodeliOznake)}},
        {"Obriši sve oznake", {&F::id_obrisi_oznake, act(KeyCmd::ObrisiOznake)}},
        {"Dodaj tišinu", {&F::id_dodaj_tisinu, act(KeyCmd::DodajTisinu)}},
        {"Ukloni tišinu", {&F::id_ukloni_tisinu, act(KeyCmd::UkloniTisinu)}},
        {"Pusti ili pauziraj", {&F::id_playpause, act(KeyCmd::PlayPause)}},
        {"Zaustavi", {&F::id_stop, act(KeyCmd::Stop)}},
        {"Preslušaj rez", {&F::id_preslusaj_rez, act(KeyCmd::HearCut)}},
        {"Idi na vreme", {&F::id_goto, act(KeyCmd::Goto)}},
        {"Zabeleži poziciju", {&F::id_zabelezi, act(KeyCmd::Zabelezi)}},
        {"Idi na zabeleženu poziciju", {&F::id_idi_poz, act(KeyCmd::IdiPoz)}},
        {"Gde je kursor", {&F::id_gde_kursor, act(KeyCmd::GdeKursor)}},
        {"Šta je označeno", {&F::id_sta_oznaceno, act(KeyCmd::StaOznaceno)}},
        {"O fajlu", {&F::id_o_fajlu, act(KeyCmd::OFajlu)}},
        {"Dnevnik događaja i nazad", {&F::id_dnevnik, act(KeyCmd::Dnevnik)}},
        {"1 sekunda unazad", {&F::id_back1, act(KeyCmd::Seek, -1)}},
        {"1 sekunda unapred", {&F::id_fwd1, act(KeyCmd::Seek, 1)}},
        {"5 sekundi unazad", {&F::id_back5, act(KeyCmd::Seek, -5)}},
        {"5 sekundi unapred", {&F::id_fwd5, act(KeyCmd::Seek, 5)}},
        {"30 sekundi unazad", {&F::id_back30, act(KeyCmd::Seek, -30)}},
        {"30 sekundi unapred", {&F::id_fwd30, act(KeyCmd::Seek, 30)}},
        {"60 sekundi unazad", {&F::id_back60, act(KeyCmd::Seek, -60)}},
        {"60 sekundi unapred", {&F::id_fwd60, act(KeyCmd::Seek, 60)}},
        {"Na početak", {&F::id_go_start, act(KeyCmd::GoStart)}},
        {"Na kraj", {&F::id_go_end, act(KeyCmd::GoEnd)}},
        {"0,1 s unazad uz zvuk", {&F::id_fino_nazad, act(KeyCmd::FineStep, -1)}},
        {"0,1 s unapred uz zvuk", {&F::id_fino_napred, act(KeyCmd::FineStep, 1)}},
        {"Jedna slika ili 10 ms unazad", {&F::id_sitno_nazad, act(KeyCmd::SmallStep, -1)}},
        {"Jedna slika ili 10 ms unapred", {&F::id_sitno_napred, act(KeyCmd::SmallStep, 1)}},
        {"Prethodni zvuk posle pauze", {&F::id_zvuk_prethodni, act(KeyCmd::SoundJump, -1)}},
        {"Sledeći zvuk posle pauze", {&F::id_zvuk_sledeci, act(KeyCmd::SoundJump, 1)}},
        {"Prethodna pauza", {&F::id_pauza_prethodna, act(KeyCmd::PauseJump, -1)}},
        {"Sledeća pauza", {&F::id_pauza_sledeca, act(KeyCmd::PauseJump, 1)}},
        {"Automatski popravi audio", {&F::id_auto_fix, act(KeyCmd::AutoFix)}},
        {"Normalizacija", {&F::id_normalize, act(KeyCmd::Normalize)}},
        {"Uklanjanje šuma i eha", {&F::id_denoise, act(KeyCmd::Denoise)}},
        {"Ukloni klik", {&F::id_boost, act(KeyCmd::Boost)}},
        {"Bass boost", {&F::id_bassboost, act(KeyCmd::Bassboost)}},
        {"Izjednači glasnoću", {&F::id_compress, act(KeyCmd::Compress)}},
        {"Ubrzaj 1.25 puta", {&F::id_speed125, act(KeyCmd::Speed, 1.25)}},
        {"Ubrzaj 1.5 puta", {&F::id_speed150, act(KeyCmd::Speed, 1.5)}},
        {"Ubrzaj 2 puta", {&F::id_speed200, act(KeyCmd::Speed, 2.0)}},
        {"Normalna brzina", {&F::id_speed_normal, act(KeyCmd::Speed, 1.0)}},
        {"Izvuci zvuk", {&F::id_extract, act(KeyCmd::ExtractAudio)}},
        {"Auto-trim tišine na ivicama", {&F::id_auto_trim, act(KeyCmd::AutoTrim)}},
        {"Postepeno utišaj", {&F::id_fadeout, act(KeyCmd::Fadeout)}},
        {"Postepeno pojačaj", {&F::id_fadein, act(KeyCmd::Fadein)}},
        {"Stereo u mono", {&F::id_stereo_to_mono, act(KeyCmd::StereoToMono)}},
        {"Mono u stereo", {&F::id_mono_to_stereo, act(KeyCmd::MonoToStereo)}},
        {"Auto osvetljenje i kontrast", {&F::id_brightness, act(KeyCmd::Brightness)}},
        {"Ukloni crne pruge", {&F::id_crop_auto, act(KeyCmd::CropAuto)}},
        {"Rotacija 90 stepeni", {&F::id_rot90, act(KeyCmd::Rotate, 90)}},
        {"Rotacija 180 stepeni", {&F::id_rot180, act(KeyCmd::Rotate, 180)}},
        {"Rotacija 270 stepeni", {&F::id_rot270, act(KeyCmd::Rotate, 270)}},
        {"Stabilizacija slike", {&F::id_stabilize, act(KeyCmd::Stabilize)}},
        {"Automatski ispravi orjentaciju", {&F::id_auto_orient, act(KeyCmd::AutoOrient)}},
        {"Tekstualna pomoć", {&F::id_help, act(KeyCmd::Help)}},
        {"Web pomoć", {&F::id_help_web, act(KeyCmd::HelpWeb)}},
        {"Izaberi jezik prikaza", {&F::id_izaberi_jezik, act(KeyCmd::IzaberiJezik)}},
    };
    return table;
}

std::string describe(const Key& k) {
    return std::string(k.ctrl ? "Ctrl+" : "") + (k.shift ? "Shift+" : "") + (k.alt ? "Alt+" : "") + "#" +
           std::to_string(k.code) + k.shown;
}

std::string catalogue_guide(const std::string& code) {
    auto text = platform::read_file(std::filesystem::path(KELVORA_SOURCE_DIR) / "lang" / (code + ".ini"));
    auto ini = parse_ini(text.value_or(""), IniDialect{false, false});
    if (!ini) return {};
    return ini->get("help", "HELP_TEXT").value_or("");
}

using HelpGuideKeysTest = FrameTest;
using HelpTranslatedGuideTest = ProgramDirTest;

}  // namespace

// Every command line of the Serbian guide: its key is the key of the menu
// item it describes, and the key hook runs that item's command with it (or
// passes it on to the item's own menu shortcut).
TEST_F(HelpGuideKeysTest, EveryKeyNamedInTheGuideRunsItsCommand) {
    auto lines = command_lines(std::string(HELP_TEXT), "sr");
    std::map<std::string, int> seen;
    for (const auto& line : lines) {
        ++seen[line.name];
        auto row = expected().find(line.name);
        if (row == expected().end()) {
            ADD_FAILURE() << "the guide names a command the test does not know: " << line.name;
            continue;
        }
        const Expected& e = row->second;
        int id = frame->*(e.id);
        ASSERT_TRUE(frame->_menu_item_originals.count(id)) << line.name;
        const std::string& label = frame->_menu_item_originals.at(id);
        bool menu_shortcut = false;
        auto in_menu = label_key(label, &menu_shortcut);
        ASSERT_TRUE(in_menu) << label;
        EXPECT_EQ(describe(line.key), describe(*in_menu)) << line.name << " / menu label " << label;

        KeyAction got = line.key.code < 0 ? KeyAction{}
                                          : dispatch_key(line.key.code, line.key.ctrl, line.key.shift, line.key.alt);
        EXPECT_EQ(key_cmd_name(got.cmd), std::string(key_cmd_name(e.action.cmd))) << line.name;
        EXPECT_EQ(got.number, e.action.number) << line.name;
        EXPECT_EQ(got.target, e.action.target) << line.name;
        if (e.action.cmd == KeyCmd::Pass) EXPECT_TRUE(menu_shortcut) << line.name << ": nothing would run it";
    }
    // Every command of the table with a key has its line, once.
    for (const auto& [name, e] : expected()) EXPECT_EQ(seen[name], 1) << name;
}

// The translated guides name the same keys in the same order, each in the
// words its language uses for them, and have the same headings.
TEST_F(HelpTranslatedGuideTest, NamesTheSameKeysInItsOwnWords) {
    auto serbian = command_lines(std::string(HELP_TEXT), "sr");
    ASSERT_EQ(serbian.size(), expected().size());
    for (const std::string code : {"en", "de"}) {
        load_language(code);
        std::string guide = catalogue_guide(code);
        ASSERT_FALSE(guide.empty()) << code;
        EXPECT_EQ(get_help_text(), guide) << code;
        auto lines = command_lines(guide, code);
        ASSERT_EQ(lines.size(), serbian.size()) << code;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(describe(lines[i].key), describe(serbian[i].key))
                << code << ": " << lines[i].name << " / " << serbian[i].name;
    }
}

// Settings without a key are named in the guide by their menu item, as the
// menu shows it in that language.
TEST_F(HelpTranslatedGuideTest, NamesTheClockSettingAsItsMenuShowsIt) {
    for (const std::string code : {"sr", "en", "de"}) {
        load_language(code);
        std::string item = t("Izgovaraj vreme kao &sat");
        std::erase(item, '&');
        EXPECT_NE(get_help_text().find(item), std::string::npos) << code << ": " << item;
    }
}
