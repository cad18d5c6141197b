#pragma once
// The dialogs of the text overlay, the audio bed and the subtitles. Each
// control carries the accessible name of its label, so the screen reader
// says what a control is for when it gets the focus.
#include <wx/dialog.h>

#include <optional>
#include <string>
#include <vector>

class wxTextCtrl;
class wxButton;
class wxChoice;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;

namespace overlay {

// "Dodaj tekst": the text, typed or loaded from .txt files, and its look.
class TextDialog : public wxDialog {
public:
    TextDialog(wxWindow* parent, std::optional<double> duration);
    int ShowModal() override;

    // The chosen files' texts replace the box (file dialog already answered).
    // False with `problem` set to what the user hears when a file cannot be
    // read or is too big or has a line too long for a caption; the box is
    // kept then.
    bool load_files(const std::vector<std::string>& paths, std::string* problem);

    std::string text() const;  // as typed, untrimmed
    std::string font() const;
    int size() const;
    int colour() const;
    int position() const;

    wxTextCtrl* txt = nullptr;
    wxButton* btn_ucitaj = nullptr;
    wxStaticText* lbl_trajanje = nullptr;
    wxChoice* ch_font = nullptr;
    wxSlider* sl_velicina = nullptr;
    wxChoice* ch_boja = nullptr;
    wxChoice* ch_pozicija = nullptr;

private:
    void _ucitaj();
};

// "Audio podloga": level while the recording plays, seconds before and after.
class BedDialog : public wxDialog {
public:
    BedDialog(wxWindow* parent, const std::string& bed_name);
    int ShowModal() override;

    int level() const;
    int before() const;
    int after() const;

    wxSlider* sl_nivo = nullptr;
    wxSpinCtrl* sp_pre = nullptr;
    wxSpinCtrl* sp_posle = nullptr;
};

// "Dodaj titlove": the look forced over the chosen subtitle files.
class SubtitleDialog : public wxDialog {
public:
    SubtitleDialog(wxWindow* parent, std::optional<double> duration, const std::vector<std::string>& names);
    int ShowModal() override;

    std::string font() const;
    int size() const;
    int colour() const;
    int position() const;

    wxChoice* ch_font = nullptr;
    wxSlider* sl_velicina = nullptr;
    wxChoice* ch_boja = nullptr;
    wxChoice* ch_pozicija = nullptr;
};

// "Trajanje videa: {0}" with HH:MM:SS, or the fixed word "nepoznato".
std::string video_duration_label(std::optional<double> duration);

}  // namespace overlay
