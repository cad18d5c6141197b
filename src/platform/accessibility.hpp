#pragma once
// What the screen reader hears. wxWidgets has no accessibility API on GTK, so
// names and descriptions are set on the widgets' ATK objects directly; setting
// them raises the property-change events that AT-SPI clients (Orca) receive.
#include <string>

class wxWindow;

namespace platform {

void set_accessible_name(wxWindow* w, const std::string& name);
void set_accessible_description(wxWindow* w, const std::string& description);
std::string accessible_name(wxWindow* w);
std::string accessible_description(wxWindow* w);

// Makes `text` reach the screen reader once, also when the same text comes
// again: it becomes the accessible description of `panel` (where the focus
// returns after every command) or, while another top-level window such as a
// modal dialog holds the focus, of that window's focused widget.
void speak(wxWindow* panel, const std::string& text);

// Observers for tests: called with every text handed to speak().
void set_speech_observer(void (*observer)(const std::string&));

}  // namespace platform
