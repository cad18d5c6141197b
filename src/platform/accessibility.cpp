/*
 * Reaches the ATK objects behind wxWidgets windows and changes their names, descriptions, roles
 * and relations. Speech is a description change: speak and speak_in pass the text to the observer,
 * pick a target object and replace its description. The dialog part works later, through calls
 * queued on the dialog, because the GTK window it needs may not exist yet. Helpers return null
 * when there is no usable widget, and their callers then leave the accessible state as it is.
 */
#include "platform/accessibility.hpp"

#include <gtk/gtk.h>
#include <wx/slider.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace platform {

namespace {
// The single observer slot, null when nobody listens. It is called before a target is looked for,
// so a text is observed even when no widget can receive it.
void (*g_observer)(const std::string&) = nullptr;

// Null for a missing window and for one whose GTK widget does not exist, so callers need just one
// check.
AtkObject* atk_of(wxWindow* w) {
    if (!w) return nullptr;
    GtkWidget* widget = static_cast<GtkWidget*>(w->GetHandle());
    if (!widget || !GTK_IS_WIDGET(widget)) return nullptr;
    return gtk_widget_get_accessible(widget);
}

// The focus widget of a text control or list is its inner GTK view.
AtkObject* atk_of_focus(wxWindow* w) {
    // Asks the enclosing GTK window for its focus widget, so the result may belong to another
    // control than w. Without a focus widget the object of w itself is used.
    if (!w) return nullptr;
    GtkWidget* widget = static_cast<GtkWidget*>(w->GetHandle());
    if (!widget || !GTK_IS_WIDGET(widget)) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(top)) {
        if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top))) return gtk_widget_get_accessible(focus);
    }
    return gtk_widget_get_accessible(widget);
}
// Depth-first search that stops at the first scale. The list from gtk_container_get_children
// belongs to the caller and is freed here; the widgets in it are not.
GtkWidget* find_scale(GtkWidget* w) {
    if (!w) return nullptr;
    if (GTK_IS_SCALE(w)) return w;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = find_scale(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

// The scale inside a slider box, when it is not the widget itself.
AtkObject* inner_scale(wxWindow* w) {
    // Null also when the slider's widget is the scale itself: atk_of already covers that case, so
    // the setters do not write the same object twice.
    if (!dynamic_cast<wxSlider*>(w)) return nullptr;
    GtkWidget* widget = static_cast<GtkWidget*>(w->GetHandle());
    if (!widget || !GTK_IS_WIDGET(widget) || GTK_IS_SCALE(widget)) return nullptr;
    GtkWidget* scale = find_scale(widget);
    return scale ? gtk_widget_get_accessible(scale) : nullptr;
}
}  // namespace

void set_accessible_name(wxWindow* w, const std::string& name) {
    if (AtkObject* a = atk_of(w)) atk_object_set_name(a, name.c_str());
    if (AtkObject* a = inner_scale(w)) atk_object_set_name(a, name.c_str());
}

void set_title_keeping_name(wxWindow* window, const std::string& title) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    if (!top) return;
    GtkWidget* widget = static_cast<GtkWidget*>(top->GetHandle());
    // Without a GTK window there are no handlers to block, so the title is simply set.
    if (!widget || !GTK_IS_WINDOW(widget)) {
        top->SetTitle(wxString::FromUTF8(title));
        return;
    }
    // The accessible's own watcher of the widget's properties is connected
    // without data; the program's handlers all carry theirs.
    const guint notify = g_signal_lookup("notify", G_TYPE_OBJECT);
    // Only the signal id and the null data take part in the match; the zero detail and the null
    // closure and function passed below are ignored. Unblocking must use the same match as
    // blocking, or a handler would stay blocked.
    const auto match = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
    g_signal_handlers_block_matched(widget, match, notify, 0, nullptr, nullptr, nullptr);
    top->SetTitle(wxString::FromUTF8(title));
    g_signal_handlers_unblock_matched(widget, match, notify, 0, nullptr, nullptr, nullptr);
}

AtkObject* scale_accessible(wxWindow* slider) {
    if (AtkObject* a = inner_scale(slider)) return a;
    GtkWidget* widget = slider ? static_cast<GtkWidget*>(slider->GetHandle()) : nullptr;
    return widget && GTK_IS_SCALE(widget) ? gtk_widget_get_accessible(widget) : nullptr;
}

void set_inner_accessible_name(wxWindow* w, const std::string& name) {
    if (!w) return;
    GtkWidget* widget = static_cast<GtkWidget*>(w->GetHandle());
    // Looks one level down only, at the direct child of a single-child container. Any other
    // widget, or an empty container, is left unchanged.
    if (widget && GTK_IS_BIN(widget)) {
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget)))
            atk_object_set_name(gtk_widget_get_accessible(child), name.c_str());
    }
}

