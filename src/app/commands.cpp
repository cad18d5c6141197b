// The menus, the accelerator table and the key hook. Every command sits in
// the menu bar (so the screen reader can read it with its key); the hook runs
// most commands itself and passes on only the keys it does not handle.
#include <set>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "app/key_dispatch.hpp"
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

void MainFrame::_make_menu_ids() {
    for (int* id : {&id_open, &id_save, &id_saveas, &id_shrink_file, &id_close, &id_ffmpeg_putanja, &id_exit,
                    &id_undo, &id_redo, &id_selall, &id_mark_in, &id_mark_out, &id_trim, &id_kopiraj, &id_iseci,
                    &id_zalepi, &id_delete, &id_goto, &id_uvecaj, &id_spoji_marker_in, &id_spoji_marker_out,
                    &id_spoji_pocetak, &id_spoji_kraj, &id_spoji_vise, &id_dodaj_sliku, &id_dodaj_tekst,
                    &id_dodaj_audio, &id_dodaj_titl, &id_greska_start, &id_greska_end, &id_greske_lista,
                    &id_greske_brisi, &id_dodaj_oznaku, &id_lista_oznaka, &id_podeli_oznake, &id_obrisi_oznake,
                    &id_dodaj_tisinu, &id_ukloni_tisinu, &id_playpause, &id_stop, &id_zabelezi, &id_idi_poz,
                    &id_back1, &id_fwd1, &id_back5, &id_fwd5, &id_back30, &id_fwd30, &id_back60, &id_fwd60,
                    &id_go_start, &id_go_end, &id_auto_fix, &id_normalize, &id_denoise, &id_boost, &id_bassboost,
                    &id_compress, &id_speed125, &id_speed150, &id_speed200, &id_speed_normal, &id_extract,
                    &id_fadeout, &id_fadein, &id_stereo_to_mono, &id_mono_to_stereo, &id_auto_trim,
                    &id_brightness, &id_crop_auto, &id_stabilize, &id_auto_orient, &id_rot90, &id_rot180,
                    &id_rot270, &id_tema_svetla, &id_tema_tamna, &id_izaberi_jezik, &id_help, &id_help_web,
                    &id_accel_rot90, &id_accel_rot180, &id_accel_rot270, &id_gde_kursor, &id_sta_oznaceno,
                    &id_o_fajlu, &id_dnevnik, &id_vreme_sat, &id_fino_nazad, &id_fino_napred, &id_sitno_nazad,
                    &id_sitno_napred, &id_zvuk_sledeci, &id_zvuk_prethodni, &id_pauza_sledeca,
                    &id_pauza_prethodna, &id_preslusaj_rez}) {
        if (*id == 0) *id = wxWindow::NewControlId();
    }
}

