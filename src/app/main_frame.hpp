#pragma once
// The editor's only top-level window: it owns the whole document state and one
// handler per command. Each subsystem defines its handlers in its own folder
// (for example editing/trim_commands.cpp); the sections below name them.
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "annotations/time_span.hpp"
#include "audio/effect_recipes.hpp"
#include "editing/undo_entry.hpp"
#include "i18n/ini.hpp"

class wxPanel;
class wxStaticText;
class wxGauge;
class wxTextCtrl;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxKeyEvent;
class wxCloseEvent;
class wxCommandEvent;
struct ListaPodaci;
struct CommandRow;
namespace editing {
struct Chain;
}

namespace platform {
class ChildProcess;
}
namespace playback {
class SnippetPlayer;
}

class MainFrame : public wxFrame {
public:
    MainFrame();
    ~MainFrame() override;

    // ---- document state --------------------------------------------------
    std::string filepath;       // the working copy; empty without a file
    std::string original_path;  // the file the user opened
    std::optional<double> duration;
    std::optional<double> marker_in;
    std::optional<double> marker_out;
    bool modified = false;
    std::vector<UndoEntry> _undo_stek;
    std::vector<UndoEntry> _redo_stek;
    std::vector<TimeSpan> greske;
    std::vector<double> oznake;
    std::optional<double> _greska_start;
    std::vector<std::pair<double, double>> _greska_segmenti;  // (start, length)
    std::optional<double> _zabelezena_pozicija;
    double _segment_kraj = 0.0;
    int _progress_pct = 0;
    IniFile _cfg;
    std::string _tema;
    double _play_pos = 0.0;
    bool _playing = false;
    std::shared_ptr<platform::ChildProcess> _ffplay_proc;
    std::shared_ptr<platform::ChildProcess> _ffmpeg_pipe_proc;
    bool _pauziran = false;
    double _pauza_pos = 0.0;
    std::optional<std::chrono::steady_clock::time_point> _play_start_time;
    // When the clock reached the end while the player still had sound queued.
    std::optional<std::chrono::steady_clock::time_point> _play_end_seen;
    double _play_start_pos = 0.0;
    std::string _clipboard_tmp;
    std::optional<double> _clipboard_trajanje;  // length of what was copied, when known
    bool _zatvaranje = false;

    // Every open or close starts a new document generation; a job completion
    // that finds a newer one discards its result.
    unsigned long _generacija = 0;
    // Set while a job chain that will replace the working copy runs.
    bool _obrada_u_toku = false;

    // ---- widgets ---------------------------------------------------------
    wxPanel* panel = nullptr;
    wxStaticText* lbl_file = nullptr;
    wxStaticText* lbl_duration = nullptr;
    wxStaticText* lbl_in = nullptr;
    wxStaticText* lbl_out = nullptr;
    wxStaticText* lbl_pos = nullptr;
    wxStaticText* lbl_status = nullptr;
    wxGauge* gauge = nullptr;
    wxStaticText* lbl_progress = nullptr;
    wxTextCtrl* txt_log = nullptr;
    wxStaticText* lbl_dnevnik = nullptr;
    wxTimer _play_timer;

