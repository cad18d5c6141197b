/*
 * Holds the program's commands as one table, each row tying a menu entry to its handler, its key
 * action and its texts. A row names either a MainFrame method in .on or one of the small functions
 * below in .run; those functions take their value from a KeyAction, so several rows can share one.
 * command_for() goes the other way, from a key action back to the row whose hook equals it. The
 * table holds no window: the .run functions are given the frame when called, so one table serves
 * the whole process.
 */
#include "app/command_table.hpp"

#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"

namespace {

using F = MainFrame;
using K = KeyCmd;
using Kind = CommandRow::Kind;

// Builds the value for a row's .hook, with defaults for commands that need no value. Seek rows
// pass a number, as in act(K::Seek, -5); the Spoji rows have to write the 0 for the unused number
// to reach the third argument, as in act(K::Spoji, 0, "kraj").
KeyAction act(KeyCmd cmd, double number = 0.0, std::string target = {}) {
    return KeyAction{cmd, number, std::move(target)};
}

// Short names for the three modifier positions in .accel, in the order Ctrl, Shift, Alt, followed
// by the key: {C, n, n, 'L'} is Ctrl+L and {n, S, A, 'P'} is Alt+Shift+P. C, S and A are all plain
// true, so the position decides the modifier, not the name. A letter in the wrong place still
// compiles and silently means another shortcut.
constexpr bool C = true, S = true, A = true, n = false;

// Shared by the four rows that paste at a given place. The place travels as the text in target:
// "marker_in", "marker_out", "pocetak" or "kraj". It is passed on unchanged and unchecked, so a
// new row must use a word that on_spoji knows.
void spoji(F& f, wxCommandEvent& e, const KeyAction& a) { f.on_spoji(e, a.target); }
// Moves relative to the current place, by the signed number of seconds that the labels name;
// negative goes back. The id_back5 hook carries -5.0 and becomes _seek(-5). The cast cuts off
// fractions, which costs nothing for the whole numbers in the table, but a row with 0.5 would ask
// for a move of 0.
void seek(F& f, wxCommandEvent&, const KeyAction& a) { f._seek(static_cast<int>(a.number)); }
// An absolute jump, so the action's number is not used. The message goes through t when the
// command runs, not when the table is built.
void go_start(F& f, wxCommandEvent&, const KeyAction&) { f._seek_to(0.0, t("Skok na početak")); }
// The duration may be empty. The target is then 0.0, the same as for go_start, though the message
// still speaks of the end.
void go_end(F& f, wxCommandEvent&, const KeyAction&) { f._seek_to(f.duration.value_or(0.0), t("Skok na kraj")); }
// Here number is a direction, -1 back and 1 forward, not a length of time. The 0,1 s in the labels
// is only text; the length of the step is up to _fini_korak, so a change there needs the labels
// and guide texts changed too.
void fine_step(F& f, wxCommandEvent&, const KeyAction& a) { f._fini_korak(static_cast<int>(a.number)); }
// Also a direction of -1 or 1. The labels promise one picture or 10 ms, and the choice between the
// two is left to _sitni_korak.
void small_step(F& f, wxCommandEvent&, const KeyAction& a) { f._sitni_korak(static_cast<int>(a.number)); }
// The sign picks the previous (-1) or the next (1) sound after a pause. The function only passes
// it on; the search itself happens in _skok_na_zvuk.
void sound_jump(F& f, wxCommandEvent&, const KeyAction& a) { f._skok_na_zvuk(static_cast<int>(a.number)); }
// The same signs as sound_jump, but the target is the pause itself, not the sound that follows it.
void pause_jump(F& f, wxCommandEvent&, const KeyAction& a) { f._skok_na_pauzu(static_cast<int>(a.number)); }
// The number is a factor and stays a double. A cast to int, as in the functions around it, would
// turn 1.25 and 1.5 into 1, the value that the normal speed row uses. The event is passed on as
// well, because on_speed has the form of a menu handler with one more argument.
void speed(F& f, wxCommandEvent& e, const KeyAction& a) { f.on_speed(e, a.number); }
// The number is the angle in degrees. The rows use 90, 180 and 270, which a double holds exactly,
// so the cast gives the same whole number back.
void rotate(F& f, wxCommandEvent& e, const KeyAction& a) { f.on_rotate(e, static_cast<int>(a.number)); }

}  // namespace

