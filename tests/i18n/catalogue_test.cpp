/*
 * Checks how the interface language is chosen, loaded, looked up and saved, using real files in a
 * program folder whose catalogues have been removed. A test writes the settings or catalogue bytes
 * it needs, calls the loader and then asks `t()` for texts. Serbian texts serve as the lookup
 * keys, so a missing entry or a rejected catalogue shows up as the key coming back unchanged. The
 * loaded language is state shared by these calls, so `load_language` has to run before the lookups
 * that depend on it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "i18n/catalogue.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using testing_support::ProgramDirTest;

namespace {
// Binary mode keeps the bytes exactly as given, which the byte-order mark cases rely on. The
// temporary stream closes at the end of the statement, so the text is on disk before the loader
// reads it.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}
}  // namespace

class CatalogueTest : public ProgramDirTest {
protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        fs::remove_all(prog_dir / "lang");
    }
};

TEST_F(CatalogueTest, WithoutSettingsOrCataloguesTheLanguageIsEnglishButTextsStaySerbian) {
    EXPECT_EQ(load_settings_language(), "en");
    load_language(load_settings_language());
    EXPECT_EQ(current_lang(), "en");
    EXPECT_EQ(t("Nije otvorena nijedna datoteka."), "Nije otvorena nijedna datoteka.");
    EXPECT_EQ(get_app_name(), "Kelvora 3.0");
}

TEST_F(CatalogueTest, SettingsValueMustBeAKnownCodeInExactCase) {
    // English is the fallback, so the rows expecting "de" and "sr" prove that a value was read.
    // They also show that the key ignores case and accepts a colon, while `[Opste]` with a capital
    // is a different section and falls back.
    const std::pair<std::string, std::string> cases[] = {
        {"[opste]\njezik = de\n", "de"}, {"[opste]\nJEZIK: sr\n", "sr"}, {"[opste]\njezik = EN\n", "en"},
        {"[opste]\njezik = fr\n", "en"}, {"[Opste]\njezik = de\n", "en"}, {"jezik = de\n", "en"},
        {"\xEF\xBB\xBF[opste]\njezik = de\n", "en"},
    };
    for (const auto& [text, expected] : cases) {
        write(prog_dir / "settings.ini", text);
        EXPECT_EQ(load_settings_language(), expected) << text;
    }
}

TEST_F(CatalogueTest, EntriesAreUnescapedAndHelpTextIsRaw) {
    // In a key, the character U+E000 (bytes EE 80 80) stands for an equals sign, because the line
    // is split at the first real one; the lookup therefore uses "a=b". The literal is broken
    // before `b` because the hex escape would otherwise swallow that letter as another digit.
    write(prog_dir / "lang" / "en.ini",
          "[strings]\n"
          "a\xEE\x80\x80" "b = A equals B\n"
          "Red\\nDva = Line\\nTwo\n"
          "Kosa = back\\\\slash \\x stays \\\n"
          "&Otvori\tCtrl+O = &Open\tCtrl+O\n"
          "[help]\n"
          "HELP_TEXT = Guide\\n\n"
          "    second line\n");
    load_language("en");
    EXPECT_EQ(t("a=b"), "A equals B");
    EXPECT_EQ(t("Red\nDva"), "Line\nTwo");
    EXPECT_EQ(t("Kosa"), "back\\slash \\x stays \\");
    EXPECT_EQ(t("&Otvori\tCtrl+O"), "&Open\tCtrl+O");
    EXPECT_EQ(t("Nepoznato"), "Nepoznato");
    EXPECT_EQ(help_text_override(), "Guide\\n\nsecond line");
}

TEST_F(CatalogueTest, InvalidCatalogueLeavesEverythingSerbianAndSaysSoOnTheConsole) {
    // A repeated key rejects the whole catalogue, yet the language code still changes to "de".
    write(prog_dir / "lang" / "de.ini", "[strings]\nJa = Ja\nJa = Doch\n");
    testing::internal::CaptureStdout();
    load_language("de");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(current_lang(), "de");
    EXPECT_EQ(t("Ja"), "Ja");
    EXPECT_NE(out.find("[i18n] Greška pri učitavanju jezika 'de': "), std::string::npos) << out;

    // Valid but for the byte-order mark: "Jawohl" would come back if it had been loaded.
    write(prog_dir / "lang" / "de.ini", "\xEF\xBB\xBF[strings]\nJa = Jawohl\n");
    testing::internal::CaptureStdout();
    load_language("de");
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(t("Ja"), "Ja");
    EXPECT_NE(out.find("[i18n]"), std::string::npos);
}

TEST_F(CatalogueTest, SerbianNeedsNoCatalogue) {
    testing::internal::CaptureStdout();
    load_language("sr");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(t("Kelvora"), "Kelvora");
}

TEST_F(CatalogueTest, SavingTheLanguageKeepsOtherSettings) {
    write(prog_dir / "settings.ini", "# installer\n[opste]\nJezik = en\nfont = big\n[ostalo]\nx = 1\n");
    save_settings_language("de");
    // Saving rewrites the file: the comment is gone and `Jezik` is now lower case, but it keeps
    // its place before `font`, and the other section survives.
    EXPECT_EQ(platform::read_file(prog_dir / "settings.ini"),
              "[opste]\njezik = de\nfont = big\n\n[ostalo]\nx = 1\n\n");
    EXPECT_EQ(load_settings_language(), "de");
}

TEST_F(CatalogueTest, UnwritableSettingsOnlyPrintAConsoleLine) {
    fs::create_directories(prog_dir / "settings.ini");  // a folder in the way: writing must fail
    testing::internal::CaptureStdout();
    save_settings_language("sr");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[i18n] Greška pri čuvanju settings.ini: "), std::string::npos) << out;
    EXPECT_EQ(load_settings_language(), "en");
}
