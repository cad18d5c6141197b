// The web page of the guide: headings a screen reader can jump between,
// escaped text, the page's language, and a URL that works for any path.
#include <gtest/gtest.h>

#include <regex>

#include "help/help_page.hpp"
#include "help/help_text.hpp"
#include "i18n/catalogue.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {

// Returns the inner markup of each matching element in page order, with entities still escaped.
// The match is non-greedy, so each element ends at its own closing tag. A dot does not match a
// newline, so an element spread over lines is not found, nor is one whose opening tag has
// attributes.
std::vector<std::string> all(const std::string& html, const std::string& tag) {
    std::regex re("<" + tag + ">(.*?)</" + tag + ">");
    std::vector<std::string> out;
    for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

// The headings come from t() at the moment of the call, so load_language must run first; `lang`
// alone does not translate them.
help::PageTexts texts(const std::string& lang = "sr") {
    return {lang, get_app_name(), t("Pomoć"), t("Kako se koristi Kelvora"), t("Korisni saveti")};
}

// Counts the last line although no newline ends it: "a\nb" gives 2.
int count_lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')) + 1; }

using HelpPageGuideTest = ProgramDirTest;

}  // namespace

TEST_F(HelpPageGuideTest, EachLanguageHasTwoTopHeadingsAndTwentyTwoSections) {
    for (const std::string code : {"sr", "en", "de"}) {
        load_language(code);
        std::string html = help::help_page_html(get_help_text(), texts(code));
        auto h1 = all(html, "h1");
        auto h2 = all(html, "h2");
        ASSERT_EQ(h1.size(), 2u) << code;
        // The expected text is escaped too, because all() returns raw markup.
        EXPECT_EQ(h1[0], help::html_escape(t("Kako se koristi Kelvora"))) << code;
        EXPECT_EQ(h1[1], help::html_escape(t("Korisni saveti"))) << code;
        // 13 menu sections and 9 tips make 22; the numbering starts again at 1 with the tips,
        // hence the two loops below.
        ASSERT_EQ(h2.size(), 22u) << code;
        for (int i = 0; i < 13; ++i) EXPECT_EQ(h2[i].rfind(std::to_string(i + 1) + ". ", 0), 0u) << code << h2[i];
        for (int i = 0; i < 9; ++i) EXPECT_EQ(h2[13 + i].rfind(std::to_string(i + 1) + ". ", 0), 0u) << code;
        // One paragraph for the introduction, one under each menu section and
        // one under each tip that goes on for more lines (all but 1, 4 and 5).
        EXPECT_EQ(all(html, "p").size(), 20u) << code;
        EXPECT_NE(html.find("<html lang=\"" + code + "\">"), std::string::npos);
        // The count does not depend on the guide's length, since its blocks are joined without
        // newlines inside <main>.
        EXPECT_EQ(count_lines(html), 10) << code;
        EXPECT_EQ(html.back(), '>');
    }
    // The loop ends with German loaded, and the checks below expect Serbian text.
    load_language("sr");
    std::string html = help::help_page_html(get_help_text(), texts());
    EXPECT_EQ(all(html, "h2")[9], "10. Audio efekti meni");
    // A line starting with a digit but no dot after it, like "1 sekunda", stays paragraph text.
    EXPECT_NE(html.find("<h2>9. Navigacija meni</h2><p>1 sekunda unazad: leva strelica.<br>"), std::string::npos);
    EXPECT_NE(html.find("<title>Kelvora 3.0 \xE2\x80\x94 Pomoć</title>"), std::string::npos);
    // The closing line ends the last tip's paragraph.
    EXPECT_NE(html.find("<br>Hvala ti što medijske datoteke uređuješ uz pomoć alatke Kelvora.</p></main>\n</body>"),
              std::string::npos);
}

TEST(HelpPage, BlocksParagraphsAndEscaping) {
    // Each line probes one rule: the introduction loses its indent, trailing blanks go, and an
    // empty line starts a new paragraph whose indent is kept. A main heading must match its whole
    // line, so the one with a full stop added is ordinary text. Section numbers may have two
    // digits.
    std::string guide =
        "  Uvod <b> & \"navodnici\" i 'apostrof'\n"
        "Kako se koristi Kelvora\n"
        "1. Prvi meni\n"
        "Red jedan: Ctrl O.   \n"
        "\n"
        "   uvučen red\n"
        "Kako se koristi Kelvora.\n"
        "10. Deseti meni\n"
        "1 sekunda unazad: leva strelica.\n"
        "Korisni saveti\n"
        "9. Deveti savet\n"
        "nastavak\n";
    std::string html = help::help_page_html(guide, {"de", "App & Co", "Hilfe", "Kako se koristi Kelvora", "Korisni saveti"});
    // 13 is the length of "<body>\n<main>": 6 + 1 + 6 characters.
    std::string body = html.substr(html.find("<body>\n<main>") + 13);
    body = body.substr(0, body.find("</main>\n</body>"));
    // Comparing the whole body also catches stray or empty blocks, which separate searches would
    // miss.
    EXPECT_EQ(body,
              "<p>Uvod &lt;b&gt; &amp; &quot;navodnici&quot; i &#x27;apostrof&#x27;</p>"
              "<h1>Kako se koristi Kelvora</h1>"
              "<h2>1. Prvi meni</h2><p>Red jedan: Ctrl O.</p><p>   uvučen red<br>Kako se koristi Kelvora.</p>"
              "<h2>10. Deseti meni</h2><p>1 sekunda unazad: leva strelica.</p>"
              "<h1>Korisni saveti</h1>"
              "<h2>9. Deveti savet</h2><p>nastavak</p>");
    EXPECT_NE(html.find("<html lang=\"de\">"), std::string::npos);
    EXPECT_NE(html.find("<title>App &amp; Co \xE2\x80\x94 Hilfe</title>"), std::string::npos);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"de\">\n<head><meta charset=\"UTF-8\">\n<title>", 0), 0u);
    EXPECT_NE(html.find("h1 { font-size: 2em; border-bottom: 2px solid #4a9eff;"), std::string::npos);
    EXPECT_EQ(count_lines(html), 10);
}

TEST(HelpPage, FileUrlOfAnyPath) {
    EXPECT_EQ(help::file_url("/tmp/kelvora-1/abc.html"), "file:///tmp/kelvora-1/abc.html");
    // The "ć" becomes its two UTF-8 bytes, C4 87. Unescaped, "#" would start a fragment and "?" a
    // query, cutting the path short; slashes stay as they are.
    EXPECT_EQ(help::file_url("/home/ana/Moji snimci/pomoć #1?.html"),
              "file:///home/ana/Moji%20snimci/pomo%C4%87%20%231%3F.html");
    // A literal percent sign must become %25, or the browser would take it for the start of an
    // escape.
    EXPECT_EQ(help::file_url("/a/100%.html"), "file:///a/100%25.html");
}