    // ---- feedback (app/feedback.cpp) -------------------------------------
    // Shows, logs and speaks `msg`; `govor`, when given, is the shorter
    // spoken copy. Times are spoken in words unless the clock form was chosen.
    void _status(const std::string& msg, bool beep = true, const std::string& tip = "info",
                 const std::string& govor = {});
    // What the listener hears of `text`.
    std::string _govorni_oblik(const std::string& text) const;
    bool _vreme_kao_sat = false;
    std::optional<std::chrono::steady_clock::time_point> _progress_pocetak, _progress_izgovoren;
    // A phase that was shown but not yet said: it is said with the next
    // percentage (gone when the job ends).
    std::optional<std::string> _faza_na_cekanju;
    void _beep(const std::string& tip = "info");
    void _log(const std::string& msg);
    void _log_ui(const std::string& msg);
    void _progress(double obradeno, std::optional<double> ukupno);
    void _progress_done();
    // The progress label names the phase a command has reached, on screen
    // and in its accessible name. A phase is said as progress is: not before
    // the command has run long enough and never within the gap after the
    // last utterance; `izgovori` says it at once (the first phase of a
    // command that answers its key with it).
    void _faza(const std::string& text, bool izgovori = false);
    // A short tone through the tone output (blocks for its length).
    void _ton(int hz, int ms);
    // Sets a label's text and its accessible name together.
    void _set_label(wxStaticText* label, const std::string& text);
    // A token that posted calls hold to learn whether the window still exists.
    std::weak_ptr<void> alive_token() const { return _alive; }
    // Refuses (with the status and the error sound) while an edit runs.
    bool _odbij_ako_radi();
    // Refuses with "Nema otvorene datoteke." (and the error sound) without a file.
    bool _odbij_bez_fajla();

    // ---- configuration and theme (app/config_commands.cpp) ---------------
    void on_tema_svetla(wxCommandEvent& event);
    void on_tema_tamna(wxCommandEvent& event);

    // ---- menus and keys (app/commands.cpp, from app/command_table.cpp) ----
    // Each item's label as passed to `t`, so that a language switch can
    // relabel it; the menu titles by their place in the bar.
    std::map<int, std::string> _menu_item_originals;
    std::vector<std::pair<int, std::string>> _submenu_originals;
    int id_tema_svetla = 0;
    int id_tema_tamna = 0;
    wxMenuItem* _item_tema_svetla = nullptr;
    wxMenuItem* _item_tema_tamna = nullptr;
    wxMenuItem* _mi(wxMenu* menu, int& id_ref, const std::string& original_text);
    void _submenu(wxMenuBar* menubar, wxMenu* submenu, const std::string& original_text);
    void _build_menu();
    void _bind_keys();
    void _on_key(wxKeyEvent& event);
    // Runs a row's handler (with the row's value, when it takes one).
    void _run_command(const CommandRow& row, wxCommandEvent& event);
    // While a menu of the bar is open its keys belong to it: F10 then Down
    // opens the File menu instead of jumping to the next sound.
    bool _menu_open = false;
    // Identifiers of the menu items, filled from the command table before
    // the menus are built so that the accelerator table can name them.
    int id_open = 0, id_save = 0, id_saveas = 0, id_shrink_file = 0, id_close = 0, id_ffmpeg_putanja = 0,
        id_exit = 0;
    int id_selall = 0, id_mark_in = 0, id_mark_out = 0, id_trim = 0, id_kopiraj = 0, id_iseci = 0,
        id_zalepi = 0, id_delete = 0, id_goto = 0, id_uvecaj = 0;
    int id_spoji_marker_in = 0, id_spoji_marker_out = 0, id_spoji_pocetak = 0, id_spoji_kraj = 0,
        id_spoji_vise = 0;
    int id_dodaj_sliku = 0, id_dodaj_tekst = 0, id_dodaj_audio = 0, id_dodaj_titl = 0;
    int id_greska_start = 0, id_greska_end = 0, id_greske_lista = 0, id_greske_brisi = 0;
    int id_dodaj_oznaku = 0, id_lista_oznaka = 0, id_podeli_oznake = 0, id_obrisi_oznake = 0;
    int id_dodaj_tisinu = 0, id_ukloni_tisinu = 0;
    int id_playpause = 0, id_stop = 0, id_zabelezi = 0, id_idi_poz = 0;
    int id_back1 = 0, id_fwd1 = 0, id_back5 = 0, id_fwd5 = 0, id_back30 = 0, id_fwd30 = 0, id_back60 = 0,
        id_fwd60 = 0, id_go_start = 0, id_go_end = 0;
    int id_auto_fix = 0, id_normalize = 0, id_denoise = 0, id_boost = 0, id_bassboost = 0, id_compress = 0,
        id_speed125 = 0, id_speed150 = 0, id_speed200 = 0, id_speed_normal = 0, id_extract = 0, id_fadeout = 0,
        id_fadein = 0, id_stereo_to_mono = 0, id_mono_to_stereo = 0, id_auto_trim = 0;
    int id_brightness = 0, id_crop_auto = 0, id_stabilize = 0, id_auto_orient = 0, id_rot90 = 0, id_rot180 = 0,
        id_rot270 = 0;
    int id_izaberi_jezik = 0, id_help = 0, id_help_web = 0;
    // Accelerator entries for Alt+Shift+4/5/6 that run nothing (the hook runs
    // the rotations).
    int id_accel_rot90 = 0, id_accel_rot180 = 0, id_accel_rot270 = 0;
    // Gives every identifier field of the table that has none a fresh one.
    void _make_menu_ids();

