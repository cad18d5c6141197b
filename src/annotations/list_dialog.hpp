#pragma once
// The modal list of the errors list and the cue point list: a list box and
// the buttons "Pusti" (OK, Enter), "Obriši" (No, Alt+O) and "Zatvori"
// (Cancel, Escape). Its owner shows the same dialog again and again until the
// user closes it, so the dialog remembers the selection between showings.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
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
    // When set, "Pusti" (Enter) calls this with the selection and the dialog
    // stays open: a piece plays and stops without the dialog closing and
    // being read again. Unset, "Pusti" ends the dialog with wxID_OK.
    std::function<void(int)> na_pusti;

    wxListBox* lista = nullptr;
    wxButton* btn_pusti = nullptr;
    wxButton* btn_obrisi = nullptr;
    wxButton* btn_zatvori = nullptr;

private:
    void _zapamti();
    void _zavrsi(int rc);
    void _izgovori(const std::string& text);
    int _last_sel = 0;
    bool _prikazan = false;
    std::string _najava;
    wxTimer _najava_timer;
};

// What the shared loop of the errors list and the cue point list needs to
// know about one of them. The lambdas see the owner's sorted view.
struct ListaPodaci {
    std::string naslov;          // dialog title
    std::string opis_brisanja;   // undo description of one deletion
    std::string obrisano;        // status after a deletion, before the count
    std::string zatvoreno;       // status after the list closes, before the count
    std::function<size_t()> broj;
    std::function<std::vector<std::string>()> stavke;
    // Removes the entry at this index of the sorted view and sorts again.
    std::function<void(size_t)> obrisi;
    // Where the preview of an entry starts and how long it plays (none: to the end).
    std::function<std::pair<double, std::optional<double>>(size_t)> opseg;
};
