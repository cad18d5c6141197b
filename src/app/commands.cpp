// The menus, the accelerator table and the key hook, all made from the
// command table (app/command_table.cpp). Every command sits in the menu bar
// (so the screen reader can read it with its key); the hook runs most
// commands itself and passes on only the keys it does not handle.
#include <string_view>
#include <vector>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "app/command_table.hpp"
#include "app/key_dispatch.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"

namespace {
// A key of the dispatch rules as the toolkit's key code.
int wx_key_code(int key) {
    switch (key) {
        case keys::F9: return WXK_F9;
        case keys::F10: return WXK_F10;
        default: return key;
    }
}

}  // namespace

wxMenuItem* MainFrame::_mi(wxMenu* menu, int& id_ref, const std::string& original_text) {
    if (id_ref == 0) id_ref = wxWindow::NewControlId();
    wxMenuItem* item = menu->Append(id_ref, wxs(t(original_text)));
    _menu_item_originals[id_ref] = original_text;
    return item;
}

void MainFrame::_submenu(wxMenuBar* menubar, wxMenu* submenu, const std::string& original_text) {
    int pos = static_cast<int>(menubar->GetMenuCount());
    menubar->Append(submenu, wxs(t(original_text)));
    _submenu_originals.emplace_back(pos, original_text);
}

void MainFrame::_make_menu_ids() {
    for (const auto& row : command_table()) {
        for (int MainFrame::*field : {row.id, row.accel_id}) {
            if (field && this->*field == 0) this->*field = wxWindow::NewControlId();
        }
    }
}

void MainFrame::_run_command(const CommandRow& row, wxCommandEvent& event) {
    if (row.on)
        (this->*row.on)(event);
    else if (row.run)
        row.run(*this, event, row.hook);
}

void MainFrame::_build_menu() {
    _menu_item_originals.clear();
    _submenu_originals.clear();
    _make_menu_ids();
    auto* bar = new wxMenuBar();
    // The rows come in menu order: a new title ends the menu before it.
    wxMenu* menu = nullptr;
    const char* title = nullptr;
    for (const auto& row : command_table()) {
        if (!title || std::string_view(title) != row.menu) {
            if (menu) _submenu(bar, menu, title);
            menu = new wxMenu();
            title = row.menu;
        } else if (row.separator_before) {
            menu->AppendSeparator();
        }
        int& id = this->*row.id;
        wxMenuItem* item = nullptr;
        switch (row.kind) {
            case CommandRow::Kind::Plain: item = _mi(menu, id, row.label); break;
            case CommandRow::Kind::Radio:
                item = menu->AppendRadioItem(id, wxs(t(row.label)));
                _menu_item_originals[id] = row.label;
                break;
            case CommandRow::Kind::Check:
                item = menu->AppendCheckItem(id, wxs(t(row.label)));
                _menu_item_originals[id] = row.label;
                break;
        }
        if (row.item) this->*row.item = item;
        Bind(wxEVT_MENU, [this, &row](wxCommandEvent& e) { _run_command(row, e); }, id);
    }
    if (menu) _submenu(bar, menu, title);
    _item_vreme_sat->Check(_vreme_kao_sat);

    SetMenuBar(bar);
    if (_tema == "tamna") {
        _item_tema_tamna->Check(true);
    } else {
        _item_tema_svetla->Check(true);
    }
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_exit, this);
}

void MainFrame::_bind_keys() {
    Bind(wxEVT_CHAR_HOOK, &MainFrame::_on_key, this);
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
        _menu_open = true;
        e.Skip();
    });
    Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
        // A submenu closing inside an open menu leaves the menu open; the
        // bar's own menus report their close with no parent.
        if (!e.GetMenu() || !e.GetMenu()->GetParent()) _menu_open = false;
        e.Skip();
    });
    Bind(wxEVT_TIMER, &MainFrame::_on_play_tick, this, _play_timer.GetId());
    // Keys that some of these commands also have in the hook reach the hook
    // first; the table serves the rest (Alt+Shift+1).
    std::vector<wxAcceleratorEntry> entries;
    for (const auto& row : command_table()) {
        for (const AccelKey& k : row.accel) {
            int flags = (k.ctrl ? wxACCEL_CTRL : 0) | (k.shift ? wxACCEL_SHIFT : 0) | (k.alt ? wxACCEL_ALT : 0);
            entries.emplace_back(flags, wx_key_code(k.key), this->*(row.accel_id ? row.accel_id : row.id));
        }
    }
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
    panel->SetFocus();
}