    // ---- media engine (media/) -------------------------------------------
    // The FFmpeg path dialog "Putanja do FFmpeg-a" (media/ffmpeg_path_dialog.cpp).
    void on_podesi_ffmpeg_putanju(wxCommandEvent& event);
    // {program dir}/ffmpeg/bin/ffplay, else the bare name "ffplay" when the
    // search path has it, else no value (media/ffmpeg_tools.hpp: ffplay_path).
    std::optional<std::string> _ffplay_path();
    // The failure dialog "FFmpeg greška:" with the excerpt of `err`, then the
    // status "Greška pri obradi." with the error sound (media/ffmpeg_error.cpp).
    void _ffmpeg_error(const std::string& err);
    // Encoder arguments for the output extension `ext` (with its dot); `src`
    // decides the H.264 quality by its bit rate (empty: crf 22); `stream_copy`
    // asks for the copy lists of the audio rows (media/encoding.hpp).
    std::vector<std::string> _kodek_za_ext(const std::string& ext, const std::string& src = "",
                                           bool stream_copy = false);
    // "audio" or "video" by extension (media/encoding.hpp: tip_fajla).
    std::string _tip_fajla(const std::string& ext);
    // Whether the working copy is a sound file: it holds no picture (a cover
    // is none), by its probed streams; by its extension when it cannot be
    // probed. Every command decides sound or video by this.
    bool _zvucni_fajl();

    // ---- opening, closing, exit (app/open_close.cpp) ---------------------
    void on_open(wxCommandEvent& event);
    void _load(const std::string& path);
    void on_close_file(wxCommandEvent& event);
    // Ends the document (the question about changes is behind).
    void _zatvori_fajl();
    void on_exit(wxCloseEvent& event);  // the window's close request; the menu's Izlaz is on_izlaz_meni
    void on_izlaz_meni(wxCommandEvent& event);
    // The question about unsaved changes. True: go on now (nothing to save,
    // or the user let the changes go). False: stop; when the user chose to
    // save, the save runs in the background and `posle_cuvanja` runs once it
    // has succeeded.
    bool _ask_discard(std::function<void()> posle_cuvanja = {});
    void _zatvori();
    // Deletes the given files on a background thread (each failure ignored).
    static void _pocisti_temp(std::vector<std::string> paths);
    // The working copy's file name suffix for an opened file: ".work" + its
    // extension as written.
    static std::string _radna_kopija_sufiks(const std::string& path);
    // Opens a file named on the command line as the open dialog would (a
    // relative name is taken from the current folder).
    void open_from_command_line(const std::string& path);
    // An open whose working copy is being made on a worker thread (the
    // duration probe runs beside it). It holds the one-edit-at-a-time flag;
    // the document changes only when both have finished.
    struct Otvaranje;
    std::shared_ptr<Otvaranje> _otvaranje;
    bool otvaranje_u_toku() const { return _otvaranje != nullptr; }
    void _zavrsi_otvaranje(const std::shared_ptr<Otvaranje>& o);
    // Stops a running open and waits until its partial copy is gone.
    void _prekini_otvaranje();
    // Tests: called on the copying thread before every step of the working
    // copy (see platform::CopyWays::step); a non-zero errno value fails it.
    static std::function<int(std::uint64_t copied, std::uint64_t total)> _otvaranje_korak_za_test;
    // Asks the working copy's picture quality ahead on a worker thread, so
    // that a video edit finds it known (media/encoding.hpp: crf_for_source;
    // lives in editing/edit_chain.cpp).
    void _pripremi_kvalitet();

