/*
 * Builds the dialogs that collect the settings for a caption, an audio bed and subtitles, out of
 * shared helpers that stack labelled controls in one column. Each constructor fills a panel, lets
 * finish set the size, and gives the first control a description with the texts that the keyboard
 * cannot reach. ShowModal then goes through show, which moves the focus to that control. The
 * dialogs change no file: the caller reads the choices from the getters after wxID_OK. Colours and
 * positions are handed out as list indexes, so the order of the entries matters.
 */
#include "video/overlay_dialogs.hpp"

#include <gtk/gtk.h>
#include <algorithm>
#include <filesystem>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/texts.hpp"
#include "platform/accessibility.hpp"
#include "platform/files.hpp"
#include "video/overlay_recipes.hpp"

namespace overlay {

namespace {

// Labels that no key reaches (the duration, the chosen files, hints) are
// said with the first control, after its name.
void describe(wxWindow* w, const std::string& text) {
    platform::set_accessible_description(w, text);
}

wxFont dialog_font() { return wxFont(18, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL); }

// The parent window owns the label, as it does the other controls made here, so nothing is deleted
// by hand. The pointer is returned for callers that keep it, as TextDialog does with the duration.
wxStaticText* label(wxWindow* parent, wxSizer* sizer, const std::string& text) {
    auto* l = new wxStaticText(parent, wxID_ANY, wxs(text));
    sizer->Add(l, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    return l;
}

// `selected` is an index into `items`. The name serves twice, as the visible label and as the
// accessible name, because the label is a separate control and is not tied to the list.
wxChoice* choice(wxWindow* parent, wxSizer* sizer, const std::string& name, const std::vector<std::string>& items,
                 int selected) {
    label(parent, sizer, name);
    wxArrayString a;
    for (const auto& i : items) a.Add(wxs(i));
    auto* c = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, a);
    c->SetSelection(selected);
    platform::set_accessible_name(c, name);
    sizer->Add(c, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    return c;
}

// `caption` is shown and `name` is what assistive technology gets. They may differ, as they do for
// the level slider of the audio bed.
wxSlider* slider(wxWindow* parent, wxSizer* sizer, const std::string& caption, const std::string& name, int min,
                 int max, int value) {
    label(parent, sizer, caption);
    // wxSlider takes the value before the limits, while this helper takes it last.
    auto* s = new wxSlider(parent, wxID_ANY, value, min, max, wxDefaultPosition, wxDefaultSize,
                           wxSL_HORIZONTAL | wxSL_LABELS);
    platform::set_accessible_name(s, name);
    sizer->Add(s, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    return s;
}

// Keeps the order, so an index chosen in the translated list still fits the source list.
std::vector<std::string> translated(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(t(i));
    return out;
}

// In the order of colours(), so the selected index names the same entry there.
std::vector<std::string> colour_names() {
    std::vector<std::string> out;
    for (const auto& c : colours()) out.push_back(t(c.name));
    return out;
}

// The OK and Cancel row: green and grey with white text.
void buttons(wxWindow* parent, wxSizer* sizer, const std::string& ok_text) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // wxID_OK and wxID_CANCEL are the ids that wxDialog handles itself: they end ShowModal with
    // that id, so neither button needs a handler.
    auto* ok = new wxButton(parent, wxID_OK, wxs(ok_text));
    ok->SetBackgroundColour(wxColour(0, 153, 76));
    ok->SetForegroundColour(wxColour(255, 255, 255));
    ok->SetDefault();
    auto* cancel = new wxButton(parent, wxID_CANCEL, wxs(t("Otkaži")));
    cancel->SetBackgroundColour(wxColour(80, 80, 80));
    cancel->SetForegroundColour(wxColour(255, 255, 255));
    row->Add(ok, 0, wxALL, 8);
    row->Add(cancel, 0, wxALL, 8);
    sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 8);
}

// The dialog at its given size, or larger where the 18-point texts need it.
void finish(wxDialog* d, wxPanel* panel, wxSizer* sizer, int w, int h) {
    panel->SetSizer(sizer);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    d->SetSizer(outer);
    // Measured only after both sizers are set, as the best size comes from them. Each side is then
    // raised on its own: 440 x 480 asked and 500 x 450 needed gives 500 x 480.
    wxSize best = d->GetBestSize();
    d->SetSize(wxSize(std::max(w, best.x), std::max(h, best.y)));
    d->CentreOnParent();
}

// The first control gets the keys once the dialog is up, also where no
// window manager activates it.
int show(wxDialog* d, wxWindow* first) {
    // ShowModal blocks until the dialog closes, so the focus call is queued beforehand and runs
    // inside the modal loop.
    d->CallAfter([d, first] {
        if (!d->IsShown()) return;
        d->Raise();
        first->SetFocus();
    });
    // The qualified name calls the base version. The dialogs override ShowModal with a call to
    // show, so a virtual call would recurse without end.
    return d->wxDialog::ShowModal();
}

// With nothing selected wxChoice gives -1, which falls back to the first font. The list must
// therefore hold at least one name.
std::string font_at(const wxChoice* c) {
    int i = c->GetSelection();
    const auto& f = font_names();
    return f[(i >= 0 && i < static_cast<int>(f.size())) ? i : 0];
}

}  // namespace

// A missing length and one of zero or less are both shown as "nepoznato".
std::string video_duration_label(std::optional<double> duration) {
    return fmt(t("Trajanje videa: {0}"), (duration && *duration > 0.0) ? seconds_to_hms(duration) : "nepoznato");
}

// ---- text ---------------------------------------------------------------------

TextDialog::TextDialog(wxWindow* parent, std::optional<double> duration)
    : wxDialog(parent, wxID_ANY, wxs(t("Dodaj tekst")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetFont(dialog_font());
    auto* panel = new wxPanel(this);
    // Set before the controls are made, so that they take over the large font and finish measures
    // them with it.
    panel->SetFont(dialog_font());
    auto* s = new wxBoxSizer(wxVERTICAL);
    label(panel, s, t("Tekst:"));
    txt = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 80), wxTE_MULTILINE);
    platform::set_accessible_name(txt, t("Tekst:"));
    s->Add(txt, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    btn_ucitaj = new wxButton(panel, wxID_ANY, wxs(t("Učitaj TXT datoteku")));
    s->Add(btn_ucitaj, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    lbl_trajanje = label(panel, s, video_duration_label(duration));
    ch_font = choice(panel, s, t("Font:"), font_names(), 0);
    sl_velicina = slider(panel, s, t("Veličina fonta:"), t("Veličina fonta:"), 12, 120, 36);
    ch_boja = choice(panel, s, t("Boja fonta:"), colour_names(), 0);
    ch_pozicija = choice(panel, s, t("Pozicija:"), translated(text_positions()), 0);
    buttons(panel, s, t("Dodaj tekst"));
    finish(this, panel, s, 440, 480);
    // The button is a child of the dialog and goes with it, so the handler cannot outlive the
    // captured `this`.
    btn_ucitaj->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { _ucitaj(); });
    describe(txt, video_duration_label(duration));
}

int TextDialog::ShowModal() { return show(this, txt); }

// A cancel leaves the text as it is, and a problem with a file is spoken. In each case the focus
// goes back to the text box.
void TextDialog::_ucitaj() {
    wxFileDialog fd(this, wxs(t("Odaberi TXT datoteku ili više njih")), "", "",
                    wxs(t("Tekstualni fajlovi") + " (*.txt)|*.txt|" + t("Svi fajlovi") + "|*.*"),
                    wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (fd.ShowModal() == wxID_OK) {
        wxArrayString paths;
        fd.GetPaths(paths);
        std::vector<std::string> p;
        for (const auto& s : paths) p.push_back(u8(s));
        std::string problem;
        if (!load_files(p, &problem)) platform::speak(txt, problem);
    }
    txt->SetFocus();
}

// All or nothing: the first file that fails ends the loading with false, and the text box keeps
// its content. Only when each file has passed is the text replaced by the joined texts. `problem`
// may be null when the caller wants no message.
bool TextDialog::load_files(const std::vector<std::string>& paths, std::string* problem) {
    std::vector<std::string> texts;
    for (const auto& p : paths) {
        // A file far too big for a caption is not read into memory at all.
        std::error_code ec;
        std::uintmax_t size = std::filesystem::file_size(p, ec);
        // An unknown size counts as 0, so the read is still tried, and a file that cannot be read
        // is reported further down.
        if (ec) size = 0;
        std::optional<std::string> bytes;
        if (size <= NAJVECA_TEKST_DATOTEKA) bytes = platform::read_file(p);
        auto kako = text_file_problem(size, bytes.value_or(""));
        std::string ime = std::filesystem::path(p).filename().string();
        // Comes before the check for missing bytes: a file over the limit was never read, and
        // would otherwise be reported as unreadable.
        if (kako == TextFileProblem::too_big) {
            if (problem)
                *problem = fmt(t("Datoteka {0} je prevelika za tekst na slici (najviše {1} KB)."), ime,
                               NAJVECA_TEKST_DATOTEKA / 1024);
            return false;
        }
        if (kako == TextFileProblem::line_too_long) {
            if (problem)
                *problem = fmt(t("Datoteka {0} ima predugačak red (najviše {1} znakova)."), ime, NAJDUZI_RED_TEKSTA);
            return false;
        }
        if (!bytes) {
            if (problem) *problem = fmt(t("Nije moguće pročitati datoteku: {0}"), p);
            return false;
        }
        texts.push_back(*bytes);
    }
    txt->SetValue(wxs(join_loaded_texts(texts)));
    return true;
}

std::string TextDialog::text() const { return u8(txt->GetValue()); }
std::string TextDialog::font() const { return font_at(ch_font); }
int TextDialog::size() const { return sl_velicina->GetValue(); }
// -1, for no selection, becomes 0, so the caller gets an index that is never negative.
int TextDialog::colour() const { return std::max(0, ch_boja->GetSelection()); }
int TextDialog::position() const { return std::max(0, ch_pozicija->GetSelection()); }

// ---- audio bed ------------------------------------------------------------------

BedDialog::BedDialog(wxWindow* parent, const std::string& bed_name)
    : wxDialog(parent, wxID_ANY, wxs(t("Audio podloga"))) {
    SetFont(dialog_font());
    auto* panel = new wxPanel(this);
    panel->SetFont(dialog_font());
    auto* s = new wxBoxSizer(wxVERTICAL);
    label(panel, s, fmt(t("Odabrano: {0}"), bed_name));
    // Runs from 0 to 80 and starts at 30, inside the range of 20 to 40 that the label below
    // recommends.
    sl_nivo = slider(panel, s, t("Smanji kada krene govor:"), t("Utišaj nakon govora"), 0, 80, 30);
    label(panel, s, t("Preporučeno: 20 do 40 za pozadinsku muziku."));
    label(panel, s, t("Sekunde pre nego što krene glas:"));
    // The start value is given twice, as text and as the last number; keep the two equal. The
    // lead-in may last up to 300 seconds, and 0 means none.
    sp_pre = new wxSpinCtrl(panel, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 300, 0);
    platform::set_accessible_name(sp_pre, t("Sekunde pre nego što krene glas:"));
    s->Add(sp_pre, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    label(panel, s,
          t("0 = podloga odmah na odabranoj jačini.") + "\n" + t("Npr. 30 = puna jačina prvih 30 sek,") + "\n" +
              t("zatim se stišava na klizač."));
    label(panel, s, t("Pusti još sekundi muzike na kraju:"));
    // The tail starts at 3 seconds and may last up to 60.
    sp_posle = new wxSpinCtrl(panel, wxID_ANY, "3", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 60, 3);
    platform::set_accessible_name(sp_posle, t("Pusti još sekundi muzike na kraju:"));
    s->Add(sp_posle, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    label(panel, s, t("Muzika nastavlja da svira ovaj broj sekundi") + "\n" + t("nakon što se snimak završi."));
    buttons(panel, s, t("Dodaj"));
    finish(this, panel, s, 440, 440);
    // The slider is the first control, so it carries the file name and the recommendation, which
    // are plain labels. The hints beside the two number fields are not included.
    describe(sl_nivo, fmt(t("Odabrano: {0}"), bed_name) + " " + t("Preporučeno: 20 do 40 za pozadinsku muziku."));
}

int BedDialog::ShowModal() { return show(this, sl_nivo); }
int BedDialog::level() const { return sl_nivo->GetValue(); }
int BedDialog::before() const { return sp_pre->GetValue(); }
int BedDialog::after() const { return sp_posle->GetValue(); }

// ---- subtitles ----------------------------------------------------------------

SubtitleDialog::SubtitleDialog(wxWindow* parent, std::optional<double> duration,
                               const std::vector<std::string>& names)
    : wxDialog(parent, wxID_ANY, wxs(t("Dodaj titlove")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetFont(dialog_font());
    auto* panel = new wxPanel(this);
    panel->SetFont(dialog_font());
    auto* s = new wxBoxSizer(wxVERTICAL);
    label(panel, s, video_duration_label(duration));
    std::string joined;
    // The separator goes before each name but the first: a.srt and b.srt become "a.srt, b.srt".
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
    label(panel, s, fmt(t("Odabrano: {0}"), joined));
    ch_font = choice(panel, s, t("Font:"), font_names(), 0);
    sl_velicina = slider(panel, s, t("Veličina fonta:"), t("Veličina fonta:"), 12, 72, 24);
    // Starts at the second colour, while the caption dialog starts at the first.
    ch_boja = choice(panel, s, t("Boja teksta:"), colour_names(), 1);
    // These two entries are written out here instead of coming from text_positions(). position()
    // returns 0 for the bottom and 1 for the top, so a change of their order changes what the
    // caller gets.
    ch_pozicija = choice(panel, s, t("Pozicija:"), {t("Dno centar"), t("Vrh centar")}, 0);
    buttons(panel, s, t("Dodaj titl"));
    finish(this, panel, s, 440, 480);
    // The font list is the first control here, so the duration and the chosen files are described
    // on it.
    describe(ch_font, video_duration_label(duration) + " " + fmt(t("Odabrano: {0}"), joined));
}

int SubtitleDialog::ShowModal() { return show(this, ch_font); }
std::string SubtitleDialog::font() const { return font_at(ch_font); }
int SubtitleDialog::size() const { return sl_velicina->GetValue(); }
int SubtitleDialog::colour() const { return std::max(0, ch_boja->GetSelection()); }
int SubtitleDialog::position() const { return std::max(0, ch_pozicija->GetSelection()); }

}  // namespace overlay
