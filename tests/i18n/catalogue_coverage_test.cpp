// Every interface text in the sources must have an English and a German entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/ini.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;

namespace {
// Turns a literal as written in the source into the string the program holds at run time, so that
// it can be compared with a catalogue key. Only `\n` and `\t` become control characters; any other
// escaped character stands for itself, so `\"` gives a plain quote. A backslash at the very end
// has nothing to escape and is kept.
std::string c_unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            switch (c) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                default: out += c; break;
            }
        } else {
            out += s[i];
        }
    }
    return out;
}

std::set<std::string> source_texts() {
    // The first group demands a non-identifier character before `t`, or the start of the text, so
    // a call such as `print("x")` is not taken for a translation. The text itself is therefore
    // group 2. In `menu_label` it is group 1, and the two arguments before it may hold no comma or
    // parenthesis.
    static const std::regex literal(R"re((^|[^A-Za-z0-9_])t\("((?:[^"\\]|\\.)*)"\))re");
    static const std::regex menu_label(R"re(_(?:mi|submenu)\([^,()]+,[^,()]+,\s*"((?:[^"\\]|\\.)*)"\))re");
    std::set<std::string> texts;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELVORA_SOURCE_DIR) / "src")) {
        auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::string code = platform::read_file(entry.path()).value_or("");
        for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it)
            texts.insert(c_unescape((*it)[2]));
        // Menu labels are translated when the menus are built.
        for (std::sregex_iterator it(code.begin(), code.end(), menu_label), end; it != end; ++it)
            texts.insert(c_unescape((*it)[1]));
    }
    return texts;
}

// A catalogue that can't be read or parsed, or has no strings section, gives an empty set and
// leaves `last_section` untouched. The caller then reports each label as lacking instead of
// stopping at the first problem.
std::set<std::string> catalogue_keys(const std::string& code, std::string* last_section = nullptr) {
    fs::path file = fs::path(KELVORA_SOURCE_DIR) / "lang" / (code + ".ini");
    auto ini = parse_ini(platform::read_file(file).value_or(""), IniDialect{false, false});
    std::set<std::string> keys;
    if (!ini || !ini->section("strings")) return keys;
    for (const auto& [key, value] : *ini->section("strings")) keys.insert(unescape_catalogue(key));
    if (last_section && !ini->sections().empty()) *last_section = ini->sections().back().first;
    return keys;
}

using LanguageCatalogueTest = testing_support::FrameTest;
}  // namespace

TEST(CatalogueCoverage, EveryTextOfTheSourcesIsTranslatedInBothCatalogues) {
    std::set<std::string> texts = source_texts();
    // Guards against an empty pass: if the patterns stopped matching, the loop over the texts
    // would check next to nothing and still succeed.
    ASSERT_GT(texts.size(), 10u);
    for (const char* code : {"en", "de"}) {
        fs::path file = fs::path(KELVORA_SOURCE_DIR) / "lang" / (std::string(code) + ".ini");
        std::string error;
        auto ini = parse_ini(platform::read_file(file).value_or(""), IniDialect{false, false}, &error);
        ASSERT_TRUE(ini) << file << ": " << error;
        std::set<std::string> keys;
        // Keys are compared in unescaped form, the same form `source_texts` produces. An empty
        // value is a failure of its own, since the key check alone would accept it.
        for (const auto& [key, value] : *ini->section("strings")) {
            keys.insert(unescape_catalogue(key));
            EXPECT_FALSE(value.empty()) << code << ": empty translation of " << key;
        }
        for (const auto& text : texts) EXPECT_TRUE(keys.count(text)) << code << ".ini lacks: " << text;
    }
}

// Labels that reach the menus from tables rather than from a literal in the
// call (the navigation steps) are checked on the running window.
TEST_F(LanguageCatalogueTest, EveryLabelOfTheRunningMenusIsTranslated) {
    // Without a lower bound, an unfilled list of originals would let the loops below succeed
    // without checking a label.
    ASSERT_GT(frame->_menu_item_originals.size(), 70u);
    for (const char* code : {"en", "de"}) {
        std::string last_section;
        auto keys = catalogue_keys(code, &last_section);
        // New entries are appended at the end of the file: that must be the
        // strings section.
        EXPECT_EQ(last_section, "strings") << code;
        for (const auto& [id, label] : frame->_menu_item_originals)
            EXPECT_TRUE(keys.count(label)) << code << ".ini lacks the menu label: " << label;
        for (const auto& [pos, title] : frame->_submenu_originals)
            EXPECT_TRUE(keys.count(title)) << code << ".ini lacks the menu title: " << title;
    }
}