    // ---- saving and export (app/save_commands.cpp) -----------------------
    void on_save(wxCommandEvent& event);
    void on_save_as(wxCommandEvent& event);
    // Exports the part between the markers to `dest`; the document is not cut.
    void _do_cut(const std::string& dest);
    // A save whose copy of the working copy runs on a worker thread. It holds
    // the one-edit-at-a-time flag; `posle` gets the outcome on the GUI thread
    // (for the same document only), then `dalje` runs after a success.
    struct Cuvanje;
    std::shared_ptr<Cuvanje> _cuvanje;
    bool cuvanje_u_toku() const { return _cuvanje != nullptr; }
    void _sacuvaj_u_pozadini(const std::string& dest, std::function<void(bool ok, const std::string& error)> posle,
                             std::function<void()> dalje = {});
    void _zavrsi_cuvanje(const std::shared_ptr<Cuvanje>& c);
    // Waits for a running save's copy and applies its outcome, without
    // `dalje`: only for an exit that cannot be refused.
    void _sacekaj_cuvanje();
    // Tests: called on the copying thread before every step of a save's
    // copy; a non-zero errno value fails it.
    static std::function<int(std::uint64_t copied, std::uint64_t total)> _cuvanje_korak_za_test;

    // ---- preview and navigation (playback/) ------------------------------
    void on_play_pause(wxCommandEvent& event);
    void on_stop(wxCommandEvent& event);
    // Starts playback from the cursor; false when nothing was started (the
    // reason has been reported).
    bool _start_ffplay();
    void _stop_ffplay();
    std::vector<std::pair<double, double>> _segmenti_bez_gresaka(double od_pozicije = 0.0) const;
    void _on_play_tick(wxTimerEvent& event);
    // Starts decoder and player for one piece; false (with the reason) when a
    // start fails.
    bool _start_pipe(double start, std::optional<double> length, std::string* error);
    // Starts the player alone on the working copy for one piece (no decoder
    // in front); false (with the reason) when the start fails.
    bool _start_player_alone(double start, std::optional<double> length, std::string* error);
    // Shows "Pozicija: {0}" for the cursor.
    void _show_pos();
    // The player's error output read so far (its tail): it tells whether the
    // player found an audio device.
    std::string _ffplay_err;
    // Drains the player's error output; true when it says nothing was played.
    bool _ffplay_failed();
    void _seek(int delta);
    void _seek_to(double pos, const std::string& poruka = {}, bool samo_pozicija = false);
    void on_goto(wxCommandEvent& event);
    void on_zabelezi(wxCommandEvent& event);
    void on_idi_poz(wxCommandEvent& event);
    // The bookmark file beside the opened file (annotations/bookmark.cpp).
    std::optional<std::string> _putanja_obelezivaca() const;
    void _sacuvaj_obelezivac();
    std::optional<double> _ucitaj_obelezivac() const;

