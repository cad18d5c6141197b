// The command line: a file to open, or an answer on the terminal that needs
// no display; and the first start in the language of the user's locale.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_line.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/ini.hpp"
#include "i18n/start_language.hpp"
#include "platform/files.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using Action = CommandLine::Action;

struct Case {
    std::vector<std::string> args;
    Action action;
    std::string file;  // run: the file; otherwise the start of the text
    int exit_code;
};

class CommandLineTest : public ProgramDirTest {};

std::string saved_language(const fs::path& dir) {
    auto ini = parse_ini(platform::read_file(dir / "settings.ini").value_or(""), IniDialect{true, true});
    return ini ? ini->get("opste", "jezik").value_or("") : "";
}

fs::path built_program() { return fs::path(KELVORA_BINARY_DIR) / "kelvora"; }

}  // namespace

TEST_F(CommandLineTest, TheOnlyArgumentIsTheFileAndOptionsAnswerOrAreRefused) {
    load_language("sr");
    const Case cases[] = {
        {{}, Action::run, "", 0},
        {{"intervju.mp3"}, Action::run, "intervju.mp3", 0},
        {{"--", "-čudno ime.wav"}, Action::run, "-čudno ime.wav", 0},
        {{"-"}, Action::run, "-", 0},
        // The toolkit's own options stay the toolkit's, with their values.
        {{"--display", ":3", "a.wav"}, Action::run, "a.wav", 0},
        {{"--display=:3", "--sync", "--class=X", "a.wav"}, Action::run, "a.wav", 0},
        {{"--help"}, Action::help, "Upotreba: kelvora [DATOTEKA]\n", 0},
        {{"a.wav", "-h"}, Action::help, "Upotreba: kelvora [DATOTEKA]\n", 0},
        {{"--version"}, Action::version, "kelvora 3.0.0\n", 0},
        {{"-v"}, Action::version, "kelvora 3.0.0\n", 0},
        {{"--verbose"}, Action::refuse, "kelvora: nepoznata opcija: --verbose\n", 2},
        {{"-x", "a.wav"}, Action::refuse, "kelvora: nepoznata opcija: -x\n", 2},
        {{"a.wav", "b.wav"}, Action::refuse, "kelvora: otvara se samo jedna datoteka, višak: b.wav\n", 2},
        // After "--" an option's name is a file name.
        {{"--", "--help"}, Action::run, "--help", 0},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        CommandLine cl = parse_command_line(c.args, "kelvora", "3.0.0");
        EXPECT_EQ(static_cast<int>(cl.action), static_cast<int>(c.action)) << shown;
        EXPECT_EQ(cl.exit_code, c.exit_code) << shown;
        if (c.action == Action::run) {
            EXPECT_EQ(cl.file, c.file) << shown;
            EXPECT_EQ(cl.text, "") << shown;
        } else {
            EXPECT_TRUE(cl.text.starts_with(c.file)) << shown << "\n" << cl.text;
            EXPECT_TRUE(cl.text.ends_with("\n")) << shown;
            EXPECT_EQ(cl.file, "") << shown;
        }
    }
    // The usage names every option; a refusal points at it.
    std::string help = parse_command_line({"--help"}, "kelvora", "3.0.0").text;
    for (const char* option : {"-h, --help", "-v, --version", "  -- "})
        EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
    EXPECT_TRUE(parse_command_line({"-q"}, "kelvora", "3.0.0").text.ends_with("Pokrenite „kelvora --help“ za spisak opcija.\n"));
}

