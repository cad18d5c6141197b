#pragma once
// The modal list of the errors list and the cue point list: a list box and
// the buttons "Pusti" (OK, Enter), "Obriši" (No, Alt+O) and "Zatvori"
// (Cancel, Escape). Its owner shows the same dialog again and again until the
// user closes it, so the dialog remembers the selection between showings.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>
#include <vector>

class wxListBox;
class wxButton;

class ListDialog : public wxDialog {
public:
    ListDialog(wxWindow* parent, const std::string& title, const std::vector<std::string>& items);

    // The list's selection, or the remembered one when the list has none;
    // never "nothing" (0 for an empty list).
    int GetSelection();
    // Replaces the items and selects the remembered index, limited to the
    // last item.
    void SetItems(const std::vector<std::string>& items);
    int ShowModal() override;
    // A message for the screen reader, spoken when the dialog is next shown.
    void najavi(const std::string& text);

    wxListBox* lista = nullptr;
    wxButton* btn_pusti = nullptr;
    wxButton* btn_obrisi = nullptr;
    wxButton* btn_zatvori = nullptr;

private:
    void _zapamti();
    void _zavrsi(int rc);
    void _izgovori(const std::string& text);
    int _last_sel = 0;
    std::string _najava;
    wxTimer _najava_timer;
};
