/*
 * Theme menu handlers that record the choice for the next start and announce it.
 */
#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"

namespace {
// The value must stay "tamna" for dark, since _build_menu compares _tema with it to check the
// radio item.
void choose_theme(MainFrame& f, const std::string& tema, const std::string& msg) {
    f._tema = tema;
    f._cfg.set("Podesavanja", "tema", tema);
    sacuvaj_config(f._cfg);
    f._status(msg);
}
}  // namespace

void MainFrame::on_tema_svetla(wxCommandEvent&) {
    choose_theme(*this, "svetla", t("Svetla tema zabeležena. Primenjivaće se pri sledećem pokretanju."));
}

void MainFrame::on_tema_tamna(wxCommandEvent&) {
    choose_theme(*this, "tamna", t("Tamna tema zabeležena. Primenjivaće se pri sledećem pokretanju."));
}