    // ---- markers, trim, clipboard, undo (editing/) ------------------------
    // Undo history (editing/undo.cpp). A backup is a hard link to the working
    // copy (it is only ever replaced by a rename), a copy where linking fails.
    void _napravi_backup(const std::string& opis, bool menja_fajl = true);
    void _ocisti_undo_stek(std::vector<UndoEntry>& stek);
    // The step of the edit that runs: a backup that replaces the file opens
    // it (keeping the redo list aside), the result's arrival over the working
    // copy confirms it, and a failure or a cancel takes it back, leaving the
    // undo and redo lists and the modified state as they were.
    struct OtvorenKorak {
        size_t undo_pre = 0;
        std::vector<UndoEntry> redo;
        bool modified = false;
    };
    std::optional<OtvorenKorak> _otvoreni_korak;
    void _potvrdi_korak();
    void _povuci_korak();
    UndoEntry _primeni_stavku(const UndoEntry& stavka);
    void on_undo(wxCommandEvent& event);
    void on_redo(wxCommandEvent& event);
    void _vrati_kursor_na_poznato(double pozicija_pre);
    void _osvezi_undo_meni();
    int id_undo = 0;
    int id_redo = 0;
    // Markers and the selection checks (editing/markers.cpp).
    void on_mark_in(wxCommandEvent& event);
    void on_mark_out(wxCommandEvent& event);
    void on_select_all(wxCommandEvent& event);
    bool _check_markers();
    bool _check_markers_ili_sve();
    void _prikazi_markere();  // both marker labels from the fields
    void _log_markeri_ok();
    bool _ima_fajl() const;
    void _zaustavi_pregled();  // stops the timer, the player and the clock
    // Trim and deletion (editing/trim_commands.cpp).
    void on_trim(wxCommandEvent& event);
    void on_delete_seg(wxCommandEvent& event);
    void _obrisi_segment_interno();
    // Ends a deletion whose result has `novo_trajanje` seconds.
    void _posle_brisanja(double novo_trajanje);
    // Segment clipboard (editing/clipboard_commands.cpp).
    void on_kopiraj_seg(wxCommandEvent& event);
    void on_iseci_seg(wxCommandEvent& event);
    void _obrisi_posle_isecanja();
    void on_zalepi_seg(wxCommandEvent& event);
    // Running an edit and installing its result (editing/edit_chain.cpp).
    // Ends an edit chain: clears the busy flag; false (after deleting
    // `stale_output`) when the document changed since `generacija`.
    bool _kraj_obrade(unsigned long generacija, const std::string& stale_output = {});
    // Renames a job result over the working copy; reports "Greška pri zameni".
    bool _zameni_radnu_kopiju(const std::string& result);
    // The last job of a chain: ends the chain, reports a failed job with the
    // failure dialog, and renames the result over the working copy; true
    // when that succeeded (the result file is gone otherwise).
    bool _ugradi_rezultat(unsigned long generacija, int rc, const std::string& err, const std::string& result);
    // Runs a chain of jobs (editing/job_chain.hpp): one step after another,
    // its temporary files deleted however it ends, a failed step reported
    // with the failure dialog, and a chain with a result installs it over the
    // working copy (holding the one-edit-at-a-time flag meanwhile) before
    // its `done` runs. The caller has checked, backed up and sounded the
    // start tone.
    void _pokreni_lanac(editing::Chain lanac);
    // Shows the working copy's new duration, then runs `posle` on the GUI
    // thread. A length the edit already tells (`poznato`) is taken as it is;
    // otherwise it is probed on a worker thread (the busy flag held meanwhile).
    void _osvezi_trajanje(std::function<void()> posle = {}, std::optional<double> poznato = std::nullopt);
    // (The menu identifiers live with the command table above.)