void MainFrame::_build_menu() {
    _menu_item_originals.clear();
    _submenu_originals.clear();
    _make_menu_ids();
    auto* bar = new wxMenuBar();
    auto on = [this](int id, void (MainFrame::*handler)(wxCommandEvent&)) { Bind(wxEVT_MENU, handler, this, id); };

    // Each menu lists its items top to bottom; a subsystem adds its items at
    // its place in this order with _mi and binds its handler beside them.

    // 1. Datoteka: Otvori, Sačuvaj, Sačuvaj kao, —, Smanji veličinu fajla, —,
    //    Zatvori fajl, —, Podesi putanju do FFmpeg-a, —, Izlaz.
    auto* datoteka = new wxMenu();
    _mi(datoteka, id_open, "&Otvori\tCtrl+O");
    on(id_open, &MainFrame::on_open);
    _mi(datoteka, id_save, "&Sačuvaj\tCtrl+S");
    on(id_save, &MainFrame::on_save);
    _mi(datoteka, id_saveas, "Sačuvaj &kao…\tCtrl+Shift+S");
    on(id_saveas, &MainFrame::on_save_as);
    datoteka->AppendSeparator();
    _mi(datoteka, id_shrink_file, "Smanji &veličinu fajla\tAlt+Shift+1");
    on(id_shrink_file, &MainFrame::on_shrink);
    datoteka->AppendSeparator();
    _mi(datoteka, id_close, "&Zatvori fajl\tCtrl+W");
    on(id_close, &MainFrame::on_close_file);
    datoteka->AppendSeparator();
    _mi(datoteka, id_ffmpeg_putanja, "Podesi putanju do &FFmpeg-a…");
    on(id_ffmpeg_putanja, &MainFrame::on_podesi_ffmpeg_putanju);
    datoteka->AppendSeparator();
    _mi(datoteka, id_exit, "&Izlaz\tAlt+F4");
    on(id_exit, &MainFrame::on_izlaz_meni);
    _submenu(bar, datoteka, "&Datoteka");

    // 2. Uređivanje: Poništi, Vrati, —, Selektuj sve, —, Početni marker,
    //    Završni marker, Trim, —, Kopiraj, Iseci, Zalepi, Obriši, —,
    //    Idi na vreme, —, Uvećaj označeno.
    auto* uredjivanje = new wxMenu();
    _mi(uredjivanje, id_undo, "&Poništi\tCtrl+Z");
    on(id_undo, &MainFrame::on_undo);
    _mi(uredjivanje, id_redo, "&Vrati\tCtrl+Y");
    on(id_redo, &MainFrame::on_redo);
    uredjivanje->AppendSeparator();
    _mi(uredjivanje, id_selall, "Selektuj &sve\tCtrl+Shift+Y");
    on(id_selall, &MainFrame::on_select_all);
    uredjivanje->AppendSeparator();
    _mi(uredjivanje, id_mark_in, "&Početni marker  [Ctrl+Shift+Q]");
    on(id_mark_in, &MainFrame::on_mark_in);
    _mi(uredjivanje, id_mark_out, "Za&vršni marker  [Ctrl+Shift+E]");
    on(id_mark_out, &MainFrame::on_mark_out);
    _mi(uredjivanje, id_trim, "&Trim (zadrži između markera)\tCtrl+T");
    on(id_trim, &MainFrame::on_trim);
    uredjivanje->AppendSeparator();
    _mi(uredjivanje, id_kopiraj, "&Kopiraj selektovano\tCtrl+Shift+C");
    on(id_kopiraj, &MainFrame::on_kopiraj_seg);
    _mi(uredjivanje, id_iseci, "&Iseci selektovano\tCtrl+Shift+X");
    on(id_iseci, &MainFrame::on_iseci_seg);
    _mi(uredjivanje, id_zalepi, "&Zalepi selektovano\tCtrl+Shift+V");
    on(id_zalepi, &MainFrame::on_zalepi_seg);
    _mi(uredjivanje, id_delete, "&Obriši selektovano\tDel");
    on(id_delete, &MainFrame::on_delete_seg);
    uredjivanje->AppendSeparator();
    _mi(uredjivanje, id_goto, "&Idi na vreme\tCtrl+G");
    on(id_goto, &MainFrame::on_goto);
    uredjivanje->AppendSeparator();
    _mi(uredjivanje, id_uvecaj, "&Uvećaj označeno  [Alt+Shift+Z]");
    on(id_uvecaj, &MainFrame::on_uvecaj);
    _submenu(bar, uredjivanje, "&Uređivanje");

    // 3. Spajanje.
    auto* spajanje = new wxMenu();
    auto spoji = [this](int id, const char* pozicija) {
        Bind(wxEVT_MENU, [this, pozicija](wxCommandEvent& e) { on_spoji(e, pozicija); }, id);
    };
    _mi(spajanje, id_spoji_marker_in, "Zalepi na &početni marker  [Ctrl+Shift+J]");
    spoji(id_spoji_marker_in, "marker_in");
    _mi(spajanje, id_spoji_marker_out, "Zalepi na za&vršni marker  [Ctrl+Shift+H]");
    spoji(id_spoji_marker_out, "marker_out");
    spajanje->AppendSeparator();
    _mi(spajanje, id_spoji_pocetak, "Zalepi na &početak datoteke  [Ctrl+Shift+B]");
    spoji(id_spoji_pocetak, "pocetak");
    _mi(spajanje, id_spoji_kraj, "Zalepi na &kraj datoteke  [Ctrl+Shift+K]");
    spoji(id_spoji_kraj, "kraj");
    spajanje->AppendSeparator();
    _mi(spajanje, id_spoji_vise, "Spoji više datoteka u jednu  [Ctrl+Shift+D]");
    on(id_spoji_vise, &MainFrame::on_spoji_vise);
    _submenu(bar, spajanje, "&Spajanje");

    // 4. Ubacivanje.
    auto* ubacivanje = new wxMenu();
    _mi(ubacivanje, id_dodaj_sliku, "Dodaj &sliku kao pozadinu  [Ctrl+Shift+I]");
    on(id_dodaj_sliku, &MainFrame::on_dodaj_sliku);
    _mi(ubacivanje, id_dodaj_tekst, "Dodaj &tekst  [Ctrl+Shift+T]");
    on(id_dodaj_tekst, &MainFrame::on_dodaj_tekst);
    _mi(ubacivanje, id_dodaj_audio, "Dodaj &audio podlogu  [Ctrl+Shift+P]");
    on(id_dodaj_audio, &MainFrame::on_dodaj_audio);
    _mi(ubacivanje, id_dodaj_titl, "Dodaj &titlove  [Ctrl+Shift+F]");
    on(id_dodaj_titl, &MainFrame::on_dodaj_titl);
    _submenu(bar, ubacivanje, "&Ubacivanje");

    // 5. Greške.
    auto* greske_meni = new wxMenu();
    _mi(greske_meni, id_greska_start, "Označi &početak greške  [Ctrl+Shift+N]");
    on(id_greska_start, &MainFrame::on_greska_start);
    _mi(greske_meni, id_greska_end, "Označi &kraj greške  [Ctrl+Shift+M]");
    on(id_greska_end, &MainFrame::on_greska_end);
    greske_meni->AppendSeparator();
    _mi(greske_meni, id_greske_lista, "&Lista grešaka\tCtrl+L");
    on(id_greske_lista, &MainFrame::on_greske_lista);
    greske_meni->AppendSeparator();
    _mi(greske_meni, id_greske_brisi, "&Obriši sve greške iz datoteke  [Ctrl+Shift+Del]");
    on(id_greske_brisi, &MainFrame::on_greske_brisi);
    _submenu(bar, greske_meni, "&Greške");

    // 6. Oznake.
    auto* oznake_meni = new wxMenu();
    _mi(oznake_meni, id_dodaj_oznaku, "&Dodaj oznaku  [Ctrl+Q]");
    on(id_dodaj_oznaku, &MainFrame::on_dodaj_oznaku);
    _mi(oznake_meni, id_lista_oznaka, "&Lista oznaka  [Ctrl+Shift+L]");
    on(id_lista_oznaka, &MainFrame::on_lista_oznaka);
    oznake_meni->AppendSeparator();
    _mi(oznake_meni, id_podeli_oznake, "&Podeli po oznakama  [Alt+Shift+P]");
    on(id_podeli_oznake, &MainFrame::on_podeli_oznake);
    oznake_meni->AppendSeparator();
    _mi(oznake_meni, id_obrisi_oznake, "&Obriši sve oznake  [Alt+Shift+M]");
    on(id_obrisi_oznake, &MainFrame::on_obrisi_oznake);
    _submenu(bar, oznake_meni, "&Oznake");

    // 7. Tišine.
    auto* tisine = new wxMenu();
    _mi(tisine, id_dodaj_tisinu, "Dodaj &tišinu  [Ctrl+Shift+O]");
    on(id_dodaj_tisinu, &MainFrame::on_dodaj_tisinu);
    _mi(tisine, id_ukloni_tisinu, "Uk&loni tišinu  [Ctrl+Shift+G]");
    on(id_ukloni_tisinu, &MainFrame::on_ukloni_tisinu);
    _submenu(bar, tisine, "&Tišine");

    // 8. Puštanje.
    auto* pustanje = new wxMenu();
    _mi(pustanje, id_playpause, "&Pusti / Pauziraj\tSpace");
    on(id_playpause, &MainFrame::on_play_pause);
    _mi(pustanje, id_stop, "&Zaustavi\tF5");
    on(id_stop, &MainFrame::on_stop);
    _mi(pustanje, id_preslusaj_rez, "Preslušaj &rez  [Ctrl+P]");
    on(id_preslusaj_rez, &MainFrame::on_preslusaj_rez);
    pustanje->AppendSeparator();
    _mi(pustanje, id_zabelezi, "Za&beleži poziciju\tCtrl+F2");
    on(id_zabelezi, &MainFrame::on_zabelezi);
    _mi(pustanje, id_idi_poz, "&Idi na zabeleženu poziciju\tF2");
    on(id_idi_poz, &MainFrame::on_idi_poz);
    pustanje->AppendSeparator();
    _mi(pustanje, id_gde_kursor, "&Gde je kursor\tF7");
    on(id_gde_kursor, &MainFrame::on_gde_kursor);
    _mi(pustanje, id_sta_oznaceno, "Šta je &označeno\tF8");
    on(id_sta_oznaceno, &MainFrame::on_sta_oznaceno);
    _mi(pustanje, id_o_fajlu, "O &fajlu\tF11");
    on(id_o_fajlu, &MainFrame::on_o_fajlu);
    _mi(pustanje, id_dnevnik, "&Dnevnik događaja i nazad\tF6");
    on(id_dnevnik, &MainFrame::on_dnevnik);
    _submenu(bar, pustanje, "&Puštanje");

    // 9. Navigacija.
    auto* navigacija = new wxMenu();
    const struct {
        int* id;
        const char* label;
        int delta;
    } steps[] = {
        {&id_back1, "1 sek unazad  [leva strelica]", -1},
        {&id_fwd1, "1 sek unapred  [desna strelica]", 1},
        {&id_back5, "5 sek unazad  [Ctrl+leva strelica]", -5},
        {&id_fwd5, "5 sek unapred  [Ctrl+desna strelica]", 5},
        {&id_back30, "30 sek unazad  [Ctrl+Shift+leva strelica]", -30},
        {&id_fwd30, "30 sek unapred  [Ctrl+Shift+desna strelica]", 30},
        {&id_back60, "60 sek unazad  [Alt+leva strelica]", -60},
        {&id_fwd60, "60 sek unapred  [Alt+desna strelica]", 60},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (i > 0 && i % 2 == 0) navigacija->AppendSeparator();
        _mi(navigacija, *steps[i].id, steps[i].label);
        int delta = steps[i].delta;
        Bind(wxEVT_MENU, [this, delta](wxCommandEvent&) { _seek(delta); }, *steps[i].id);
    }
    navigacija->AppendSeparator();
    _mi(navigacija, id_go_start, "Na početak  [Ctrl+Home]");
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { _seek_to(0.0, t("Skok na početak")); }, id_go_start);
    _mi(navigacija, id_go_end, "Na kraj  [Ctrl+End]");
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { _seek_to(duration.value_or(0.0), t("Skok na kraj")); }, id_go_end);
    // Finding a place by ear: fine steps that sound, and jumps between pauses.
    navigacija->AppendSeparator();
    const struct {
        int* id;
        const char* label;
        void (MainFrame::*handler)(int);
        int direction;
    } by_ear[] = {
        {&id_fino_nazad, "0,1 s unazad uz zvuk  [zarez]", &MainFrame::_fini_korak, -1},
        {&id_fino_napred, "0,1 s unapred uz zvuk  [tačka]", &MainFrame::_fini_korak, 1},
        {&id_sitno_nazad, "Jedna slika ili 10 ms unazad  [Shift+zarez]", &MainFrame::_sitni_korak, -1},
        {&id_sitno_napred, "Jedna slika ili 10 ms unapred  [Shift+tačka]", &MainFrame::_sitni_korak, 1},
        {&id_zvuk_prethodni, "Prethodni zvuk posle pauze  [strelica gore]", &MainFrame::_skok_na_zvuk, -1},
        {&id_zvuk_sledeci, "Sledeći zvuk posle pauze  [strelica dole]", &MainFrame::_skok_na_zvuk, 1},
        {&id_pauza_prethodna, "Prethodna pauza  [Ctrl+strelica gore]", &MainFrame::_skok_na_pauzu, -1},
        {&id_pauza_sledeca, "Sledeća pauza  [Ctrl+strelica dole]", &MainFrame::_skok_na_pauzu, 1},
    };
    for (size_t i = 0; i < std::size(by_ear); ++i) {
        if (i == 4) navigacija->AppendSeparator();
        _mi(navigacija, *by_ear[i].id, by_ear[i].label);
        auto handler = by_ear[i].handler;
        int direction = by_ear[i].direction;
        Bind(wxEVT_MENU, [this, handler, direction](wxCommandEvent&) { (this->*handler)(direction); },
             *by_ear[i].id);
    }
    _submenu(bar, navigacija, "&Navigacija");

    // 10. Audio efekti.
    auto* audio = new wxMenu();
    _mi(audio, id_auto_fix, "&Automatski popravi audio\tCtrl+Shift+A");
    on(id_auto_fix, &MainFrame::on_auto_fix);
    audio->AppendSeparator();
    _mi(audio, id_normalize, "&Normalizacija\tCtrl+Shift+1");
    on(id_normalize, &MainFrame::on_normalize);
    _mi(audio, id_denoise, "&Uklanjanje šuma i echa\tCtrl+Shift+2");
    on(id_denoise, &MainFrame::on_denoise);
    audio->AppendSeparator();
    _mi(audio, id_boost, "&Ukloni klik (declick)\tCtrl+Shift+3");
    on(id_boost, &MainFrame::on_boost);
    _mi(audio, id_bassboost, "&Bass boost\tCtrl+Shift+4");
    on(id_bassboost, &MainFrame::on_bassboost);
    _mi(audio, id_compress, "&Izjednači glasnoću\tCtrl+Shift+5");
    on(id_compress, &MainFrame::on_compress);
    audio->AppendSeparator();

    const struct {
        int* id;
        const char* label;
        double factor;
    } speeds[] = {
        {&id_speed125, "Ubrzaj &1.25x\tCtrl+Shift+6", 1.25},
        {&id_speed150, "Ubrzaj 1.&5x\tCtrl+Shift+7", 1.5},
        {&id_speed200, "Ubrzaj &2x\tCtrl+Shift+8", 2.0},
        {&id_speed_normal, "&Normalna brzina\tCtrl+Shift+9", 1.0},
    };
    for (const auto& sp : speeds) {
        _mi(audio, *sp.id, sp.label);
        double factor = sp.factor;
        Bind(wxEVT_MENU, [this, factor](wxCommandEvent& e) { on_speed(e, factor); }, *sp.id);
    }
    audio->AppendSeparator();
    _mi(audio, id_extract, "I&zvuci zvuk\tCtrl+Shift+0");
    on(id_extract, &MainFrame::on_extract_audio);
    audio->AppendSeparator();

    _mi(audio, id_fadeout, "Postepeno &utišaj\tCtrl+Shift+U");
    on(id_fadeout, &MainFrame::on_fadeout);
    _mi(audio, id_fadein, "Postepeno p&ojačaj\tCtrl+Shift+R");
    on(id_fadein, &MainFrame::on_fadein);
    audio->AppendSeparator();
    _mi(audio, id_stereo_to_mono, "Stereo u &mono\tCtrl+F9");
    on(id_stereo_to_mono, &MainFrame::on_stereo_to_mono);
    _mi(audio, id_mono_to_stereo, "&Mono u stereo\tCtrl+F10");
    on(id_mono_to_stereo, &MainFrame::on_mono_to_stereo);
    audio->AppendSeparator();

    _mi(audio, id_auto_trim, "&Auto-trim tišine na ivicama  [Ctrl+Shift+W]");
    on(id_auto_trim, &MainFrame::on_auto_trim);
    _submenu(bar, audio, "&Audio efekti");

    // 11. Video efekti.
    auto* video = new wxMenu();
    _mi(video, id_brightness, "Auto &osvetljenje i kontrast\tAlt+Shift+2");
    on(id_brightness, &MainFrame::on_brightness);
    _mi(video, id_crop_auto, "Ukloni &crne pruge\tAlt+Shift+3");
    on(id_crop_auto, &MainFrame::on_crop_auto);
    _mi(video, id_stabilize, "&Stabilizacija slike\tAlt+Shift+7");
    on(id_stabilize, &MainFrame::on_stabilize);
    _mi(video, id_auto_orient, "Automatski ispravi &orjentaciju\tAlt+Shift+8");
    on(id_auto_orient, &MainFrame::on_auto_orient);
    video->AppendSeparator();
    _mi(video, id_rot90, "Rotacija &90 stepeni\tAlt+Shift+4");
    _mi(video, id_rot180, "Rotacija &180 stepeni\tAlt+Shift+5");
    _mi(video, id_rot270, "Rotacija &270 stepeni\tAlt+Shift+6");
    for (auto [id, stepeni] : {std::pair{id_rot90, 90}, std::pair{id_rot180, 180}, std::pair{id_rot270, 270}})
        Bind(wxEVT_MENU, [this, stepeni = stepeni](wxCommandEvent& e) { on_rotate(e, stepeni); }, id);
    _submenu(bar, video, "&Video efekti");

    // 12. Teme.
    auto* teme = new wxMenu();
    _item_tema_svetla = teme->AppendRadioItem(id_tema_svetla, wxs(t("&Svetla tema")));
    _item_tema_tamna = teme->AppendRadioItem(id_tema_tamna, wxs(t("&Tamna tema")));
    _menu_item_originals[id_tema_svetla] = "&Svetla tema";
    _menu_item_originals[id_tema_tamna] = "&Tamna tema";
    _item_tema_tamna->Check(true);
    teme->AppendSeparator();
    _item_vreme_sat = teme->AppendCheckItem(id_vreme_sat, wxs(t("Izgovaraj vreme kao &sat")));
    _menu_item_originals[id_vreme_sat] = "Izgovaraj vreme kao &sat";
    _item_vreme_sat->Check(_vreme_kao_sat);
    on(id_vreme_sat, &MainFrame::on_vreme_sat);
    _submenu(bar, teme, "&Teme");
    on(id_tema_svetla, &MainFrame::on_tema_svetla);
    on(id_tema_tamna, &MainFrame::on_tema_tamna);

    // 13. Jezik.
    auto* jezik = new wxMenu();
    _mi(jezik, id_izaberi_jezik, "&Izaberi jezik prikaza\tCtrl+F3");
    on(id_izaberi_jezik, &MainFrame::on_izaberi_jezik);
    _submenu(bar, jezik, "&Jezik");

    // 14. Pomoć.
    auto* pomoc = new wxMenu();
    _mi(pomoc, id_help, "&Tekstualna pomoć\tF1");
    on(id_help, &MainFrame::on_help);
    _mi(pomoc, id_help_web, "&Web pomoć\tCtrl+F1");
    on(id_help_web, &MainFrame::on_help_web);
    _submenu(bar, pomoc, "Po&moć");

    SetMenuBar(bar);
    if (_tema == "tamna") {
        _item_tema_tamna->Check(true);
    } else {
        _item_tema_svetla->Check(true);
    }
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_exit, this);
}

