// The installed program: where it keeps its settings and finds its
// catalogues, what `cmake --install` and the Debian package hold, and a file
// named on the command line.
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/harness.hpp"

using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class InstallLayout : public ProgramDirTest {
protected:
    // {prefix}/bin without catalogues, {prefix}/share/kelvora/lang with them.
    fs::path make_installed_tree() {
        fs::path prefix = scratch_dir("prefix");
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share" / "kelvora");
        fs::copy(fs::path(KELVORA_SOURCE_DIR) / "lang", prefix / "share" / "kelvora" / "lang",
                 fs::copy_options::recursive);
        return prefix;
    }
};

TEST_F(InstallLayout, AnInstalledProgramKeepsItsSettingsInTheXdgConfigFolder) {
    fs::path prefix = make_installed_tree();
    platform::set_program_dir(prefix / "bin");
    fs::path xdg = scratch_dir("xdg");
    ScopedEnv env("XDG_CONFIG_HOME", xdg.c_str());

    EXPECT_EQ(config_path(), xdg / "kelvora" / "kelvora.ini");
    IniFile cfg;
    cfg.set("Podesavanja", "tema", "svetla");
    ASSERT_TRUE(sacuvaj_config(cfg));
    EXPECT_EQ(ucitaj_config().get("Podesavanja", "tema"), "svetla");
    save_settings_language("de");
    EXPECT_TRUE(fs::exists(xdg / "kelvora" / "settings.ini"));
    EXPECT_EQ(load_settings_language(), "de");
    EXPECT_FALSE(fs::exists(prefix / "bin" / "kelvora.ini"));
    EXPECT_FALSE(fs::exists(prefix / "bin" / "settings.ini"));

    // The catalogues come from the installed data folder.
    load_language("de");
    EXPECT_EQ(t("Otvori fajl"), "Datei öffnen");
}

TEST_F(InstallLayout, WithoutXdgConfigHomeTheSettingsGoToDotConfig) {
    fs::path prefix = make_installed_tree();
    platform::set_program_dir(prefix / "bin");
    fs::path home = scratch_dir("home");
    ScopedEnv env1("XDG_CONFIG_HOME", nullptr);
    ScopedEnv env2("HOME", home.c_str());
    EXPECT_EQ(config_path(), home / ".config" / "kelvora" / "kelvora.ini");
}

TEST_F(InstallLayout, ABuildTreeKeepsItsSettingsBesideTheExecutable) {
    // The fixture's program folder holds lang/ and can be written.
    fs::path xdg = scratch_dir("xdg2");
    ScopedEnv env("XDG_CONFIG_HOME", xdg.c_str());
    EXPECT_EQ(config_path(), prog_dir / "kelvora.ini");
    save_settings_language("en");
    EXPECT_TRUE(fs::exists(prog_dir / "settings.ini"));
    EXPECT_FALSE(fs::exists(xdg / "kelvora"));
}

