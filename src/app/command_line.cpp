/*
 * Reads the arguments once from left to right and turns them into an action with its text and exit
 * status; it prints nothing itself. Help, version and a refusal return at once, so whichever comes
 * first decides. Toolkit options are stepped over, and the one remaining argument becomes the file
 * to open.
 */
#include "app/command_line.hpp"

#include <array>
#include <string_view>

#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"

namespace {

// GTK's own options (gtk_init takes them out of the arguments); the first
// group takes a value, as "--name=value" or as the next argument.
constexpr std::array<std::string_view, 6> kToolkitWithValue{"--display", "--class", "--name", "--gtk-module",
                                                            "--gdk-debug", "--gtk-debug"};
constexpr std::array<std::string_view, 3> kToolkitFlags{"--g-fatal-warnings", "--sync", "--gdk-no-debug"};

bool toolkit_flag(std::string_view arg) {
    for (auto f : kToolkitFlags)
        if (arg == f) return true;
    return arg == "--gtk-no-debug";
}

// 0: not a toolkit option; 1: one argument; 2: it and its value.
int toolkit_option_length(std::string_view arg) {
    // The whole argument must match here, so a flag with "=value" attached is not recognised.
    if (toolkit_flag(arg)) return 1;
    for (auto o : kToolkitWithValue) {
        if (arg == o) return 2;
        // The "=" must follow the name directly: "--class=x" gives 1, while "--classy" gives 0 and
        // is refused later as unknown.
        if (arg.starts_with(o) && arg.size() > o.size() && arg[o.size()] == '=') return 1;
    }
    return 0;
}

std::string usage(const std::string& program) {
    return fmt(t("Upotreba: {0} [DATOTEKA]"), program) + "\n" +
           t("Uređivač zvuka i videa za korisnike čitača ekrana; otvara DATOTEKU ako je navedena.") + "\n\n" +
           t("Opcije:") + "\n" +
           "  -h, --help     " + t("prikazuje ovu pomoć i izlazi") + "\n" +
           "  -v, --version  " + t("prikazuje verziju i izlazi") + "\n" +
           "  --             " + t("sve što sledi je ime datoteke") + "\n\n" +
           t("U programu F1 otvara vodič sa svim tasterima; podešavanja opisuje man kelvora.") + "\n";
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args, const std::string& program,
                               const std::string& version) {
    CommandLine cl;
    bool options_ended = false;
    bool have_file = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!options_ended && arg == "--") {
            // Only the first "--" is a separator; a second one is taken as a file name.
            options_ended = true;
            continue;
        }
        // A lone "-" is too short to be an option and counts as a file name.
        if (!options_ended && arg.size() > 1 && arg[0] == '-') {
            if (arg == "-h" || arg == "--help") {
                return {CommandLine::Action::help, {}, usage(program), 0};
            }
            if (arg == "-v" || arg == "--version") {
                return {CommandLine::Action::version, {}, program + " " + version + "\n", 0};
            }
            if (int n = toolkit_option_length(arg)) {
                // The loop's own ++i covers the option itself, so n = 2 skips one extra argument.
                // If the value is missing at the end, i just reaches the size and the loop stops.
                i += n - 1;
                continue;
            }
            return {CommandLine::Action::refuse, {},
                    fmt(t("{0}: nepoznata opcija: {1}"), program, arg) + "\n" +
                        fmt(t("Pokrenite „{0} --help“ za spisak opcija."), program) + "\n",
                    2};
        }
        if (have_file) {
            return {CommandLine::Action::refuse, {},
                    fmt(t("{0}: otvara se samo jedna datoteka, višak: {1}"), program, arg) + "\n" +
                        fmt(t("Pokrenite „{0} --help“ za spisak opcija."), program) + "\n",
                    2};
        }
        cl.file = arg;
        // A separate flag, because an empty argument also counts as the one file and leaves
        // cl.file empty.
        have_file = true;
    }
    return cl;
}