    // ---- annotations (annotations/) --------------------------------------
    // The errors file and the cue point file beside the opened file
    // (annotations/annotation_commands.cpp): written at exit and after a
    // delete in a list, read right after a file is opened.
    std::optional<std::string> _putanja_greske() const;
    std::optional<std::string> _putanja_oznake() const;
    void _sacuvaj_greske_i_oznake();
    void _ucitaj_greske_i_oznake();
    // A list file that held more than its list gave (lines that could not be
    // read, entries past the cap, or no readable text at all) keeps what was
    // loaded from it here: the file is left as it is while the list still
    // equals this, so nothing the user had in it is lost by an exit.
    std::optional<std::vector<TimeSpan>> _greske_sa_diska;
    std::optional<std::vector<double>> _oznake_sa_diska;
    // List files of this document still being read off the window's thread:
    // neither file is written meanwhile.
    int _liste_u_ucitavanju = 0;
    // Error marks, the errors list and their removal (annotations/error_commands.cpp).
    void on_greska_start(wxCommandEvent& event);
    void on_greska_end(wxCommandEvent& event);
    void on_greske_lista(wxCommandEvent& event);
    void _on_greske_lista_impl();
    // Announces a list with its count and key hint, then runs its dialog
    // loop; an unexpected error inside is shown in a message box.
    void _otvori_listu(const std::string& naziv, size_t broj, void (MainFrame::*petlja)());
    std::string _uputstvo_liste;  // the next list dialog's title: its name, count and keys
    // The dialog loop shared by the errors list and the cue point list.
    void _lista_petlja(const ListaPodaci& podaci);
    // Cuts every marked error out of the file itself, not only off the list.
    void on_greske_brisi(wxCommandEvent& event);
    void _izvrsi_brisanje_gresaka();
    void _izvrsi_brisanje_gresaka_audio(const std::string& src, const std::string& ext,
                                        const std::vector<std::pair<double, double>>& segmenti);
    void _izvrsi_brisanje_gresaka_video(const std::string& src, const std::string& ext,
                                        const std::vector<std::pair<double, double>>& segmenti);
    // Cue points, their list and the split (annotations/cue_commands.cpp).
    void on_dodaj_oznaku(wxCommandEvent& event);
    void on_lista_oznaka(wxCommandEvent& event);
    void _on_lista_oznaka_impl();
    void on_obrisi_oznake(wxCommandEvent& event);
    void on_podeli_oznake(wxCommandEvent& event);

    // ---- audio effects (audio/effect_commands.cpp and beside it) ---------
    // The effect runner: filters the selection (or the whole file) with
    // `af_filter` in one pass and puts the result in place of the working
    // copy. `undo_opis` absent: the title without its "…". After an analysis
    // pass (`posle_analize`) the start tone has sounded already. A loudness
    // command passes `provera`: its result is measured before it replaces the
    // working copy, made again with a plain gain where loudnorm missed, and
    // refused when the target cannot be reached.
    void _fx(const std::string& title, const std::string& af_filter, const std::string& status_msg,
             std::optional<std::string> undo_opis = std::nullopt, bool posle_analize = false,
             std::optional<audio::LoudnessCheck> provera = std::nullopt);
    // The chain of a loudness command: the pass, its measurement, a gain
    // pass where loudnorm missed and its measurement (audio/effect_commands.cpp).
    void _proveri_glasnocu(std::vector<std::string> args, audio::LoudnessCheck provera, const std::string& src,
                           const std::string& result, double in, double out, double dur, bool video,
                           const std::vector<std::string>& encoder, const std::string& status_msg);
    void on_auto_fix(wxCommandEvent& event);
    void on_normalize(wxCommandEvent& event);
    void on_denoise(wxCommandEvent& event);
    void on_boost(wxCommandEvent& event);  // removes clicks (declick); boosts nothing
    void on_bassboost(wxCommandEvent& event);
    void on_compress(wxCommandEvent& event);  // evens the loudness ("Izjednači glasnoću")
    void on_fadeout(wxCommandEvent& event);
    void on_fadein(wxCommandEvent& event);
    void on_stereo_to_mono(wxCommandEvent& event);
    void on_mono_to_stereo(wxCommandEvent& event);

    // ---- speed, silences, extraction and size reduction (audio/) ---------
    // Speed change (audio/speed_commands.cpp): the selection played `factor`
    // times faster, its pitch kept.
    void on_speed(wxCommandEvent& event, double factor);

    // Silences (audio/silence_commands.cpp): the silent edges, a pause at the
    // cursor, the pauses of the whole file.
    void on_auto_trim(wxCommandEvent& event);
    void on_dodaj_tisinu(wxCommandEvent& event);
    void on_ukloni_tisinu(wxCommandEvent& event);
    // Extraction of the sound and a smaller copy (audio/extract_commands.cpp):
    // exports that leave the document as it is.
    void on_extract_audio(wxCommandEvent& event);
    void on_shrink(wxCommandEvent& event);  // a smaller copy; the working copy stays as it is