TEST_F(CommandLineTest, TheLocaleChoosesTheFirstLanguage) {
    struct L {
        const char *all, *messages, *lang, *expected;
    };
    const L cases[] = {
        {nullptr, nullptr, nullptr, "en"},      {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, "sr_RS@latin", "sr"}, {nullptr, nullptr, "sr_RS.UTF-8", "sr"},
        {nullptr, nullptr, "de", "de"},         {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "fr_FR.UTF-8", "en"}, {nullptr, "de_AT.UTF-8", "en_US.UTF-8", "de"},
        {"sr_RS.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "sr"}, {"", "", "de_CH.UTF-8", "de"},
        {"C", nullptr, "de_DE.UTF-8", "en"},    {"POSIX", nullptr, nullptr, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(language_from_locale(c.all, c.messages, c.lang), c.expected)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
}

// The built program, with no display at all: --help and --version answer on
// the terminal, an unknown option is refused with status 2. The first start
// takes the locale's language and keeps it; the terminal answers in it.
TEST_F(CommandLineTest, TheProgramAnswersOnTheTerminalWithoutADisplayInTheLocalesLanguage) {
    fs::path home = scratch_dir("cli-nodisplay-home");
    fs::path settings = home / ".config" / "kelvora" / "settings.ini";
    // An installed layout, so that the settings go to the home folder.
    fs::path prefix = scratch_dir("cli-nodisplay-prefix");
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "kelvora");
    fs::copy(built_program(), prefix / "bin" / "kelvora");
    fs::copy(fs::path(KELVORA_SOURCE_DIR) / "lang", prefix / "share" / "kelvora" / "lang", fs::copy_options::recursive);

    auto run = [&](const std::string& lang, const std::vector<std::string>& args, int* code) {
        std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_CONFIG_HOME",
                                      "-u", "LC_ALL", "-u", "LC_MESSAGES", "HOME=" + home.string(), "LANG=" + lang,
                                      (prefix / "bin" / "kelvora").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        BackgroundProgram p(argv);
        // Only a guard against a hang: an answer needs no window.
        *code = p.wait(std::chrono::seconds(20));
        return p.output();
    };
    int code = -1;
    std::string out = run("en_US.UTF-8", {"--version"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, "kelvora 3.0.0\n");
    // An answer on the terminal is no start: nothing is written yet.
    EXPECT_FALSE(fs::exists(settings));

    out = run("de_DE.UTF-8", {"--help"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_TRUE(out.starts_with("Aufruf: kelvora [DATEI]\n")) << out;
    EXPECT_NE(out.find("-v, --version  die Version anzeigen und beenden\n"), std::string::npos) << out;

    out = run("de_DE.UTF-8", {"--lautstaerke", "x.wav"}, &code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_EQ(out, "kelvora: unbekannte Option: --lautstaerke\n„kelvora --help“ zeigt die Liste der Optionen.\n");
    out = run("sr_RS.UTF-8", {"a.wav", "b.wav"}, &code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_TRUE(out.starts_with("kelvora: otvara se samo jedna datoteka, višak: b.wav\n")) << out;
    EXPECT_FALSE(fs::exists(settings));
}

// The first start of an installed program with a German locale and no
// settings: German menus, and settings.ini says "de"; a later start with an
// English locale keeps the choice.
TEST_F(CommandLineTest, TheFirstStartTakesTheLocalesLanguageAndALaterStartKeepsIt) {
    fs::path home = scratch_dir("first-start-home");
    fs::path settings = home / ".config" / "kelvora" / "settings.ini";
    fs::path prefix = scratch_dir("first-start-prefix");
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "kelvora");
    fs::copy(built_program(), prefix / "bin" / "kelvora");
    fs::copy(fs::path(KELVORA_SOURCE_DIR) / "lang", prefix / "share" / "kelvora" / "lang", fs::copy_options::recursive);
    const std::string probe = (fs::path(KELVORA_SOURCE_DIR) / "tests/support/atspi_probe.py").string();

    // The menu bar's titles as a screen reader finds them.
    auto start_and_read_menus = [&](const std::string& lang) {
        fs::path pid_file = scratch_dir("first-start-pid") / "pid";
        // The shell writes its own process id and becomes the program.
        BackgroundProgram editor({"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pid_file.string(), "env", "-u",
                                  "XDG_CONFIG_HOME", "-u", "LC_ALL", "-u", "LC_MESSAGES", "HOME=" + home.string(),
                                  "LANG=" + lang, "TMPDIR=" + scratch_dir("first-start-tmp").string(),
                                  (prefix / "bin" / "kelvora").string()});
        std::string tree;
        pump_until(
            [&] {
                auto pid = platform::read_file(pid_file);
                if (!pid || pid->empty() || !editor.running()) return !editor.running();
                std::string out;
                run_program({"/usr/bin/python3", probe, "tree", pid->substr(0, pid->find('\n'))}, &out);
                tree = out;
                return tree.find("\nmenu|") != std::string::npos;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(editor.running()) << editor.output();
        return tree;
    };

    std::string tree = start_and_read_menus("de_DE.UTF-8");
    EXPECT_NE(tree.find("\nmenu|Datei|"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\nmenu|Hilfe|"), std::string::npos) << tree;
    EXPECT_EQ(saved_language(settings.parent_path()), "de");

    tree = start_and_read_menus("en_US.UTF-8");
    EXPECT_NE(tree.find("\nmenu|Datei|"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\nmenu|File|"), std::string::npos) << tree;
    EXPECT_EQ(saved_language(settings.parent_path()), "de");
}

// With HOME and XDG_CONFIG_HOME unset (root started from a script) the
// settings go to the account's own .config, never beside the executable.
TEST_F(CommandLineTest, WithoutHomeTheSettingsGoToTheAccountsConfigFolder) {
    fs::path prefix = scratch_dir("no-home-prefix");
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "kelvora" / "lang");
    platform::set_program_dir(prefix / "bin");
    const char* old_home = std::getenv("HOME");
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    std::string home_value = old_home ? old_home : "", xdg_value = old_xdg ? old_xdg : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    fs::path dir = platform::config_dir();
    if (old_home) ::setenv("HOME", home_value.c_str(), 1);
    if (old_xdg) ::setenv("XDG_CONFIG_HOME", xdg_value.c_str(), 1);
    EXPECT_FALSE(dir.empty());
    EXPECT_NE(dir, prefix / "bin");
    EXPECT_EQ(dir.filename(), "kelvora");
    EXPECT_EQ(dir.parent_path().filename(), ".config");
    EXPECT_FALSE(dir.string().starts_with(prefix.string())) << dir;
}