namespace {

// The toolkit's key code in the terms of the dispatch rules.
int key_of(int code) {
    switch (code) {
        case WXK_SPACE: case WXK_NUMPAD_SPACE: return keys::SPACE;
        case WXK_F1: return keys::F1;
        case WXK_F2: return keys::F2;
        case WXK_F3: return keys::F3;
        case WXK_F5: return keys::F5;
        case WXK_F6: return keys::F6;
        case WXK_F7: return keys::F7;
        case WXK_F8: return keys::F8;
        case WXK_F11: return keys::F11;
        case WXK_F9: return keys::F9;
        case WXK_F10: return keys::F10;
        case WXK_DELETE: case WXK_NUMPAD_DELETE: return keys::DELETE_KEY;
        case WXK_LEFT: case WXK_NUMPAD_LEFT: return keys::LEFT;
        case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return keys::RIGHT;
        case WXK_HOME: case WXK_NUMPAD_HOME: return keys::HOME;
        case WXK_END: case WXK_NUMPAD_END: return keys::END;
        case WXK_UP: case WXK_NUMPAD_UP: return keys::UP;
        case WXK_DOWN: case WXK_NUMPAD_DOWN: return keys::DOWN;
        case ',': return keys::COMMA;
        case '.': return keys::PERIOD;
        default: break;
    }
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
    // With Shift held the toolkit may report a digit key by its shifted
    // character (US layout: Ctrl+Shift+0 comes as ')').
    static constexpr char shifted[] = ")!@#$%^&*(";
    for (int d = 0; d < 10; ++d)
        if (code == shifted[d]) return '0' + d;
    return -1;  // nothing the hook handles
}

// With Shift, some layouts report the shifted character of a digit key
// ("(" for 9 on a US layout): the key's place on the keyboard (the X key
// codes 10 to 19 of the digit row) still names the digit.
int digit_of_hardware_key(unsigned hardware_code) {
    if (hardware_code >= 10 && hardware_code <= 18) return static_cast<int>('1' + (hardware_code - 10));
    if (hardware_code == 19) return '0';
    return -1;
}

// With Shift the comma and period keys give other characters on every
// layout ("<" and ">" on a US, ";" and ":" on a Serbian Latin keyboard):
// their place on the keyboard (X key codes 59 and 60) names them.
int punctuation_of_hardware_key(unsigned hardware_code) {
    if (hardware_code == 59) return keys::COMMA;
    if (hardware_code == 60) return keys::PERIOD;
    return -1;
}

}  // namespace

void MainFrame::_on_key(wxKeyEvent& event) {
    if (_menu_open) {
        event.Skip();
        return;
    }
    int key = key_of(event.GetKeyCode());
    // In the event log the keys read the log; F6 leads back.
    if (txt_log && wxWindow::FindFocus() == txt_log && key != keys::F6) {
        event.Skip();
        return;
    }
    if (key < 0 && event.ControlDown() && event.ShiftDown()) key = digit_of_hardware_key(event.GetRawKeyFlags());
    if (key < 0 && event.ShiftDown()) key = punctuation_of_hardware_key(event.GetRawKeyFlags());
    KeyAction action = key < 0 ? KeyAction{} : dispatch_key(key, event.ControlDown(), event.ShiftDown(), event.AltDown());
    if (action.cmd == KeyCmd::Swallow) return;
    const CommandRow* row = command_for(action);
    if (!row) {
        event.Skip();
        return;
    }
    if (row->tone_from_key) _ton(660, 80);
    // Handlers called from here get no event of their own.
    wxCommandEvent ev;
    _run_command(*row, ev);
}