namespace {
// Frames whose menu is open: while one is, the arrows and letters belong to
// the menu (F10 then Down must open the File menu, not jump to a sound).
std::set<const wxWindow*> g_menu_open;
}  // namespace

void MainFrame::_bind_keys() {
    Bind(wxEVT_CHAR_HOOK, &MainFrame::_on_key, this);
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
        g_menu_open.insert(this);
        e.Skip();
    });
    Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
        // A submenu closing inside an open menu leaves the menu open; the
        // bar's own menus report their close with no parent.
        if (!e.GetMenu() || !e.GetMenu()->GetParent()) g_menu_open.erase(this);
        e.Skip();
    });
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == this) g_menu_open.erase(this);
        e.Skip();
    });
    Bind(wxEVT_TIMER, &MainFrame::_on_play_tick, this, _play_timer.GetId());
    // Keys that some of these commands also have in the hook reach the hook
    // first; the table serves the rest (Alt+Shift+1).
    wxAcceleratorEntry entries[] = {
        {wxACCEL_ALT | wxACCEL_SHIFT, '1', id_shrink_file},
        // GTK reports Alt+Shift+1 by its shifted character.
        {wxACCEL_ALT | wxACCEL_SHIFT, '!', id_shrink_file},
        {wxACCEL_ALT | wxACCEL_SHIFT, '2', id_brightness},
        {wxACCEL_ALT | wxACCEL_SHIFT, '3', id_crop_auto},
        {wxACCEL_ALT | wxACCEL_SHIFT, '7', id_stabilize},
        {wxACCEL_ALT | wxACCEL_SHIFT, '8', id_auto_orient},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'W', id_auto_trim},
        {wxACCEL_ALT | wxACCEL_SHIFT, '4', id_accel_rot90},
        {wxACCEL_ALT | wxACCEL_SHIFT, '5', id_accel_rot180},
        {wxACCEL_ALT | wxACCEL_SHIFT, '6', id_accel_rot270},
        {wxACCEL_CTRL, 'Q', id_dodaj_oznaku},
        {wxACCEL_CTRL, 'L', id_greske_lista},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'L', id_lista_oznaka},
        {wxACCEL_ALT | wxACCEL_SHIFT, 'P', id_podeli_oznake},
        {wxACCEL_ALT | wxACCEL_SHIFT, 'M', id_obrisi_oznake},
        {wxACCEL_ALT | wxACCEL_SHIFT, 'Z', id_uvecaj},
        {wxACCEL_CTRL, WXK_F9, id_stereo_to_mono},
        {wxACCEL_CTRL, WXK_F10, id_mono_to_stereo},
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(entries)), entries));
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
    if (g_menu_open.count(this)) {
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
    // Handlers called from here get no event of their own.
    wxCommandEvent ev;
    switch (action.cmd) {
        // One case per command whose handler exists; a subsystem adds its
        // case when it adds its handler. Commands without a case go on to
        // the menus and the accelerator table.
        case KeyCmd::Goto: on_goto(ev); return;
        case KeyCmd::CloseFile: on_close_file(ev); return;
        case KeyCmd::PlayPause: on_play_pause(ev); return;
        case KeyCmd::Stop: on_stop(ev); return;
        case KeyCmd::Zabelezi: on_zabelezi(ev); return;
        case KeyCmd::IdiPoz: on_idi_poz(ev); return;
        case KeyCmd::Seek: _seek(static_cast<int>(action.number)); return;
        case KeyCmd::GreskaStart: on_greska_start(ev); return;
        case KeyCmd::GreskaEnd: on_greska_end(ev); return;
        case KeyCmd::GreskeLista: on_greske_lista(ev); return;
        case KeyCmd::GreskeBrisi: on_greske_brisi(ev); return;
        case KeyCmd::DodajOznaku: on_dodaj_oznaku(ev); return;
        case KeyCmd::ListaOznaka: on_lista_oznaka(ev); return;
        case KeyCmd::ObrisiOznake: on_obrisi_oznake(ev); return;
        case KeyCmd::PodeliOznake: on_podeli_oznake(ev); return;
        case KeyCmd::GoStart: _seek_to(0.0, t("Skok na početak")); return;
        case KeyCmd::GoEnd: _seek_to(duration.value_or(0.0), t("Skok na kraj")); return;
        case KeyCmd::SelectAll: on_select_all(ev); return;
        case KeyCmd::KopirajSeg: on_kopiraj_seg(ev); return;
        case KeyCmd::IseciSeg: on_iseci_seg(ev); return;
        case KeyCmd::ZalepiSeg: on_zalepi_seg(ev); return;
        case KeyCmd::MarkIn: on_mark_in(ev); return;
        case KeyCmd::MarkOut: on_mark_out(ev); return;
        case KeyCmd::Trim: on_trim(ev); return;
        case KeyCmd::DeleteSeg: on_delete_seg(ev); return;
        // audio effects
        case KeyCmd::AutoFix: on_auto_fix(ev); return;
        case KeyCmd::Normalize: on_normalize(ev); return;
        case KeyCmd::Denoise: on_denoise(ev); return;
        case KeyCmd::Boost: on_boost(ev); return;
        case KeyCmd::Bassboost: on_bassboost(ev); return;
        case KeyCmd::Compress: on_compress(ev); return;
        case KeyCmd::Fadeout: on_fadeout(ev); return;
        case KeyCmd::Fadein: on_fadein(ev); return;
        case KeyCmd::StereoToMono: on_stereo_to_mono(ev); return;
        case KeyCmd::MonoToStereo: on_mono_to_stereo(ev); return;

        // speed, silences, extraction
        case KeyCmd::Speed: on_speed(ev, action.number); return;

        case KeyCmd::ExtractAudio: on_extract_audio(ev); return;
        case KeyCmd::DodajTisinu: on_dodaj_tisinu(ev); return;
        case KeyCmd::UkloniTisinu: on_ukloni_tisinu(ev); return;
        case KeyCmd::AutoTrim: on_auto_trim(ev); return;

        // video effects, zoom, background image
        case KeyCmd::Brightness: on_brightness(ev); return;
        case KeyCmd::CropAuto: on_crop_auto(ev); return;
        case KeyCmd::Rotate: on_rotate(ev, static_cast<int>(action.number)); return;
        case KeyCmd::Stabilize: on_stabilize(ev); return;
        case KeyCmd::AutoOrient: on_auto_orient(ev); return;
        case KeyCmd::Uvecaj:
            _ton(660, 80);
            on_uvecaj(ev);
            return;
        case KeyCmd::DodajSliku: on_dodaj_sliku(ev); return;

        // text, audio bed, subtitles
        case KeyCmd::DodajTekst: on_dodaj_tekst(ev); return;
        case KeyCmd::DodajAudio: on_dodaj_audio(ev); return;
        case KeyCmd::DodajTitl: on_dodaj_titl(ev); return;

        // joining
        case KeyCmd::Spoji: on_spoji(ev, action.target); return;
        case KeyCmd::SpojiVise: on_spoji_vise(ev); return;

        // help and language
        case KeyCmd::Help: on_help(ev); return;
        case KeyCmd::HelpWeb: on_help_web(ev); return;
        case KeyCmd::IzaberiJezik: on_izaberi_jezik(ev); return;

        // listening aids
        case KeyCmd::Dnevnik: on_dnevnik(ev); return;
        case KeyCmd::GdeKursor: on_gde_kursor(ev); return;
        case KeyCmd::StaOznaceno: on_sta_oznaceno(ev); return;
        case KeyCmd::OFajlu: on_o_fajlu(ev); return;

        // finding a place by ear
        case KeyCmd::FineStep: _fini_korak(static_cast<int>(action.number)); return;
        case KeyCmd::SmallStep: _sitni_korak(static_cast<int>(action.number)); return;
        case KeyCmd::SoundJump: _skok_na_zvuk(static_cast<int>(action.number)); return;
        case KeyCmd::PauseJump: _skok_na_pauzu(static_cast<int>(action.number)); return;
        case KeyCmd::HearCut: on_preslusaj_rez(ev); return;

        default: event.Skip(); return;
    }
}
