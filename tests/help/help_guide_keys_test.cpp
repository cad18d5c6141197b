// The guide names the key of every command; a key named there must be the
// key that really runs the command, in every language of the guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <sstream>

#include "app/command_table.hpp"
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

// The row of the command table a line of the guide describes, by the name
// the guide gives it.
const CommandRow* row_named(const std::string& name) {
    for (const auto& row : command_table())
        if (row.guide && name == row.guide) return &row;
    return nullptr;
}

size_t rows_in_guide() {
    return std::count_if(command_table().begin(), command_table().end(),
                         [](const CommandRow& row) { return row.guide != nullptr; });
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
        const CommandRow* row = row_named(line.name);
        if (!row) {
            ADD_FAILURE() << "the guide names a command the table does not know: " << line.name;
            continue;
        }
        int id = frame->*(row->id);
        ASSERT_TRUE(frame->_menu_item_originals.count(id)) << line.name;
        const std::string& label = frame->_menu_item_originals.at(id);
        bool menu_shortcut = false;
        auto in_menu = label_key(label, &menu_shortcut);
        ASSERT_TRUE(in_menu) << label;
        EXPECT_EQ(describe(line.key), describe(*in_menu)) << line.name << " / menu label " << label;

        KeyAction got = line.key.code < 0 ? KeyAction{}
                                          : dispatch_key(line.key.code, line.key.ctrl, line.key.shift, line.key.alt);
        EXPECT_EQ(key_cmd_name(got.cmd), std::string(key_cmd_name(row->hook.cmd))) << line.name;
        EXPECT_EQ(got.number, row->hook.number) << line.name;
        EXPECT_EQ(got.target, row->hook.target) << line.name;
        if (row->hook.cmd == KeyCmd::Pass) EXPECT_TRUE(menu_shortcut) << line.name << ": nothing would run it";
    }
    // Every command of the table with a key has its line, once.
    for (const auto& row : command_table())
        if (row.guide) EXPECT_EQ(seen[row.guide], 1) << row.guide;
}

// The translated guides name the same keys in the same order, each in the
// words its language uses for them, and have the same headings.
TEST_F(HelpTranslatedGuideTest, NamesTheSameKeysInItsOwnWords) {
    auto serbian = command_lines(std::string(HELP_TEXT), "sr");
    ASSERT_EQ(serbian.size(), rows_in_guide());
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
