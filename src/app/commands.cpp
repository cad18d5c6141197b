#include <wx/menu.h>
#include <wx/panel.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"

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

void MainFrame::_build_menu() {
    _menu_item_originals.clear();
    _submenu_originals.clear();
    auto* bar = new wxMenuBar();

    auto* teme = new wxMenu();
    if (id_tema_svetla == 0) id_tema_svetla = wxWindow::NewControlId();
    if (id_tema_tamna == 0) id_tema_tamna = wxWindow::NewControlId();
    _item_tema_svetla = teme->AppendRadioItem(id_tema_svetla, wxs(t("&Svetla tema")));
    _item_tema_tamna = teme->AppendRadioItem(id_tema_tamna, wxs(t("&Tamna tema")));
    _menu_item_originals[id_tema_svetla] = "&Svetla tema";
    _menu_item_originals[id_tema_tamna] = "&Tamna tema";
    _item_tema_tamna->Check(true);
    _submenu(bar, teme, "&Teme");

    SetMenuBar(bar);
    Bind(wxEVT_MENU, &MainFrame::on_tema_svetla, this, id_tema_svetla);
    Bind(wxEVT_MENU, &MainFrame::on_tema_tamna, this, id_tema_tamna);
}

void MainFrame::_bind_keys() {
    Bind(wxEVT_CHAR_HOOK, &MainFrame::_on_key, this);
    panel->SetFocus();
}

void MainFrame::_on_key(wxKeyEvent& event) { event.Skip(); }
