#pragma once
// The command table: one row per command, in menu order. The menus, their
// bindings, the accelerator table and what the key hook runs are all made
// from it (app/commands.cpp), and the guide's key check reads it. Plain
// data: the window is only named here, never included.
#include <string>
#include <vector>

#include "app/key_dispatch.hpp"

class MainFrame;
class wxCommandEvent;
class wxMenuItem;

// A key of the accelerator table, in the terms of the dispatch rules (a
// letter, a digit, a character or a keys:: code).
struct AccelKey {
    bool ctrl = false, shift = false, alt = false;
    int key = 0;
    bool operator==(const AccelKey&) const = default;
};

struct CommandRow {
    enum class Kind { Plain, Radio, Check };
    using Handler = void (MainFrame::*)(wxCommandEvent&);
    // For commands whose handler takes the row's value (seconds, factor,
    // degrees, direction, join target): it gets the row's `hook`.
    using Runner = void (*)(MainFrame&, wxCommandEvent&, const KeyAction&);

    const char* menu;          // the menu's title as passed to `t`
    int MainFrame::*id;        // the window's identifier field of the item
    const char* label;         // as passed to `t`, with the key after a tab or in brackets
    Handler on = nullptr;      // the handler, or else
    Runner run = nullptr;      // the handler with the row's value
    KeyAction hook = {};       // what the key hook runs; Pass: a menu shortcut or accelerator serves the key
    bool separator_before = false;
    Kind kind = Kind::Plain;
    std::vector<AccelKey> accel = {};  // accelerator table entries for the item
    // An accelerator that must reach no handler (the hook runs the command;
    // the entry only keeps the key from the menu shortcut).
    int MainFrame::*accel_id = nullptr;
    wxMenuItem* MainFrame::*item = nullptr;  // where the window keeps the item, when it does
    const char* guide = nullptr;             // the command's name in the guide, when it names a key
    bool tone_from_key = false;              // the hook sounds the start tone before the handler
};

// Every command in menu order: the menus follow one another as their rows do.
const std::vector<CommandRow>& command_table();

// The row the key hook's action runs; nullptr for Pass, Swallow and an
// action no row has.
const CommandRow* command_for(const KeyAction& action);