    // ---- video effects, zoom, background image (video/) -------------------
    // Picture corrections (video/video_commands.cpp): the whole file, one
    // re-encode, the sound copied; sound files are refused.
    void on_brightness(wxCommandEvent& event);
    void on_crop_auto(wxCommandEvent& event);
    void on_rotate(wxCommandEvent& event, int stepeni);
    void on_stabilize(wxCommandEvent& event);
    void on_auto_orient(wxCommandEvent& event);
    // Zoom of the selection (video/zoom_commands.cpp).
    void on_uvecaj(wxCommandEvent& event);
    // The zoom once the picture's format is known (`okrenuta`: stored turned,
    // shown upright by a rotation tag).
    void _uvecaj_dalje(const std::string& src, const std::string& ext, double in, double out, double dur,
                       double zoom, const std::optional<std::string>& filter, bool okrenuta);
    // A still image as the picture (video/background_commands.cpp).
    void on_dodaj_sliku(wxCommandEvent& event);

    // ---- text, audio bed, subtitles (video/) ------------------------------
    // Text burnt into the picture (video/text_commands.cpp).
    void on_dodaj_tekst(wxCommandEvent& event);
    // A bed of music under the whole sound (video/bed_commands.cpp).
    void on_dodaj_audio(wxCommandEvent& event);
    // Subtitle files burnt into the picture (video/subtitle_commands.cpp).
    void on_dodaj_titl(wxCommandEvent& event);
    // The rest of it once the files are chosen (several are merged).
    void _dodaj_titl_fajlove(const std::vector<std::string>& paths);

    // ---- joining (join/) -------------------------------------------------
    // Inserts the copied segment, or else the first file copied in a file
    // manager, at "marker_in", "marker_out", "pocetak" or "kraj" (any other
    // word); the working copy is replaced (join/join_commands.cpp).
    void on_spoji(wxCommandEvent& event, const std::string& pozicija);
    // Joins two or more chosen files, in the order given, into a new file.
    void on_spoji_vise(wxCommandEvent& event);
    // The same from the chosen inputs on: the output dialog and the join.
    void _spoji_vise(const std::vector<std::string>& ulazi);
    // The first file on the system clipboard, or "".
    std::string _clipboard_fajl();

    // ---- help and language (help/, i18n/) --------------------------------
    // The guide in a text window (F1) and as a web page in the browser
    // (Ctrl+F1) (help/help_commands.cpp).
    void on_help(wxCommandEvent& event);
    void on_help_web(wxCommandEvent& event);
    void _generisi_html_pomoc(const std::string& putanja);
    // Opens `url` in the user's browser and reports the outcome.
    void _otvori_u_pregledacu(const std::string& url);
    // The language dialog and relabelling (i18n/language_commands.cpp).
    void on_izaberi_jezik(wxCommandEvent& event);
    void refresh_ui_language();
    void refresh_menu_language();

    // ---- listening aids: where-am-I keys, event log (app/, playback/) -----
    // (app/listening_aids.cpp) The listener asks instead of looking: where the
    // cursor is (also while playing), what is selected, which file is open;
    // one key moves into the event log and back.
    int id_gde_kursor = 0, id_sta_oznaceno = 0, id_o_fajlu = 0, id_dnevnik = 0, id_vreme_sat = 0;
    wxMenuItem* _item_vreme_sat = nullptr;
    void on_gde_kursor(wxCommandEvent& event);
    void on_sta_oznaceno(wxCommandEvent& event);
    void on_o_fajlu(wxCommandEvent& event);
    void on_dnevnik(wxCommandEvent& event);
    // Speak times as a clock ("00:01:05") instead of in words; kelvora.ini.
    void on_vreme_sat(wxCommandEvent& event);