const std::vector<CommandRow>& command_table() {
    // Built on the first call and kept until the program ends; the language makes that
    // initialisation run once even with several threads. The menu, label and guide texts are
    // stored as written and not passed through t, since a translation taken here would stay fixed
    // when the language changes. Ids and menu items are stored as addresses of MainFrame members,
    // not as their values. Fields must be named in the order in which CommandRow declares them, or
    // the row does not compile. In labels, text after \t is read by wxWidgets as a shortcut, while
    // a key in square brackets is only shown.
    static const std::vector<CommandRow> rows = {
        // Datoteka
        {.menu = "&Datoteka", .id = &F::id_open, .label = "&Otvori\tCtrl+O", .on = &F::on_open,
         .guide = "Otvori datoteku"},
        {.menu = "&Datoteka", .id = &F::id_save, .label = "&Sačuvaj\tCtrl+S", .on = &F::on_save, .guide = "Sačuvaj"},
        {.menu = "&Datoteka", .id = &F::id_saveas, .label = "Sačuvaj &kao…\tCtrl+Shift+S", .on = &F::on_save_as,
         .guide = "Sačuvaj kao"},
        {.menu = "&Datoteka", .id = &F::id_shrink_file, .label = "Smanji &veličinu fajla\tAlt+Shift+1",
         .on = &F::on_shrink, .separator_before = true,
         // GTK reports Alt+Shift+1 by its shifted character.
         .accel = {{n, S, A, '1'}, {n, S, A, '!'}}, .guide = "Smanji veličinu fajla"},
        {.menu = "&Datoteka", .id = &F::id_close, .label = "&Zatvori fajl\tCtrl+W", .on = &F::on_close_file,
         .hook = act(K::CloseFile), .separator_before = true, .guide = "Zatvori fajl"},
        {.menu = "&Datoteka", .id = &F::id_ffmpeg_putanja, .label = "Podesi putanju do &FFmpeg-a…",
         .on = &F::on_podesi_ffmpeg_putanju, .separator_before = true},
        {.menu = "&Datoteka", .id = &F::id_exit, .label = "&Izlaz\tAlt+F4", .on = &F::on_izlaz_meni,
         .separator_before = true, .guide = "Izlaz"},

        // Uređivanje
        {.menu = "&Uređivanje", .id = &F::id_undo, .label = "&Poništi\tCtrl+Z", .on = &F::on_undo,
         .guide = "Poništi"},
        {.menu = "&Uređivanje", .id = &F::id_redo, .label = "&Vrati\tCtrl+Y", .on = &F::on_redo, .guide = "Vrati"},
        {.menu = "&Uređivanje", .id = &F::id_selall, .label = "Selektuj &sve\tCtrl+Shift+Y", .on = &F::on_select_all,
         .hook = act(K::SelectAll), .separator_before = true, .guide = "Selektuj sve"},
        {.menu = "&Uređivanje", .id = &F::id_mark_in, .label = "&Početni marker  [Ctrl+Shift+Q]",
         .on = &F::on_mark_in, .hook = act(K::MarkIn), .separator_before = true, .guide = "Početni marker"},
        {.menu = "&Uređivanje", .id = &F::id_mark_out, .label = "Za&vršni marker  [Ctrl+Shift+E]",
         .on = &F::on_mark_out, .hook = act(K::MarkOut), .guide = "Završni marker"},
        {.menu = "&Uređivanje", .id = &F::id_trim, .label = "&Trim (zadrži između markera)\tCtrl+T",
         .on = &F::on_trim, .hook = act(K::Trim), .guide = "Trim"},
        {.menu = "&Uređivanje", .id = &F::id_kopiraj, .label = "&Kopiraj selektovano\tCtrl+Shift+C",
         .on = &F::on_kopiraj_seg, .hook = act(K::KopirajSeg), .separator_before = true,
         .guide = "Kopiraj selektovano"},
        {.menu = "&Uređivanje", .id = &F::id_iseci, .label = "&Iseci selektovano\tCtrl+Shift+X",
         .on = &F::on_iseci_seg, .hook = act(K::IseciSeg), .guide = "Iseci selektovano"},
        {.menu = "&Uređivanje", .id = &F::id_zalepi, .label = "&Zalepi selektovano\tCtrl+Shift+V",
         .on = &F::on_zalepi_seg, .hook = act(K::ZalepiSeg), .guide = "Zalepi selektovano"},
        {.menu = "&Uređivanje", .id = &F::id_delete, .label = "&Obriši selektovano\tDel", .on = &F::on_delete_seg,
         .hook = act(K::DeleteSeg), .guide = "Obriši selektovano"},
        {.menu = "&Uređivanje", .id = &F::id_goto, .label = "&Idi na vreme\tCtrl+G", .on = &F::on_goto,
         .hook = act(K::Goto), .separator_before = true, .guide = "Idi na vreme"},
        {.menu = "&Uređivanje", .id = &F::id_uvecaj, .label = "&Uvećaj označeno  [Alt+Shift+Z]", .on = &F::on_uvecaj,
         .hook = act(K::Uvecaj), .separator_before = true, .accel = {{n, S, A, 'Z'}}, .guide = "Uvećaj označeno",
         .tone_from_key = true},

        // Spajanje
        {.menu = "&Spajanje", .id = &F::id_spoji_marker_in, .label = "Zalepi na &početni marker  [Ctrl+Shift+J]",
         .run = spoji, .hook = act(K::Spoji, 0, "marker_in"), .guide = "Zalepi na početni marker"},
        {.menu = "&Spajanje", .id = &F::id_spoji_marker_out, .label = "Zalepi na za&vršni marker  [Ctrl+Shift+H]",
         .run = spoji, .hook = act(K::Spoji, 0, "marker_out"), .guide = "Zalepi na završni marker"},
        {.menu = "&Spajanje", .id = &F::id_spoji_pocetak, .label = "Zalepi na &početak datoteke  [Ctrl+Shift+B]",
         .run = spoji, .hook = act(K::Spoji, 0, "pocetak"), .separator_before = true,
         .guide = "Zalepi na početak datoteke"},
        {.menu = "&Spajanje", .id = &F::id_spoji_kraj, .label = "Zalepi na &kraj datoteke  [Ctrl+Shift+K]",
         .run = spoji, .hook = act(K::Spoji, 0, "kraj"), .guide = "Zalepi na kraj datoteke"},
        {.menu = "&Spajanje", .id = &F::id_spoji_vise, .label = "Spoji više datoteka u jednu  [Ctrl+Shift+D]",
         .on = &F::on_spoji_vise, .hook = act(K::SpojiVise), .separator_before = true,
         .guide = "Spoji više datoteka u jednu"},

        // Ubacivanje
        {.menu = "&Ubacivanje", .id = &F::id_dodaj_sliku, .label = "Dodaj &sliku kao pozadinu  [Ctrl+Shift+I]",
         .on = &F::on_dodaj_sliku, .hook = act(K::DodajSliku), .guide = "Dodaj sliku kao pozadinu"},
        {.menu = "&Ubacivanje", .id = &F::id_dodaj_tekst, .label = "Dodaj &tekst  [Ctrl+Shift+T]",
         .on = &F::on_dodaj_tekst, .hook = act(K::DodajTekst), .guide = "Dodaj tekst"},
        {.menu = "&Ubacivanje", .id = &F::id_dodaj_audio, .label = "Dodaj &audio podlogu  [Ctrl+Shift+P]",
         .on = &F::on_dodaj_audio, .hook = act(K::DodajAudio), .guide = "Dodaj audio podlogu"},
        {.menu = "&Ubacivanje", .id = &F::id_dodaj_titl, .label = "Dodaj &titlove  [Ctrl+Shift+F]",
         .on = &F::on_dodaj_titl, .hook = act(K::DodajTitl), .guide = "Dodaj titlove"},

        // Greške
        {.menu = "&Greške", .id = &F::id_greska_start, .label = "Označi &početak greške  [Ctrl+Shift+N]",
         .on = &F::on_greska_start, .hook = act(K::GreskaStart), .guide = "Označi početak greške"},
        {.menu = "&Greške", .id = &F::id_greska_end, .label = "Označi &kraj greške  [Ctrl+Shift+M]",
         .on = &F::on_greska_end, .hook = act(K::GreskaEnd), .guide = "Označi kraj greške"},
        {.menu = "&Greške", .id = &F::id_greske_lista, .label = "&Lista grešaka\tCtrl+L", .on = &F::on_greske_lista,
         .hook = act(K::GreskeLista), .separator_before = true, .accel = {{C, n, n, 'L'}}, .guide = "Lista grešaka"},
        {.menu = "&Greške", .id = &F::id_greske_brisi, .label = "&Obriši sve greške iz datoteke  [Ctrl+Shift+Del]",
         .on = &F::on_greske_brisi, .hook = act(K::GreskeBrisi), .separator_before = true,
         .guide = "Obriši sve greške iz datoteke"},

        // Oznake
        {.menu = "&Oznake", .id = &F::id_dodaj_oznaku, .label = "&Dodaj oznaku  [Ctrl+Q]", .on = &F::on_dodaj_oznaku,
         .hook = act(K::DodajOznaku), .accel = {{C, n, n, 'Q'}}, .guide = "Dodaj oznaku"},
        {.menu = "&Oznake", .id = &F::id_lista_oznaka, .label = "&Lista oznaka  [Ctrl+Shift+L]",
         .on = &F::on_lista_oznaka, .hook = act(K::ListaOznaka), .accel = {{C, S, n, 'L'}}, .guide = "Lista oznaka"},
        {.menu = "&Oznake", .id = &F::id_podeli_oznake, .label = "&Podeli po oznakama  [Alt+Shift+P]",
         .on = &F::on_podeli_oznake, .hook = act(K::PodeliOznake), .separator_before = true,
         .accel = {{n, S, A, 'P'}}, .guide = "Podeli po oznakama"},
        {.menu = "&Oznake", .id = &F::id_obrisi_oznake, .label = "&Obriši sve oznake  [Alt+Shift+M]",
         .on = &F::on_obrisi_oznake, .hook = act(K::ObrisiOznake), .separator_before = true,
         .accel = {{n, S, A, 'M'}}, .guide = "Obriši sve oznake"},

        // Tišine
        {.menu = "&Tišine", .id = &F::id_dodaj_tisinu, .label = "Dodaj &tišinu  [Ctrl+Shift+O]",
         .on = &F::on_dodaj_tisinu, .hook = act(K::DodajTisinu), .guide = "Dodaj tišinu"},
        {.menu = "&Tišine", .id = &F::id_ukloni_tisinu, .label = "Uk&loni tišinu  [Ctrl+Shift+G]",
         .on = &F::on_ukloni_tisinu, .hook = act(K::UkloniTisinu), .guide = "Ukloni tišinu"},

        // Puštanje
        {.menu = "&Puštanje", .id = &F::id_playpause, .label = "&Pusti / Pauziraj\tSpace", .on = &F::on_play_pause,
         .hook = act(K::PlayPause), .guide = "Pusti ili pauziraj"},
        {.menu = "&Puštanje", .id = &F::id_stop, .label = "&Zaustavi\tF5", .on = &F::on_stop, .hook = act(K::Stop),
         .guide = "Zaustavi"},
        {.menu = "&Puštanje", .id = &F::id_preslusaj_rez, .label = "Preslušaj &rez  [Ctrl+P]",
         .on = &F::on_preslusaj_rez, .hook = act(K::HearCut), .guide = "Preslušaj rez"},
        {.menu = "&Puštanje", .id = &F::id_zabelezi, .label = "Za&beleži poziciju\tCtrl+F2", .on = &F::on_zabelezi,
         .hook = act(K::Zabelezi), .separator_before = true, .guide = "Zabeleži poziciju"},
        {.menu = "&Puštanje", .id = &F::id_idi_poz, .label = "&Idi na zabeleženu poziciju\tF2", .on = &F::on_idi_poz,
         .hook = act(K::IdiPoz), .guide = "Idi na zabeleženu poziciju"},
        {.menu = "&Puštanje", .id = &F::id_gde_kursor, .label = "&Gde je kursor\tF7", .on = &F::on_gde_kursor,
         .hook = act(K::GdeKursor), .separator_before = true, .guide = "Gde je kursor"},
        {.menu = "&Puštanje", .id = &F::id_sta_oznaceno, .label = "Šta je &označeno\tF8", .on = &F::on_sta_oznaceno,
         .hook = act(K::StaOznaceno), .guide = "Šta je označeno"},
        {.menu = "&Puštanje", .id = &F::id_o_fajlu, .label = "O &fajlu\tF11", .on = &F::on_o_fajlu,
         .hook = act(K::OFajlu), .guide = "O fajlu"},
        {.menu = "&Puštanje", .id = &F::id_dnevnik, .label = "&Dnevnik događaja i nazad\tF6", .on = &F::on_dnevnik,
         .hook = act(K::Dnevnik), .guide = "Dnevnik događaja i nazad"},

        // Navigacija
        {.menu = "&Navigacija", .id = &F::id_back1, .label = "1 sek unazad  [leva strelica]", .run = seek,
         .hook = act(K::Seek, -1), .guide = "1 sekunda unazad"},
        {.menu = "&Navigacija", .id = &F::id_fwd1, .label = "1 sek unapred  [desna strelica]", .run = seek,
         .hook = act(K::Seek, 1), .guide = "1 sekunda unapred"},
        {.menu = "&Navigacija", .id = &F::id_back5, .label = "5 sek unazad  [Ctrl+leva strelica]", .run = seek,
         .hook = act(K::Seek, -5), .separator_before = true, .guide = "5 sekundi unazad"},
        {.menu = "&Navigacija", .id = &F::id_fwd5, .label = "5 sek unapred  [Ctrl+desna strelica]", .run = seek,
         .hook = act(K::Seek, 5), .guide = "5 sekundi unapred"},
        {.menu = "&Navigacija", .id = &F::id_back30, .label = "30 sek unazad  [Ctrl+Shift+leva strelica]",
         .run = seek, .hook = act(K::Seek, -30), .separator_before = true, .guide = "30 sekundi unazad"},
        {.menu = "&Navigacija", .id = &F::id_fwd30, .label = "30 sek unapred  [Ctrl+Shift+desna strelica]",
         .run = seek, .hook = act(K::Seek, 30), .guide = "30 sekundi unapred"},
        {.menu = "&Navigacija", .id = &F::id_back60, .label = "60 sek unazad  [Alt+leva strelica]", .run = seek,
         .hook = act(K::Seek, -60), .separator_before = true, .guide = "60 sekundi unazad"},
        {.menu = "&Navigacija", .id = &F::id_fwd60, .label = "60 sek unapred  [Alt+desna strelica]", .run = seek,
         .hook = act(K::Seek, 60), .guide = "60 sekundi unapred"},
        {.menu = "&Navigacija", .id = &F::id_go_start, .label = "Na početak  [Ctrl+Home]", .run = go_start,
         .hook = act(K::GoStart), .separator_before = true, .guide = "Na početak"},
        {.menu = "&Navigacija", .id = &F::id_go_end, .label = "Na kraj  [Ctrl+End]", .run = go_end,
         .hook = act(K::GoEnd), .guide = "Na kraj"},
        // Finding a place by ear: fine steps that sound, and jumps between pauses.
        {.menu = "&Navigacija", .id = &F::id_fino_nazad, .label = "0,1 s unazad uz zvuk  [zarez]", .run = fine_step,
         .hook = act(K::FineStep, -1), .separator_before = true, .guide = "0,1 s unazad uz zvuk"},
        {.menu = "&Navigacija", .id = &F::id_fino_napred, .label = "0,1 s unapred uz zvuk  [tačka]", .run = fine_step,
         .hook = act(K::FineStep, 1), .guide = "0,1 s unapred uz zvuk"},
        {.menu = "&Navigacija", .id = &F::id_sitno_nazad, .label = "Jedna slika ili 10 ms unazad  [Shift+zarez]",
         .run = small_step, .hook = act(K::SmallStep, -1), .guide = "Jedna slika ili 10 ms unazad"},
        {.menu = "&Navigacija", .id = &F::id_sitno_napred, .label = "Jedna slika ili 10 ms unapred  [Shift+tačka]",
         .run = small_step, .hook = act(K::SmallStep, 1), .guide = "Jedna slika ili 10 ms unapred"},
        {.menu = "&Navigacija", .id = &F::id_zvuk_prethodni, .label = "Prethodni zvuk posle pauze  [strelica gore]",
         .run = sound_jump, .hook = act(K::SoundJump, -1), .separator_before = true,
         .guide = "Prethodni zvuk posle pauze"},
        {.menu = "&Navigacija", .id = &F::id_zvuk_sledeci, .label = "Sledeći zvuk posle pauze  [strelica dole]",
         .run = sound_jump, .hook = act(K::SoundJump, 1), .guide = "Sledeći zvuk posle pauze"},
        {.menu = "&Navigacija", .id = &F::id_pauza_prethodna, .label = "Prethodna pauza  [Ctrl+strelica gore]",
         .run = pause_jump, .hook = act(K::PauseJump, -1), .guide = "Prethodna pauza"},
        {.menu = "&Navigacija", .id = &F::id_pauza_sledeca, .label = "Sledeća pauza  [Ctrl+strelica dole]",
         .run = pause_jump, .hook = act(K::PauseJump, 1), .guide = "Sledeća pauza"},

        // Audio efekti
        {.menu = "&Audio efekti", .id = &F::id_auto_fix, .label = "&Automatski popravi audio\tCtrl+Shift+A",
         .on = &F::on_auto_fix, .hook = act(K::AutoFix), .guide = "Automatski popravi audio"},
        {.menu = "&Audio efekti", .id = &F::id_normalize, .label = "&Normalizacija\tCtrl+Shift+1",
         .on = &F::on_normalize, .hook = act(K::Normalize), .separator_before = true, .guide = "Normalizacija"},
        {.menu = "&Audio efekti", .id = &F::id_denoise, .label = "&Uklanjanje šuma i echa\tCtrl+Shift+2",
         .on = &F::on_denoise, .hook = act(K::Denoise), .guide = "Uklanjanje šuma i eha"},
        {.menu = "&Audio efekti", .id = &F::id_boost, .label = "&Ukloni klik (declick)\tCtrl+Shift+3",
         .on = &F::on_boost, .hook = act(K::Boost), .separator_before = true, .guide = "Ukloni klik"},
        {.menu = "&Audio efekti", .id = &F::id_bassboost, .label = "&Bass boost\tCtrl+Shift+4", .on = &F::on_bassboost,
         .hook = act(K::Bassboost), .guide = "Bass boost"},
        {.menu = "&Audio efekti", .id = &F::id_compress, .label = "&Izjednači glasnoću\tCtrl+Shift+5",
         .on = &F::on_compress, .hook = act(K::Compress), .guide = "Izjednači glasnoću"},
        {.menu = "&Audio efekti", .id = &F::id_speed125, .label = "Ubrzaj &1.25x\tCtrl+Shift+6", .run = speed,
         .hook = act(K::Speed, 1.25), .separator_before = true, .guide = "Ubrzaj 1.25 puta"},
        {.menu = "&Audio efekti", .id = &F::id_speed150, .label = "Ubrzaj 1.&5x\tCtrl+Shift+7", .run = speed,
         .hook = act(K::Speed, 1.5), .guide = "Ubrzaj 1.5 puta"},
        {.menu = "&Audio efekti", .id = &F::id_speed200, .label = "Ubrzaj &2x\tCtrl+Shift+8", .run = speed,
         .hook = act(K::Speed, 2.0), .guide = "Ubrzaj 2 puta"},
        {.menu = "&Audio efekti", .id = &F::id_speed_normal, .label = "&Normalna brzina\tCtrl+Shift+9", .run = speed,
         .hook = act(K::Speed, 1.0), .guide = "Normalna brzina"},
        {.menu = "&Audio efekti", .id = &F::id_extract, .label = "I&zvuci zvuk\tCtrl+Shift+0",
         .on = &F::on_extract_audio, .hook = act(K::ExtractAudio), .separator_before = true, .guide = "Izvuci zvuk"},
        {.menu = "&Audio efekti", .id = &F::id_fadeout, .label = "Postepeno &utišaj\tCtrl+Shift+U",
         .on = &F::on_fadeout, .hook = act(K::Fadeout), .separator_before = true, .guide = "Postepeno utišaj"},
        {.menu = "&Audio efekti", .id = &F::id_fadein, .label = "Postepeno p&ojačaj\tCtrl+Shift+R",
         .on = &F::on_fadein, .hook = act(K::Fadein), .guide = "Postepeno pojačaj"},
        {.menu = "&Audio efekti", .id = &F::id_stereo_to_mono, .label = "Stereo u &mono\tCtrl+F9",
         .on = &F::on_stereo_to_mono, .hook = act(K::StereoToMono), .separator_before = true,
         .accel = {{C, n, n, keys::F9}}, .guide = "Stereo u mono"},
        {.menu = "&Audio efekti", .id = &F::id_mono_to_stereo, .label = "&Mono u stereo\tCtrl+F10",
         .on = &F::on_mono_to_stereo, .hook = act(K::MonoToStereo), .accel = {{C, n, n, keys::F10}},
         .guide = "Mono u stereo"},
        {.menu = "&Audio efekti", .id = &F::id_auto_trim, .label = "&Auto-trim tišine na ivicama  [Ctrl+Shift+W]",
         .on = &F::on_auto_trim, .hook = act(K::AutoTrim), .separator_before = true, .accel = {{C, S, n, 'W'}},
         .guide = "Auto-trim tišine na ivicama"},

        // Video efekti
        {.menu = "&Video efekti", .id = &F::id_brightness, .label = "Auto &osvetljenje i kontrast\tAlt+Shift+2",
         .on = &F::on_brightness, .hook = act(K::Brightness), .accel = {{n, S, A, '2'}},
         .guide = "Auto osvetljenje i kontrast"},
        {.menu = "&Video efekti", .id = &F::id_crop_auto, .label = "Ukloni &crne pruge\tAlt+Shift+3",
         .on = &F::on_crop_auto, .hook = act(K::CropAuto), .accel = {{n, S, A, '3'}}, .guide = "Ukloni crne pruge"},
        {.menu = "&Video efekti", .id = &F::id_stabilize, .label = "&Stabilizacija slike\tAlt+Shift+7",
         .on = &F::on_stabilize, .hook = act(K::Stabilize), .accel = {{n, S, A, '7'}},
         .guide = "Stabilizacija slike"},
        {.menu = "&Video efekti", .id = &F::id_auto_orient, .label = "Automatski ispravi &orjentaciju\tAlt+Shift+8",
         .on = &F::on_auto_orient, .hook = act(K::AutoOrient), .accel = {{n, S, A, '8'}},
         .guide = "Automatski ispravi orjentaciju"},
        {.menu = "&Video efekti", .id = &F::id_rot90, .label = "Rotacija &90 stepeni\tAlt+Shift+4", .run = rotate,
         .hook = act(K::Rotate, 90), .separator_before = true, .accel = {{n, S, A, '4'}},
         .accel_id = &F::id_accel_rot90, .guide = "Rotacija 90 stepeni"},
        {.menu = "&Video efekti", .id = &F::id_rot180, .label = "Rotacija &180 stepeni\tAlt+Shift+5", .run = rotate,
         .hook = act(K::Rotate, 180), .accel = {{n, S, A, '5'}}, .accel_id = &F::id_accel_rot180,
         .guide = "Rotacija 180 stepeni"},
        {.menu = "&Video efekti", .id = &F::id_rot270, .label = "Rotacija &270 stepeni\tAlt+Shift+6", .run = rotate,
         .hook = act(K::Rotate, 270), .accel = {{n, S, A, '6'}}, .accel_id = &F::id_accel_rot270,
         .guide = "Rotacija 270 stepeni"},

        // Teme
        {.menu = "&Teme", .id = &F::id_tema_svetla, .label = "&Svetla tema", .on = &F::on_tema_svetla,
         .kind = Kind::Radio, .item = &F::_item_tema_svetla},
        {.menu = "&Teme", .id = &F::id_tema_tamna, .label = "&Tamna tema", .on = &F::on_tema_tamna,
         .kind = Kind::Radio, .item = &F::_item_tema_tamna},
        {.menu = "&Teme", .id = &F::id_vreme_sat, .label = "Izgovaraj vreme kao &sat", .on = &F::on_vreme_sat,
         .separator_before = true, .kind = Kind::Check, .item = &F::_item_vreme_sat},

        // Jezik
        {.menu = "&Jezik", .id = &F::id_izaberi_jezik, .label = "&Izaberi jezik prikaza\tCtrl+F3",
         .on = &F::on_izaberi_jezik, .hook = act(K::IzaberiJezik), .guide = "Izaberi jezik prikaza"},

        // Pomoć
        {.menu = "Po&moć", .id = &F::id_help, .label = "&Tekstualna pomoć\tF1", .on = &F::on_help,
         .hook = act(K::Help), .guide = "Tekstualna pomoć"},
        {.menu = "Po&moć", .id = &F::id_help_web, .label = "&Web pomoć\tCtrl+F1", .on = &F::on_help_web,
         .hook = act(K::HelpWeb), .guide = "Web pomoć"},
    };
    // A reference to the one constant vector, never a copy. Rows are not added or moved
    // afterwards, which is what lets command_for() hand out pointers into it.
    return rows;
}

// Finds the row for a key action, so that a key press and a menu choice can lead to the same
// command. The pointer goes into the static table: the caller must not delete it and may keep it
// while the program runs. Null is a normal answer, so it has to be checked before use.
const CommandRow* command_for(const KeyAction& action) {
    // No row sets Pass or Swallow as its hook. Answering them here also keeps the result null
    // whatever the hook of a row that leaves it out, such as the one for opening a file, compares
    // equal to.
    if (action.cmd == KeyCmd::Pass || action.cmd == KeyCmd::Swallow) return nullptr;
    // The first equal row wins. The hooks written in the table are all different, so their order
    // does not matter today, but a repeated hook would hide the later row. The whole action is
    // compared, not just cmd: the seek rows share K::Seek and differ only in number, and the Spoji
    // rows differ only in target.
    for (const auto& row : command_table())
        if (row.hook == action) return &row;
    // Reached when an action has no row of its own. A Seek by 10, for example, fits none of the
    // seek rows, which carry 1, 5, 30 and 60 in both directions.
    return nullptr;
}