void set_accessible_description(wxWindow* w, const std::string& description) {
    if (AtkObject* a = atk_of(w)) atk_object_set_description(a, description.c_str());
    if (AtkObject* a = inner_scale(w)) atk_object_set_description(a, description.c_str());
}

std::string accessible_name(wxWindow* w) {
    AtkObject* a = atk_of(w);
    // The string belongs to the ATK object and is copied on return. An unset name and an empty one
    // both come back as "".
    const char* s = a ? atk_object_get_name(a) : nullptr;
    return s ? s : "";
}

std::string accessible_description(wxWindow* w) {
    AtkObject* a = atk_of(w);
    const char* s = a ? atk_object_get_description(a) : nullptr;
    return s ? s : "";
}

void speak_in(wxWindow* control, const std::string& text) {
    if (g_observer) g_observer(text);
    // Unlike speak, this does not check which window holds the focus; it relies on the caller
    // passing a control in the right one.
    AtkObject* target = atk_of_focus(control);
    if (!target) return;
    // The first description would pass without an announcement, so an empty one is set before the
    // text, as in speak.
    if (!atk_object_get_description(target)) atk_object_set_description(target, "");
    atk_object_set_description(target, text.c_str());
}

void present_by_description_only(wxWindow* w) {
    if (AtkObject* a = atk_of(w)) {
        atk_object_set_name(a, "");
        atk_object_set_role(a, ATK_ROLE_FILLER);
    }
}

void forget_spoken(wxWindow* panel) {
    // An empty description is not spoken, and keeps later ones announced.
    if (AtkObject* a = atk_of(panel)) atk_object_set_description(a, "");
}

void keep_out_of_panel_reading(wxWindow* label, wxWindow* panel) {
    AtkObject* l = atk_of(label);
    AtkObject* p = atk_of(panel);
    // The relation is added to the label and points at the panel; the panel's own relations do not
    // change.
    if (l && p) atk_object_add_relationship(l, ATK_RELATION_MEMBER_OF, p);
}

void silence_progress_bar(wxWindow* gauge) {
    if (AtkObject* a = atk_of(gauge)) atk_object_set_role(a, ATK_ROLE_REDUNDANT_OBJECT);
}

namespace {
// Runs once the window is mapped and can take the focus. Returning FALSE lets the other handlers
// of the event run as well.
gboolean focus_on_map(GtkWidget* widget, GdkEvent*, gpointer) {
    if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_focus(gw, GDK_CURRENT_TIME);
    return FALSE;
}

// Each retry is queued with one try fewer, so a dialog that never gets its GTK window ends the
// chain at zero instead of keeping the loop busy.
void focus_dialog(wxWindow* dialog, int tries) {
    GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    if (!widget || !GTK_IS_WINDOW(widget)) {
        // Not built yet: look again on the next turn of the modal loop.
        if (tries > 0) dialog->CallAfter([dialog, tries] { focus_dialog(dialog, tries - 1); });
        return;
    }
    // A GTK message dialog names itself after its kind ("Question"); the
    // listener should hear its title.
    const char* title = gtk_window_get_title(GTK_WINDOW(widget));
    if (title && *title) atk_object_set_name(gtk_widget_get_accessible(widget), title);
    GdkWindow* gw = gtk_widget_get_window(widget);
    // A window not yet viewable cannot take the focus, so the request then waits for the map
    // event.
    if (gw && gdk_window_is_viewable(gw)) {
        gdk_window_focus(gw, GDK_CURRENT_TIME);
    } else {
        g_signal_connect(widget, "map-event", G_CALLBACK(focus_on_map), nullptr);
    }
}
}  // namespace

void focus_when_shown(wxWindow* dialog) {
    // Queued because ShowModal blocks its caller: the call runs inside the modal loop. Twenty
    // allows the first look and up to twenty repeats.
    dialog->CallAfter([dialog] { focus_dialog(dialog, 20); });
}

void set_speech_observer(void (*observer)(const std::string&)) { g_observer = observer; }

void speak(wxWindow* panel, const std::string& text) {
    if (g_observer) g_observer(text);
    AtkObject* target = atk_of(panel);
    wxWindow* focus = wxWindow::FindFocus();
    // A dialog that has just closed may still hold the focus: what is said
    // then goes to the panel, where the focus returns.
    wxWindow* top = focus ? wxGetTopLevelParent(focus) : nullptr;
    // The focused widget becomes the target only when its top-level window differs from the
    // panel's, is shown and is not being deleted. With no focus at all the panel remains the
    // target.
    if (panel && top && top != wxGetTopLevelParent(panel) && top->IsShown() && !top->IsBeingDeleted())
        target = atk_of_focus(focus);
    if (!target) return;
    // ATK announces a description change only when there was one before.
    if (!atk_object_get_description(target)) atk_object_set_description(target, "");
    atk_object_set_description(target, text.c_str());
}

}  // namespace platform
