#pragma once
// The editor's only top-level window: it owns the whole document state and one
// handler per command. Each subsystem defines its handlers in its own folder
// (for example editing/trim_commands.cpp); the sections below name them.
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "annotations/time_span.hpp"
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

namespace platform {
class ChildProcess;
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
    double _play_start_pos = 0.0;
    std::string _clipboard_tmp;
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
    void _status(const std::string& msg, bool beep = true, const std::string& tip = "info");
    void _beep(const std::string& tip = "info");
    void _log(const std::string& msg);
    void _log_ui(const std::string& msg);
    void _progress(double obradeno, std::optional<double> ukupno);
    void _progress_done();
    // A short tone through the tone output (blocks for its length).
    void _ton(int hz, int ms);
    // Sets a label's text and its accessible name together.
    void _set_label(wxStaticText* label, const std::string& text);
    // A token that posted calls hold to learn whether the window still exists.
    std::weak_ptr<void> alive_token() const { return _alive; }
    // Refuses (with the status and the error sound) while an edit runs.
    bool _odbij_ako_radi();

    // ---- configuration and theme (app/config_commands.cpp) ---------------
    void on_tema_svetla(wxCommandEvent& event);
    void on_tema_tamna(wxCommandEvent& event);

    // ---- command table (app/commands.cpp) --------------------------------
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

    // ---- media engine (media/) -------------------------------------------

    // ---- opening, closing, exit (app/open_close.cpp) ---------------------

    // ---- saving and export (app/save_commands.cpp) -----------------------

    // ---- preview and navigation (playback/) ------------------------------

    // ---- markers, trim, clipboard, undo (editing/) ------------------------

    // ---- annotations (annotations/) --------------------------------------

private:
    void _build_panel();
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