// `cmake --install` into a private prefix, and the installed program run
// from there with a file on its command line.
TEST(InstallTree, CmakeInstallGivesAProgramThatOpensTheFileItIsGiven) {
    fs::path prefix = scratch_dir("cmake-install");
    std::string out, err;
    ASSERT_EQ(run_program({"cmake", "--install", KELVORA_BINARY_DIR, "--prefix", prefix.string()}, &out, &err), 0)
        << out << err;
    EXPECT_TRUE(fs::exists(prefix / "bin" / "kelvora"));
    EXPECT_TRUE(fs::exists(prefix / "share" / "kelvora" / "lang" / "en.ini"));
    EXPECT_TRUE(fs::exists(prefix / "share" / "kelvora" / "lang" / "de.ini"));
    fs::path desktop = prefix / "share" / "applications" / "kelvora.desktop";
    std::string entry = platform::read_file(desktop).value_or("");
    EXPECT_NE(entry.find("\nExec=kelvora %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("AudioVideo;"), std::string::npos);
    EXPECT_NE(entry.find("AudioVideoEditing;"), std::string::npos);
    EXPECT_NE(entry.find("audio/mpeg;"), std::string::npos);
    EXPECT_NE(entry.find("video/mp4;"), std::string::npos);
    if (platform::find_executable("desktop-file-validate"))
        EXPECT_EQ(run_program({"desktop-file-validate", desktop.string()}, &out, &err), 0) << out << err;

    // Started as the menu would start it, with a home of its own.
    fs::path home = scratch_dir("cli-home");
    fs::path media = make_media(scratch_dir("cli-media"), "cli_opened_file.wav", {"sine=duration=1"});
    BackgroundProgram editor({"env", "-u", "XDG_CONFIG_HOME", "HOME=" + home.string(),
                              "TMPDIR=" + scratch_dir("cli-tmp").string(), (prefix / "bin" / "kelvora").string(),
                              media.string()});
    // Window titles are read one by one: a search by name misses titles with
    // letters beyond ASCII in the C locale.
    auto titles = [] {
        std::string ids, all;
        run_program({"xdotool", "search", "--name", "."}, &ids);
        std::istringstream lines(ids);
        for (std::string id; std::getline(lines, id);) {
            std::string name;
            run_program({"xdotool", "getwindowname", id}, &name);
            all += name;
        }
        return all;
    };
    std::string seen;
    pump_until(
        [&] {
            seen = titles();
            return seen.find("cli_opened_file.wav") != std::string::npos || !editor.running();
        },
        60s);
    // English until a language is chosen, and the title names the file.
    EXPECT_NE(seen.find("Kelvora 3.0 – cli_opened_file.wav [working copy]\n"), std::string::npos)
        << seen << editor.output();
    EXPECT_TRUE(fs::is_directory(home / ".config" / "kelvora"));
}

// The Debian package built from the same rules, with its dependencies.
TEST(InstallPackage, CpackBuildsADebianPackageWithItsDependencies) {
    fs::path out_dir = scratch_dir("deb");
    std::string out, err;
    ASSERT_EQ(run_program({"cpack", "-G", "DEB", "--config", std::string(KELVORA_BINARY_DIR) + "/CPackConfig.cmake",
                           "-B", out_dir.string()},
                          &out, &err),
              0)
        << out << err;
    fs::path deb;
    for (const auto& e : fs::directory_iterator(out_dir))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << out;
    EXPECT_TRUE(deb.filename().string().starts_with("kelvora_3.0.0_")) << deb;

    std::string info;
    ASSERT_EQ(run_program({"dpkg-deb", "-f", deb.string(), "Depends"}, &info), 0);
    for (const char* dep : {"ffmpeg", "libwxgtk3.2-1", "libsdl2-2.0-0", "libcanberra0", "fonts-liberation"})
        EXPECT_NE(info.find(dep), std::string::npos) << dep << " in " << info;
    std::string files;
    ASSERT_EQ(run_program({"dpkg-deb", "-c", deb.string()}, &files), 0);
    for (const char* f : {"./usr/bin/kelvora", "./usr/share/kelvora/lang/en.ini", "./usr/share/kelvora/lang/de.ini",
                          "./usr/share/applications/kelvora.desktop", "./usr/share/man/man1/kelvora.1.gz",
                          "./usr/share/doc/kelvora/copyright", "./usr/share/doc/kelvora/changelog.gz",
                          "./usr/share/metainfo/io.github.kelvora.kelvora.metainfo.xml",
                          "./usr/share/icons/hicolor/scalable/apps/kelvora.svg",
                          "./usr/share/icons/hicolor/48x48/apps/kelvora.png",
                          "./usr/share/icons/hicolor/256x256/apps/kelvora.png"})
        EXPECT_NE(files.find(f), std::string::npos) << f << " in\n" << files;

    // The libraries are listed once, by their packages' own rules.
    for (const char* dep : {"ffmpeg", "libwxgtk3.2-1", "libsdl2-2.0-0", "libcanberra0"})
        EXPECT_EQ(info.find(dep), info.rfind(dep)) << dep << " twice in " << info;
    ASSERT_EQ(run_program({"dpkg-deb", "-f", deb.string(), "Recommends"}, &info), 0);
    EXPECT_EQ(info, "orca, xdg-utils\n");
    ASSERT_EQ(run_program({"dpkg-deb", "-f", deb.string(), "Maintainer"}, &info), 0);
    EXPECT_EQ(info.find("localhost"), std::string::npos) << info;
    // The program goes in without its debugging symbols.
    fs::path unpacked = scratch_dir("deb-unpacked");
    ASSERT_EQ(run_program({"dpkg-deb", "-x", deb.string(), unpacked.string()}), 0);
    std::string sections;
    ASSERT_EQ(run_program({"readelf", "-S", "-W", (unpacked / "usr" / "bin" / "kelvora").string()}, &sections), 0);
    EXPECT_NE(sections.find(" .text "), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".debug_"), std::string::npos);
    EXPECT_EQ(sections.find(".symtab"), std::string::npos);
}

// A file on the command line opens as the open dialog would open it.
class CliOpen : public FrameTest {};

TEST_F(CliOpen, ARelativeNameOpensFromTheCurrentFolder) {
    fs::path dir = scratch_dir("cli");
    make_media(dir, "rel.wav", {"sine=duration=1"});
    fs::path before = fs::current_path();
    fs::current_path(dir);
    frame->open_from_command_line("rel.wav");
    fs::current_path(before);
    pump_until([&] { return !frame->otvaranje_u_toku(); });
    EXPECT_EQ(frame->original_path, (dir / "rel.wav").string());
    EXPECT_EQ(label_text(frame->lbl_status), "Datoteka učitana: rel.wav. Trajanje 00:00:01.");

    // A missing one is reported the same way, and the document stays.
    frame->open_from_command_line((dir / "missing.wav").string());
    pump_until([&] { return !frame->otvaranje_u_toku(); });
    EXPECT_TRUE(label_text(frame->lbl_status).starts_with("Greška pri otvaranju: ")) << label_text(frame->lbl_status);
    EXPECT_EQ(frame->original_path, (dir / "rel.wav").string());
}

}  // namespace
