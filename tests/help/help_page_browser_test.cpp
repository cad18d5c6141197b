// The web help as a browser sees it: Chromium (headless) loads the page that
// the program writes, counts its headings, reads its language and text, and
// axe-core checks it for accessibility faults.
#include <gtest/gtest.h>

#include <wx/base64.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/wx_text.hpp"
#include "help/help_page.hpp"
#include "help/help_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Looks in the two global npm folders in order and returns the first existing copy; nullopt makes
// the test skip, not fail.
std::optional<fs::path> axe_script() {
    for (const char* dir : {"/usr/lib/node_modules", "/usr/local/lib/node_modules"}) {
        fs::path p = fs::path(dir) / "axe-core" / "axe.min.js";
        if (fs::exists(p)) return p;
    }
    return std::nullopt;
}

std::optional<fs::path> chromium() {
    for (const char* name : {"chromium", "chromium-browser"})
        if (auto p = platform::find_executable(name)) return p;
    return std::nullopt;
}

// The page with a probe appended that runs axe and writes what it found,
// base64-encoded, into an element the dumped DOM shows.
std::string with_probe(const std::string& page, const fs::path& axe) {
    // The callback reads headings and text before it appends its own element, so the probe's
    // output never counts as page text. btoa takes only characters up to 255, so
    // encodeURIComponent and unescape first turn the JSON into UTF-8 bytes. Base64 also has no
    // character that the DOM dump would escape, which lets a plain regex pick it out.
    std::string probe =
        "<script src=\"" + help::file_url(axe.string()) + "\"></script><script>"
        "axe.run(document, {resultTypes: ['violations']}).then(function (r) {"
        "  var out = {h1: document.querySelectorAll('h1').length, h2: document.querySelectorAll('h2').length,"
        "    lang: document.documentElement.lang, text: document.body.innerText,"
        "    violations: r.violations.map(function (v) { return v.id + ': ' + v.help; })};"
        "  var pre = document.createElement('pre'); pre.id = 'probe';"
        "  pre.textContent = btoa(unescape(encodeURIComponent(JSON.stringify(out))));"
        "  document.documentElement.appendChild(pre);"
        "});</script>";
    std::string html = page;
    // Searching from the end finds the real closing tag. A page without one gives npos, and insert
    // then throws std::out_of_range.
    html.insert(html.rfind("</body>"), probe);
    return html;
}

// Undoes the probe's btoa. The length is passed explicitly, and the resulting bytes are the UTF-8
// JSON.
std::string decode(const std::string& b64) {
    wxMemoryBuffer buf = wxBase64Decode(wxString::FromUTF8(b64));
    return std::string(static_cast<const char*>(buf.GetData()), buf.GetDataLen());
}

using HelpPageBrowserTest = ProgramDirTest;

}  // namespace

TEST_F(HelpPageBrowserTest, HeadingsLanguageEscapingAndNoAccessibilityFaults) {
    auto browser = chromium();
    auto axe = axe_script();
    if (!browser || !axe) GTEST_SKIP() << "needs chromium and axe-core (scripts/install-deps.sh)";
    // The blank here and the "ć" in the file name below mean the page loads only if file_url
    // escapes the path properly.
    fs::path dir = scratch_dir("browser page");
    for (const std::string code : {"sr", "en", "de"}) {
        load_language(code);
        // A guide line with characters that must be escaped.
        std::string guide = get_help_text() + "\nIzraz 1 < 2 & \"3\" > 'x'";
        std::string page = help::help_page_html(
            guide, {code, get_app_name(), t("Pomoć"), t("Kako se koristi Kelvora"), t("Korisni saveti")});
        fs::path file = dir / ("pomoć " + code + ".html");
        ASSERT_TRUE(platform::write_file_atomic(file, with_probe(page, *axe)));

        // The virtual time budget lets the asynchronous axe run finish before the DOM is dumped.
        // Each language gets a profile folder of its own.
        BackgroundProgram run({browser->string(), "--headless", "--no-sandbox", "--disable-gpu",
                               "--user-data-dir=" + (dir / ("profile-" + code)).string(),
                               "--allow-file-access-from-files", "--virtual-time-budget=5000", "--dump-dom",
                               help::file_url(file.string())});
        run.wait(std::chrono::seconds(120));
        std::smatch m;
        // The match results point into this string, so it has to stay alive until m[1] has been
        // decoded.
        std::string dom = run.output();
        ASSERT_TRUE(std::regex_search(dom, m, std::regex("<pre id=\"probe\">([A-Za-z0-9+/=]+)</pre>")))
            << code << ": " << dom.substr(0, 2000);
        std::string result = decode(m[1]);
        // The comma after the number keeps a count such as 21 from passing as 2.
        EXPECT_NE(result.find("\"h1\":2,"), std::string::npos) << code << result.substr(0, 200);
        EXPECT_NE(result.find("\"h2\":22,"), std::string::npos) << code << result.substr(0, 200);
        EXPECT_NE(result.find("\"lang\":\"" + code + "\""), std::string::npos) << code;
        // innerText gives the characters back unescaped, so < and & appear plainly; the
        // backslashes come from JSON quoting the double quotes.
        EXPECT_NE(result.find("Izraz 1 < 2 & \\\"3\\\" > 'x'"), std::string::npos) << code;
        EXPECT_NE(result.find("\"violations\":[]"), std::string::npos) << code << ": " << result.substr(result.find("\"violations\""));
    }
}
