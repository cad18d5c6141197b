#pragma once
// What the screen reader hears. wxWidgets has no accessibility API on GTK, so
// names and descriptions are set on the widgets' ATK objects directly; setting
// them raises the property-change events that AT-SPI clients (Orca) receive.
#include <string>

class wxWindow;
typedef struct _AtkObject AtkObject;

namespace platform {

// A slider shown with its value labels is a box around the scale; the scale
// is what takes the focus and what the screen reader reads, so names and
// descriptions of a slider go to its scale too.
void set_accessible_name(wxWindow* w, const std::string& name);
void set_accessible_description(wxWindow* w, const std::string& description);
// The name of the view inside a scrolled control (a multi-line text), which
// is what holds the focus and what the screen reader names.
void set_inner_accessible_name(wxWindow* w, const std::string& name);
std::string accessible_name(wxWindow* w);
std::string accessible_description(wxWindow* w);

// Changes the title on the screen of a window whose accessible name is set
// apart from it. GTK announces every title change as a change of the
// window's name even when that name stays the same, and Orca then says the
// name again after whatever the program said.
void set_title_keeping_name(wxWindow* window, const std::string& title);

// Makes `text` reach the screen reader once, also when the same text comes
// again: it becomes the accessible description of `panel` (where the focus
// returns after every command) or, while another top-level window such as a
// modal dialog holds the focus, of that window's focused widget.
void speak(wxWindow* panel, const std::string& text);

// The same through a control of the main window that holds the focus (the
// event log while the listener reads it).
void speak_in(wxWindow* control, const std::string& text);

// The scale inside a slider (the slider's own object when it is the scale);
// null for anything else.
AtkObject* scale_accessible(wxWindow* slider);

// Makes `w` a holder of the focus that the screen reader presents by its
// description alone: no name and a role that is not announced (Orca reads a
// focused filler's description where a name would be). A return of the
// focus to it then says the latest status, or nothing, never "name, panel".
void present_by_description_only(wxWindow* w);

// Forgets what was last said through `panel`: a later return of the focus
// to it then brings no earlier status back.
void forget_spoken(wxWindow* panel);

// Keeps a label that shows state on screen out of what Orca reads when the
// focus enters its panel (Orca reads only labels without relations there).
void keep_out_of_panel_reading(wxWindow* label, wxWindow* panel);

// Keeps a progress bar from speaking its own value: progress is said by the
// program, briefly and rarely, so that it never delays a result.
void silence_progress_bar(wxWindow* gauge);

// Gives a stock dialog (a GTK message dialog, built only inside ShowModal)
// the keyboard focus once it is on screen, also where no window manager
// does: otherwise the screen reader says nothing of it and the keys stay
// with the window beneath. Its accessible name becomes its title. Call just
// before ShowModal.
void focus_when_shown(wxWindow* dialog);

// Observers for tests: called with every text handed to speak().
void set_speech_observer(void (*observer)(const std::string&));

}  // namespace platform
