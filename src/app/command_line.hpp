#pragma once
// What the command line asks for, decided before any window or display
// exists: the file to open, a usage text or the version for the terminal, or
// a refusal of an option nobody knows.
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { run, help, version, refuse };
    Action action = Action::run;
    // run: the file named (empty: none).
    std::string file;
    // help, version, refuse: the text for the terminal (refuse: for stderr).
    std::string text;
    // The exit status for help, version and refuse.
    int exit_code = 0;
};

// `args` without the program name. Options of the GTK toolkit (--display=…,
// --class, …) are left to the toolkit; after "--" everything is a file name.
// The texts go through `t` in the language already loaded.
CommandLine parse_command_line(const std::vector<std::string>& args, const std::string& program,
                               const std::string& version);