    // ---- work that survives an abrupt end (app/session_commands.cpp) -----
    // When the window is idle and no edit runs, a document that changed
    // since the last record (edit, undo, redo, save, markers, marks, cue
    // points) has its record written by a worker thread.
    void _zapisi_sesiju_ako_treba();
    std::optional<std::string> _zapis_sesije() const;  // the record's text; nullopt without a document
    std::string _poslednji_zapis_bez_kursora;
    bool _pisi_sesiju = true;  // benchmarks compare an edit without the record
    // The start: offers back, one by one, the unsaved work of runs that
    // ended abruptly; true when one was restored.
    bool ponudi_oporavak();
    // SIGINT, SIGTERM, SIGHUP: jobs stopped, scratch files gone, the record
    // kept when there are unsaved changes, and the process ends with
    // `exit_code` without asking anything.
    [[noreturn]] void zavrsi_na_signal(int exit_code);

    // ---- finding a place by ear (playback/listening_commands.cpp) ---------
    // Fine steps that play the sound they reach, jumps to the next sound or
    // pause, and hearing a cut before making it.
    int id_fino_nazad = 0, id_fino_napred = 0, id_sitno_nazad = 0, id_sitno_napred = 0, id_zvuk_sledeci = 0,
        id_zvuk_prethodni = 0, id_pauza_sledeca = 0, id_pauza_prethodna = 0, id_preslusaj_rez = 0;
    // A tenth of a second (`smer` +1 forward, -1 back).
    void _fini_korak(int smer);
    // One picture in a video, 10 ms in sound.
    void _sitni_korak(int smer);
    void _korak_uz_zvuk(double pomak);
    void _skok_na_zvuk(int smer);
    void _skok_na_pauzu(int smer);
    void _skok(bool na_zvuk, int smer);
    // The 2 s before the start marker, then the 2 s after the end marker.
    void on_preslusaj_rez(wxCommandEvent& event);
    bool _preslusavanje_reza = false;
    std::shared_ptr<playback::SnippetPlayer> _isecak;
    // The duration of one picture of the working copy (no value: no picture).
    std::optional<double> _trajanje_slike;
    // The pauses of the working copy, as (start, end); known once the
    // analysis of the file `_pauze_fajl` names has ended.
    std::vector<std::pair<double, double>> _pauze;
    bool _pauze_poznate = false;
    bool _pauze_u_toku = false;
    std::string _pauze_fajl;     // the identity of the working copy they describe
    unsigned long _pauze_analiza = 0;  // a newer analysis makes an older one's result stale
    int _pauze_pct = 0;
    // A jump asked before the pauses were known: (to sound, direction).
    std::optional<std::pair<bool, int>> _pauze_skok_ceka;
    // How the edit that runs now moves the pauses (delete, trim, cut,
    // paste), and the working copy it starts from.
    std::function<std::vector<std::pair<double, double>>(const std::vector<std::pair<double, double>>&)> _pauze_pomak;
    std::string _pauze_pomak_izvor;
    // The pauses of what is on the segment clipboard (relative), when known.
    std::optional<std::vector<std::pair<double, double>>> _clipboard_pauze, _pauze_kopije;
    // Called where the working copy may have been replaced: brings the
    // pauses up to date once the current call has ended.
    void _pauze_posle_promene();
    void _pauze_proveri();
    // An edit that starts now moves the pauses by `pomak` when it succeeds.
    void _pauze_zapamti_izmenu(
        std::function<std::vector<std::pair<double, double>>(const std::vector<std::pair<double, double>>&)> pomak);
    // The pauses, when they describe the working copy as it is now.
    std::optional<std::vector<std::pair<double, double>>> _pauze_sada() const;
    // Starts the player on a decoder of its own arguments; false (with the
    // reason) when a start fails.
    bool _start_decoder_pipe(const std::vector<std::string>& decoder_argv, std::string* error);
    // Restarts the preview from the cursor after a move while playing.
    void _pusti_od_kursora();

private:
    void _build_panel();
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
